// The common controls: list boxes, drop-down combo boxes, trackbars,
// up-down arrows, progress bars, tab controls and tool tips, with their
// styles, messages, notifications and structures.
#pragma once

#include <cstddef>

#include "platform/win/image_list.h"
#include "platform/win/messages.h"
#include "platform/win/window.h"

// These strings are what a window is created by, so each has to match the name its class is
// registered under.
#define WC_LISTBOXA "ListBox"
#define WC_COMBOBOXA "ComboBox"
#define TRACKBAR_CLASSA "msctls_trackbar32"
#define UPDOWN_CLASSA "msctls_updown32"
#define PROGRESS_CLASSA "msctls_progress32"
#define WC_TABCONTROLA "SysTabControl32"
#define TOOLTIPS_CLASSA "tooltips_class32"

struct INITCOMMONCONTROLSEX {
  DWORD dwSize;
  DWORD dwICC;
};
// The classes are always there; kept for callers that ask for them.
void InitCommonControls();
BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* init);

// ---- List box -------------------------------------------------------------------
#define LBS_NOTIFY 0x0001
// The low style bits belong to the window class: 0x0002 is LBS_SORT here, CBS_DROPDOWN on a combo
// box and TBS_VERT on a trackbar. A bit can be read only once the class is known.
#define LBS_SORT 0x0002
#define LBS_NOREDRAW 0x0004
#define LBS_HASSTRINGS 0x0040
#define LBS_NOINTEGRALHEIGHT 0x0100
// LBS_NOTIFY and LBS_SORT (0x0003) together with the general window styles WS_BORDER (0x00800000)
// and WS_VSCROLL (0x00200000).
#define LBS_STANDARD 0x00A00003
#define LB_ADDSTRING 0x0180
#define LB_INSERTSTRING 0x0181
#define LB_DELETESTRING 0x0182
#define LB_RESETCONTENT 0x0184
#define LB_SETCURSEL 0x0186
#define LB_GETCURSEL 0x0188
#define LB_GETTEXT 0x0189
// The length leaves out the terminating NUL, so a buffer for LB_GETTEXT needs one character more;
// LB_GETTEXT is not told the buffer's size.
#define LB_GETTEXTLEN 0x018A
#define LB_GETCOUNT 0x018B
#define LB_GETTOPINDEX 0x018E
#define LB_FINDSTRING 0x018F
#define LB_SETTOPINDEX 0x0197
#define LB_GETITEMDATA 0x0199
#define LB_SETITEMDATA 0x019A
#define LB_SETITEMHEIGHT 0x01A0
#define LB_GETITEMHEIGHT 0x01A1
#define LB_FINDSTRINGEXACT 0x01A2
#define LB_OKAY 0
// Index 0 is a valid answer and equals LB_OKAY, so failure must be tested against LB_ERR and not
// against zero.
#define LB_ERR (-1)
// Has the same value as CBN_SELCHANGE. A parent handling WM_COMMAND must look at the control's id
// or handle before it reads the code.
#define LBN_SELCHANGE 1
#define LBN_DBLCLK 2

// ---- Combo box ------------------------------------------------------------------
#define CBS_SIMPLE 0x0001
#define CBS_DROPDOWN 0x0002
// Has the bits of both CBS_SIMPLE and CBS_DROPDOWN, so the kind of a combo box is found by
// comparing style & 3 with the three values. A plain test for CBS_DROPDOWN also succeeds for a
// drop-down list.
#define CBS_DROPDOWNLIST 0x0003
#define CBS_SORT 0x0100
#define CBS_HASSTRINGS 0x0200
#define CB_ADDSTRING 0x0143
#define CB_DELETESTRING 0x0144
#define CB_GETCOUNT 0x0146
#define CB_GETCURSEL 0x0147
#define CB_GETLBTEXT 0x0148
#define CB_GETLBTEXTLEN 0x0149
#define CB_INSERTSTRING 0x014A
#define CB_RESETCONTENT 0x014B
#define CB_FINDSTRING 0x014C
#define CB_SELECTSTRING 0x014D
#define CB_SETCURSEL 0x014E
#define CB_SHOWDROPDOWN 0x014F
#define CB_GETITEMDATA 0x0150
#define CB_SETITEMDATA 0x0151
#define CB_GETDROPPEDSTATE 0x0157
#define CB_FINDSTRINGEXACT 0x0158
#define CB_GETTOPINDEX 0x015B
#define CB_SETTOPINDEX 0x015C
#define CB_OKAY 0
#define CB_ERR (-1)
#define CBN_SELCHANGE 1
#define CBN_EDITCHANGE 5
#define CBN_EDITUPDATE 6
#define CBN_DROPDOWN 7
#define CBN_CLOSEUP 8
#define CBN_SELENDOK 9

