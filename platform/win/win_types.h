// Basic records and handles of the window layer: points, rectangles, the
// message record, window procedures and the handle types of windows, menus,
// device contexts and drawing objects.
#pragma once

#include "platform/dib.h"
#include "platform/types.h"

#ifndef WINAPI
#define WINAPI
#endif
#ifndef CALLBACK
#define CALLBACK
#endif
#ifndef APIENTRY
#define APIENTRY
#endif

typedef WORD ATOM;

VR_DECLARE_HANDLE(HDC);
VR_DECLARE_HANDLE(HMENU);
VR_DECLARE_HANDLE(HICON);
// Cursors and icons share one handle type, so either can go where the other is expected.
typedef HICON HCURSOR;
VR_DECLARE_HANDLE(HFONT);
VR_DECLARE_HANDLE(HBRUSH);
VR_DECLARE_HANDLE(HPEN);
VR_DECLARE_HANDLE(HRGN);
VR_DECLARE_HANDLE(HPALETTE);
typedef struct VrImageList* HIMAGELIST;

struct POINT {
  LONG x;
  LONG y;
};
struct SIZE {
  LONG cx;
  LONG cy;
};
// The right and bottom edges lie just outside the rectangle, so the width is right minus left.
struct RECT {
  LONG left;
  LONG top;
  LONG right;
  LONG bottom;
};
typedef RECT* LPRECT;
typedef const RECT* LPCRECT;
typedef POINT* LPPOINT;

typedef LRESULT(CALLBACK* WNDPROC)(HWND, UINT, WPARAM, LPARAM);
typedef INT_PTR(CALLBACK* DLGPROC)(HWND, UINT, WPARAM, LPARAM);
typedef void(CALLBACK* TIMERPROC)(HWND, UINT, UINT_PTR, DWORD);

struct MSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD time;
  POINT pt;
};
typedef MSG* LPMSG;

// The DWORD cast in between keeps a set top bit from being sign-extended into a 64-bit WPARAM.
#define MAKEWPARAM(lo, hi) ((WPARAM)(DWORD)MAKELONG(lo, hi))
#define MAKELPARAM(lo, hi) ((LPARAM)(DWORD)MAKELONG(lo, hi))
#define MAKELRESULT(lo, hi) ((LRESULT)(DWORD)MAKELONG(lo, hi))
// The cast to short keeps positions left of or above the origin negative: a low word of 0xFFFF is
// -1, not 65535.
#define GET_X_LPARAM(lp) ((int)(short)LOWORD(lp))
#define GET_Y_LPARAM(lp) ((int)(short)HIWORD(lp))
#define MAKEINTATOM(i) ((LPSTR)((ULONG_PTR)((WORD)(i))))
// Red sits in the lowest byte: RGB(1, 2, 3) is 0x030201.
#define RGB(r, g, b) ((COLORREF)(((BYTE)(r) | ((WORD)((BYTE)(g)) << 8)) | (((DWORD)(BYTE)(b)) << 16)))
#define GetRValue(c) (LOBYTE(c))
#define GetGValue(c) (LOBYTE(((WORD)(c)) >> 8))
#define GetBValue(c) (LOBYTE((c) >> 16))
