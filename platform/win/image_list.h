// Image lists: rows of equally sized pictures with transparency, drawn by
// index. A list handed to a control is copied by it (ImageList_Duplicate),
// so the caller may destroy its own right away.
#pragma once

#include "platform/win/win_types.h"

#define ILC_MASK 0x00000001
#define ILC_COLOR 0x00000000
#define ILC_COLORDDB 0x000000FE
#define ILC_COLOR4 0x00000004
#define ILC_COLOR8 0x00000008
#define ILC_COLOR16 0x00000010
#define ILC_COLOR24 0x00000018
#define ILC_COLOR32 0x00000020
#define ILD_NORMAL 0x00000000
#define ILD_TRANSPARENT 0x00000001
#define ILD_MASK 0x00000010
#define ILD_IMAGE 0x00000020
#define CLR_NONE 0xFFFFFFFF
#define CLR_DEFAULT 0xFF000000

HIMAGELIST ImageList_Create(int width, int height, UINT flags, int initial, int grow);
BOOL ImageList_Destroy(HIMAGELIST list);
HIMAGELIST ImageList_Duplicate(HIMAGELIST list);
// A list made from a bitmap resource (or file, with LR_LOADFROMFILE) cut
// into pictures `width` wide and as tall as the bitmap; `mask` is the
// transparent colour (CLR_DEFAULT: the top-left pixel's, CLR_NONE: none).
// Only IMAGE_BITMAP is taken.
HIMAGELIST ImageList_LoadImageA(HINSTANCE instance, LPCSTR name, int width, int grow, COLORREF mask, UINT type,
                                UINT flags);
int ImageList_GetImageCount(HIMAGELIST list);
BOOL ImageList_GetIconSize(HIMAGELIST list, int* width, int* height);
// A bitmap as wide as several pictures adds them all; the mask's white
// pixels (or, for AddMasked, pixels of the mask colour) are transparent.
int ImageList_Add(HIMAGELIST list, HBITMAP image, HBITMAP mask);
int ImageList_AddMasked(HIMAGELIST list, HBITMAP image, COLORREF maskColor);
int ImageList_ReplaceIcon(HIMAGELIST list, int index, HICON icon);
#define ImageList_AddIcon(list, icon) ImageList_ReplaceIcon(list, -1, icon)
BOOL ImageList_Remove(HIMAGELIST list, int index);
BOOL ImageList_Draw(HIMAGELIST list, int index, HDC dc, int x, int y, UINT style);
BOOL ImageList_DrawEx(HIMAGELIST list, int index, HDC dc, int x, int y, int width, int height, COLORREF background,
                      COLORREF foreground, UINT style);
HICON ImageList_GetIcon(HIMAGELIST list, int index, UINT flags);

// The drag image: one picture of a list (copied) with its hot spot, shown
// over a locked window (null: the screen) while something is dragged;
// positions are in the locked window's coordinates, the pointer's.
BOOL ImageList_BeginDrag(HIMAGELIST list, int index, int hotX, int hotY);
BOOL ImageList_DragEnter(HWND lock, int x, int y);
BOOL ImageList_DragMove(int x, int y);
BOOL ImageList_DragShowNolock(BOOL show);
BOOL ImageList_DragLeave(HWND lock);
void ImageList_EndDrag();
// The list being dragged (null when none), the pointer's position and the
// hot spot.
HIMAGELIST ImageList_GetDragImage(POINT* position, POINT* hotSpot);