// ---- Trackbar -------------------------------------------------------------------
#define TBS_AUTOTICKS 0x0001
#define TBS_VERT 0x0002
// TBS_HORZ and TBS_BOTTOM are zero, the absence of TBS_VERT and TBS_TOP. Masking a style with them
// gives zero, so test for the opposite bit.
#define TBS_HORZ 0x0000
#define TBS_TOP 0x0004
#define TBS_BOTTOM 0x0000
#define TBS_BOTH 0x0008
#define TBS_NOTICKS 0x0010
// Trackbar, progress bar and tool tip messages share the range from WM_USER (0x0400) up. 0x0401 is
// TBM_GETRANGEMIN, PBM_SETRANGE or TTM_ACTIVATE depending on the class that receives it, so a
// message sent to the wrong kind of control is taken for another one.
#define TBM_GETPOS 0x0400
#define TBM_GETRANGEMIN 0x0401
#define TBM_GETRANGEMAX 0x0402
#define TBM_GETTIC 0x0403
#define TBM_SETTIC 0x0404
#define TBM_SETPOS 0x0405
#define TBM_SETRANGE 0x0406
#define TBM_SETRANGEMIN 0x0407
#define TBM_SETRANGEMAX 0x0408
#define TBM_CLEARTICS 0x0409
#define TBM_GETNUMTICS 0x0410
#define TBM_SETTICFREQ 0x0414
#define TBM_SETPAGESIZE 0x0415
#define TBM_GETPAGESIZE 0x0416
#define TBM_SETLINESIZE 0x0417
#define TBM_GETLINESIZE 0x0418
#define TBM_GETTHUMBRECT 0x0419
#define TBM_GETCHANNELRECT 0x041A
// The codes 0 to 8 have the values of the matching SB_ scroll bar codes, since a trackbar reports
// through WM_HSCROLL and WM_VSCROLL as well.
#define TB_LINEUP 0
#define TB_LINEDOWN 1
#define TB_PAGEUP 2
#define TB_PAGEDOWN 3
#define TB_THUMBPOSITION 4
#define TB_THUMBTRACK 5
#define TB_TOP 6
#define TB_BOTTOM 7
#define TB_ENDTRACK 8

// ---- Up-down --------------------------------------------------------------------
#define UDS_WRAP 0x0001
#define UDS_SETBUDDYINT 0x0002
#define UDS_ALIGNRIGHT 0x0004
#define UDS_ALIGNLEFT 0x0008
#define UDS_AUTOBUDDY 0x0010
#define UDS_ARROWKEYS 0x0020
#define UDS_HORZ 0x0040
#define UDS_NOTHOUSANDS 0x0080
// Packs both limits into 16-bit halves, so a limit such as 100000 does not fit and needs
// UDM_SETRANGE32.
#define UDM_SETRANGE 0x0465
#define UDM_GETRANGE 0x0466
#define UDM_SETPOS 0x0467
#define UDM_GETPOS 0x0468
#define UDM_SETBUDDY 0x0469
#define UDM_GETBUDDY 0x046A
#define UDM_SETRANGE32 0x046F
#define UDM_GETRANGE32 0x0470
#define UDM_SETPOS32 0x0471
#define UDM_GETPOS32 0x0472
// NMHDR keeps its code unsigned, so -722 arrives as 0xFFFFFD2E; cast one side before comparing.
#define UDN_DELTAPOS (-722)
// The header must stay first: WM_NOTIFY carries a pointer to NMHDR, which the receiver casts to
// this structure once it knows the code.
struct NMUPDOWN {
  NMHDR hdr;
  int iPos;
  int iDelta;
};

// ---- Progress bar ---------------------------------------------------------------
#define PBS_SMOOTH 0x01
#define PBS_VERTICAL 0x04
#define PBM_SETRANGE 0x0401
#define PBM_SETPOS 0x0402
#define PBM_DELTAPOS 0x0403
#define PBM_SETSTEP 0x0404
#define PBM_STEPIT 0x0405
#define PBM_SETRANGE32 0x0406
#define PBM_GETRANGE 0x0407
#define PBM_GETPOS 0x0408
#define PBM_SETBARCOLOR 0x0409
#define PBM_SETBKCOLOR 0x2001
// Full ints, unlike the 16-bit halves that PBM_SETRANGE packs its limits into.
struct PBRANGE {
  int iLow;
  int iHigh;
};

// ---- Tab control ----------------------------------------------------------------
#define TCS_BUTTONS 0x0100
#define TCS_FOCUSNEVER 0x8000
#define TCM_GETITEMCOUNT 0x1304
#define TCM_GETITEMA 0x1305
#define TCM_SETITEMA 0x1306
#define TCM_INSERTITEMA 0x1307
#define TCM_DELETEITEM 0x1308
#define TCM_DELETEALLITEMS 0x1309
#define TCM_GETITEMRECT 0x130A
#define TCM_GETCURSEL 0x130B
#define TCM_SETCURSEL 0x130C
#define TCM_HITTEST 0x130D
#define TCM_ADJUSTRECT 0x1328
#define TCM_GETCURFOCUS 0x132F
#define TCM_SETCURFOCUS 0x1330
#define TCIF_TEXT 0x0001
#define TCIF_IMAGE 0x0002
#define TCIF_PARAM 0x0008
#define TCN_SELCHANGE (-551)
#define TCN_SELCHANGING (-552)
// The TCIF_ bits in mask say which of pszText, iImage and lParam take part; a field whose bit is
// clear is not to be relied on.
struct TCITEMA {
  UINT mask;
  DWORD dwState;
  DWORD dwStateMask;
  LPSTR pszText;
  int cchTextMax;
  int iImage;
  LPARAM lParam;
};
struct TCHITTESTINFO {
  POINT pt;
  UINT flags;
};

// ---- Tool tips ------------------------------------------------------------------
#define TTS_ALWAYSTIP 0x01
#define TTS_NOPREFIX 0x02
#define TTF_IDISHWND 0x0001
#define TTF_CENTERTIP 0x0002
#define TTF_SUBCLASS 0x0010
#define TTF_TRACK 0x0020
#define TTF_ABSOLUTE 0x0080
#define TTM_ACTIVATE 0x0401
#define TTM_SETDELAYTIME 0x0403
#define TTM_ADDTOOLA 0x0404
#define TTM_DELTOOLA 0x0405
#define TTM_NEWTOOLRECTA 0x0406
#define TTM_RELAYEVENT 0x0407
#define TTM_GETTEXTA 0x040B
#define TTM_UPDATETIPTEXTA 0x040C
#define TTM_GETTOOLCOUNT 0x040D
#define TTM_TRACKACTIVATE 0x0411
#define TTM_TRACKPOSITION 0x0412
#define TTM_SETMAXTIPWIDTH 0x0418
#define TTM_POP 0x041C
#define TTM_POPUP 0x0422
#define TTN_GETDISPINFOA (-520)
#define TTN_GETDISPINFOW (-530)
// Another name for the same value, so one switch cannot have a case for both.
#define TTN_NEEDTEXTA TTN_GETDISPINFOA
#define TTN_NEEDTEXTW TTN_GETDISPINFOW
#define TTN_SHOW (-521)
#define TTN_POP (-522)
// A marker, not an address: compare a text pointer with it before reading through the pointer. It
// means that the text is asked for with TTN_GETDISPINFO when needed.
#define LPSTR_TEXTCALLBACKA (reinterpret_cast<LPSTR>(static_cast<intptr_t>(-1)))
// What a parent answers to WM_NOTIFYFORMAT: wide-character notifications
// (TTN_NEEDTEXTW) or narrow ones.
#ifndef WM_NOTIFYFORMAT
#define WM_NOTIFYFORMAT 0x0055
#endif
#define NFR_ANSI 1
#define NFR_UNICODE 2
// The NFR_ values are answers; NF_QUERY comes with the question.
#define NF_QUERY 3
struct TOOLINFOA {
  UINT cbSize;
  UINT uFlags;
  HWND hwnd;
  // Wide enough for a handle, because with TTF_IDISHWND it holds a window instead of a number.
  UINT_PTR uId;
  RECT rect;
  HINSTANCE hinst;
  LPSTR lpszText;
  LPARAM lParam;
  void* lpReserved;
};
// The first version of the structure ends before lParam; shorter ones are
// refused.
#define TTTOOLINFOA_V1_SIZE offsetof(TOOLINFOA, lParam)
// Includes the terminating NUL, so szText holds at most 79 characters; longer text has to go
// through lpszText.
constexpr int kTipTextChars = 80;
struct NMTTDISPINFOA {
  NMHDR hdr;
  LPSTR lpszText;
  char szText[kTipTextChars];
  HINSTANCE hinst;
  UINT uFlags;
  LPARAM lParam;
};
// Not interchangeable with the narrow form: szText takes twice the bytes, which moves hinst,
// uFlags and lParam. Choose the cast by the notification code.
struct NMTTDISPINFOW {
  NMHDR hdr;
  char16_t* lpszText;
  char16_t szText[kTipTextChars];
  HINSTANCE hinst;
  UINT uFlags;
  LPARAM lParam;
};
