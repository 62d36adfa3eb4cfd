// The skinned-UI contract: the records passed to the skinned-UI library
// TLVNGUI.DLL and the signatures of its entry points. The program carries
// every entry point itself and forwards it to the library when one is bound,
// or to a plain fallback otherwise (tui_entry_points.h); the library exports
// the same names with the same signatures.
#pragma once

#include "platform/dib.h"
#include "platform/types.h"
#include "platform/win/dialog.h"
#include "platform/win/scroll.h"
#include "platform/win/win_types.h"

// A skin style of the library; 0 is the library's default style.
typedef DWORD TUISTYLE;

// Passed with every skinned dialog creation.
struct TUIDIALOGINFO {
  // No field here has a default value, so the code that makes the record has to fill all three.
  // The 12 is three DWORDs of 4 bytes each, the same number the assertion below checks. The record
  // goes to the library by address, and each field is found by its offset: size at 0, mask at 4,
  // style at 8. Reordering the fields would therefore still compile, yet hand the library the
  // wrong values.
  DWORD size;  // always 12
  // A record that was merely zeroed breaks this rule, so set the mask explicitly along with size.
  // The forwarding entry points pass the record's address on without looking into it, and a wrong
  // value here goes through unnoticed on the program's side.
  DWORD mask;  // always 0x7F7F
  // Chooses the skin for this one dialog. Only the dialog entry points whose names end in Ex, and
  // _TUIPatchDialog, take the record; their plain twins have no parameter that could carry a
  // style. For example, entry 13, TUIDialogBoxParam, ends with param, while entry 14,
  // TUIDialogBoxParamEx, adds the pointer to this record after it. The pointer is to const, so the
  // record stays the caller's and can serve several dialogs in turn.
  TUISTYLE style;
};
// The record holds no handle or pointer, so its size is 12 in 32-bit and 64-bit builds alike.
// Adding a field, or widening one to a pointer, stops the build here instead of giving a library
// built separately a layout it does not know.
static_assert(sizeof(TUIDIALOGINFO) == 12);

// The skinned colour chooser's record: size 36 with the design's 32-bit
// fields; the owner is a window handle of this build.
struct TUICOLORDIALOG {
  // The real size depends on the build, because owner and customColors are as wide as a pointer.
  // With 4-byte pointers there are nine fields of 4 bytes, 36 in all. With 8-byte pointers, 4
  // bytes of padding follow size so that owner starts at 8, customColors starts at 40, and the
  // record takes 48. A fixed assertion like the one above would thus hold in only one of the two
  // builds.
  DWORD size;
  // Sits at offset 4 in a 32-bit build and at 8 in a 64-bit one, which moves every later field
  // too. Keep the type a real HWND: storing it in a DWORD would change the layout of a 64-bit
  // build.
  HWND owner;
  // Reaches the bound library or the fallback just as the caller set it, since the forwarders hand
  // over the record's address and read none of its fields. As the record has no default values, a
  // local one declared without an initialiser would pass on whatever was in memory, so start from
  // an empty-brace initialiser and then fill in what is needed.
  DWORD options;
  // The two reserved fields keep color in its place. In a 32-bit build they take offsets 12 and
  // 16, and color follows at 20; without them it would slide down to 12, and the chooser would
  // read and write the wrong bytes.
  DWORD reserved1;
  DWORD reserved2;
  // Set it before the call, as it is read as well as written. This is why the entry points take
  // the record by a non-const pointer, unlike TUIDIALOGINFO. A COLORREF keeps red in the lowest
  // byte, then green, then blue: red 255, green 128, blue 0 is 0x000080FF. The skin style is not
  // part of this record; TUIDialogColorEx takes it as a separate argument.
  COLORREF color;  // in and out
  // Like the reserved fields, this one and the next must stay even if nothing uses them: they hold
  // customColors at offset 32 in a 32-bit build and at 40 in a 64-bit one. Dropping both would
  // move the pointer 8 bytes down.
  DWORD unset1;
  DWORD unset2;
  // Points to an array the caller owns; the record holds no copy. The array needs room for the
  // full 16 entries, 64 bytes, and has to outlive the call, since changes are written straight
  // into it. Passing the same array again next time brings back the colours the user mixed, while
  // a shorter one would be read and written past its end.
  COLORREF* customColors;  // 16 colours the chooser may change
};

// Messages to the library's controls.
#define TUI_PM_SETSKIN (WM_USER + 100)        // to a "TUIProgress": lParam an option
// Numbers from WM_USER up belong to the window class that receives them, so this one has its
// meaning only for a window of the "TUIButton" class. WM_USER is 0x400, which makes it 0x465. The
// standard button messages start at 0xF0, below that range, and do not collide with it.
#define TUI_BM_SETIMAGELIST (WM_USER + 101)   // to a "TUIButton": pictures from an image list
// Has the higher number, 0x466, although it is sent first: the values are fixed by the contract
// and do not follow the order of sending. Renumbering them to match would make the button take one
// message for the other.
#define TUI_BM_PREPAREIMAGES (WM_USER + 102)  // to a "TUIButton", before its pictures
// The control message code of _TUIWindowControlMessage that enables (lParam
// 1) or disables (0) a skinned window's close button.
#define TUI_WCM_ENABLECLOSE 10

// The bound entry points in binding order:
//   TUI_ENTRY(index, result, entry point, name in the library, fallback,
//             parameter list, argument list)
#define TUI_ENTRY_POINTS(TUI_ENTRY)                                                                                    \
  TUI_ENTRY(0, DWORD, TUIGetVersion, "TUIGetVersion", _TUIGetVersion, (), ())                                          \
  TUI_ENTRY(1, BOOL, TUIInitControls, "TUIInitControls", _TUIInitControls, (TUISTYLE style), (style))                  \
  TUI_ENTRY(2, BOOL, TUISetStyle, "TUISetStyle", _TUISetStyle, (HWND window, TUISTYLE style), (window, style))         \
  TUI_ENTRY(3, BOOL, TUISetDefaultStyle, "TUIDefaultStyle", _TUISetDefaultStyle, (TUISTYLE style), (style))            \
  TUI_ENTRY(4, TUISTYLE, TUICreateStyle, "TUICreateStyle", _TUICreateStyle, (TUISTYLE base), (base))                   \
  TUI_ENTRY(5, void, TUIReleaseStyle, "TUIReleaseStyle", _TUIReleaseStyle, (TUISTYLE style), (style))                  \
  TUI_ENTRY(6, void, TUISysColorChange, "TUISysColorChange", _TUISysColorChange, (), ())                               \
  TUI_ENTRY(7, BOOL, TUIDialogColor, "TUIDialogColor", _TUIDialogColor, (TUICOLORDIALOG * record), (record))           \
  TUI_ENTRY(8, BOOL, TUIDialogColorEx, "TUIDialogColorEx", _TUIDialogColorEx,                                          \
            (TUICOLORDIALOG * record, TUISTYLE style), (record, style))                                                \
  TUI_ENTRY(9, int, TUIMessageBox, "TUIMessageBox", _TUIMessageBox,                                                    \
            (HWND owner, LPCSTR text, LPCSTR caption, UINT flags), (owner, text, caption, flags))                      \
  TUI_ENTRY(10, int, TUIMessageBoxEx, "TUIMessageBoxEx", _TUIMessageBoxEx,                                             \
            (HWND owner, LPCSTR text, LPCSTR caption, UINT flags, TUISTYLE style),                                     \
            (owner, text, caption, flags, style))                                                                      \
  TUI_ENTRY(11, INT_PTR, TUIDialogBox, "TUIDialogBox", _TUIDialogBox,                                                  \
            (HINSTANCE instance, LPCSTR name, HWND owner, DLGPROC proc), (instance, name, owner, proc))                \
  TUI_ENTRY(12, INT_PTR, TUIDialogBoxEx, "TUIDialogBoxEx", _TUIDialogBoxEx,                                            \
            (HINSTANCE instance, LPCSTR name, HWND owner, DLGPROC proc, const TUIDIALOGINFO* info),                    \
            (instance, name, owner, proc, info))                                                                       \
  TUI_ENTRY(13, INT_PTR, TUIDialogBoxParam, "TUIDialogBoxParam", _TUIDialogBoxParam,                                   \
            (HINSTANCE instance, LPCSTR name, HWND owner, DLGPROC proc, LPARAM param),                                 \
            (instance, name, owner, proc, param))                                                                      \
  TUI_ENTRY(14, INT_PTR, TUIDialogBoxParamEx, "TUIDialogBoxParamEx", _TUIDialogBoxParamEx,                             \
            (HINSTANCE instance, LPCSTR name, HWND owner, DLGPROC proc, LPARAM param, const TUIDIALOGINFO* info),      \
            (instance, name, owner, proc, param, info))                                                                \
  TUI_ENTRY(15, INT_PTR, TUIDialogBoxIndirect, "TUIDialogBoxIndirect", _TUIDialogBoxIndirect,                          \
            (HINSTANCE instance, LPCDLGTEMPLATEA dialogTemplate, HWND owner, DLGPROC proc),                            \
            (instance, dialogTemplate, owner, proc))                                                                   \
  TUI_ENTRY(16, INT_PTR, TUIDialogBoxIndirectEx, "TUIDialogBoxIndirectEx", _TUIDialogBoxIndirectEx,                    \
            (HINSTANCE instance, LPCDLGTEMPLATEA dialogTemplate, HWND owner, DLGPROC proc, const TUIDIALOGINFO* info), \
            (instance, dialogTemplate, owner, proc, info))                                                             \
  TUI_ENTRY(17, INT_PTR, TUIDialogBoxIndirectParam, "TUIDialogBoxIndirectParam", _TUIDialogBoxIndirectParam,           \
            (HINSTANCE instance, LPCDLGTEMPLATEA dialogTemplate, HWND owner, DLGPROC proc, LPARAM param),              \
            (instance, dialogTemplate, owner, proc, param))                                                            \
  TUI_ENTRY(18, INT_PTR, TUIDialogBoxIndirectParamEx, "TUIDialogBoxIndirectParamEx", _TUIDialogBoxIndirectParamEx,     \
            (HINSTANCE instance, LPCDLGTEMPLATEA dialogTemplate, HWND owner, DLGPROC proc, LPARAM param,               \
             const TUIDIALOGINFO* info),                                                                               \
            (instance, dialogTemplate, owner, proc, param, info))                                                      \
  TUI_ENTRY(19, HWND, TUICreateDialog, "TUICreateDialog", _TUICreateDialog,                                            \
            (HINSTANCE instance, LPCSTR name, HWND owner, DLGPROC proc), (instance, name, owner, proc))                \
  TUI_ENTRY(20, HWND, TUICreateDialogEx, "TUICreateDialogEx", _TUICreateDialogEx,                                      \
            (HINSTANCE instance, LPCSTR name, HWND owner, DLGPROC proc, const TUIDIALOGINFO* info),                    \
            (instance, name, owner, proc, info))                                                                       \
  TUI_ENTRY(21, HWND, TUICreateDialogParam, "TUICreateDialogParam", _TUICreateDialogParam,                             \
            (HINSTANCE instance, LPCSTR name, HWND owner, DLGPROC proc, LPARAM param),                                 \
            (instance, name, owner, proc, param))                                                                      \
  TUI_ENTRY(22, HWND, TUICreateDialogParamEx, "TUICreateDialogParamEx", _TUICreateDialogParamEx,                       \
            (HINSTANCE instance, LPCSTR name, HWND owner, DLGPROC proc, LPARAM param, const TUIDIALOGINFO* info),      \
            (instance, name, owner, proc, param, info))                                                                \
  TUI_ENTRY(23, HWND, TUICreateDialogIndirect, "TUICreateDialogIndirect", _TUICreateDialogIndirect,                    \
            (HINSTANCE instance, LPCDLGTEMPLATEA dialogTemplate, HWND owner, DLGPROC proc),                            \
            (instance, dialogTemplate, owner, proc))                                                                   \
  TUI_ENTRY(24, HWND, TUICreateDialogIndirectEx, "TUICreateDialogIndirectEx", _TUICreateDialogIndirectEx,              \
            (HINSTANCE instance, LPCDLGTEMPLATEA dialogTemplate, HWND owner, DLGPROC proc, const TUIDIALOGINFO* info), \
            (instance, dialogTemplate, owner, proc, info))                                                             \
  TUI_ENTRY(25, HWND, TUICreateDialogIndirectParam, "TUICreateDialogIndirectParam", _TUICreateDialogIndirectParam,     \
            (HINSTANCE instance, LPCDLGTEMPLATEA dialogTemplate, HWND owner, DLGPROC proc, LPARAM param),              \
            (instance, dialogTemplate, owner, proc, param))                                                            \
  TUI_ENTRY(26, HWND, TUICreateDialogIndirectParamEx, "TUICreateDialogIndirectParamEx",                                \
            _TUICreateDialogIndirectParamEx,                                                                           \
            (HINSTANCE instance, LPCDLGTEMPLATEA dialogTemplate, HWND owner, DLGPROC proc, LPARAM param,               \
             const TUIDIALOGINFO* info),                                                                               \
            (instance, dialogTemplate, owner, proc, param, info))                                                      \
  TUI_ENTRY(27, COLORREF, TUIGetSysColor, "TUIGetSysColor", _TUIGetSysColor, (int index, TUISTYLE style),              \
            (index, style))                                                                                            \
  TUI_ENTRY(28, COLORREF, TUIGetColor, "TUIGetColor", _TUIGetColor, (int index, TUISTYLE style), (index, style))       \
  TUI_ENTRY(29, int, TUISetScrollInfo, "TUISetScrollInfo", _TUISetScrollInfo,                                          \
            (HWND window, int bar, const SCROLLINFO* info, BOOL redraw), (window, bar, info, redraw))                  \
  TUI_ENTRY(30, BOOL, TUIGetScrollInfo, "TUIGetScrollInfo", _TUIGetScrollInfo,                                         \
            (HWND window, int bar, SCROLLINFO* info), (window, bar, info))                                             \
  TUI_ENTRY(31, BOOL, TUISetScrollRange, "TUISetScrollRange", _TUISetScrollRange,                                      \
            (HWND window, int bar, int minimum, int maximum, BOOL redraw), (window, bar, minimum, maximum, redraw))    \
  TUI_ENTRY(32, BOOL, TUIGetScrollRange, "TUIGetScrollRange", _TUIGetScrollRange,                                      \
            (HWND window, int bar, int* minimum, int* maximum), (window, bar, minimum, maximum))                       \
  TUI_ENTRY(33, int, TUISetScrollPos, "TUISetScrollPos", _TUISetScrollPos,                                             \
            (HWND window, int bar, int position, BOOL redraw), (window, bar, position, redraw))                        \
  TUI_ENTRY(34, int, TUIGetScrollPos, "TUIGetScrollPos", _TUIGetScrollPos, (HWND window, int bar), (window, bar))      \
  TUI_ENTRY(35, BOOL, TUIAdjustWindowRectEx, "TUIAdjustWindowRectEx", _TUIAdjustWindowRectEx,                          \
            (LPRECT rect, DWORD windowStyle, BOOL hasMenu, DWORD exStyle, int reserved, TUISTYLE style),               \
            (rect, windowStyle, hasMenu, exStyle, reserved, style))                                                    \
  TUI_ENTRY(36, int, TUISystemMetricsEx, "TUIGetSystemMetricsEx", _TUIGetSystemMetricsEx, (int index, TUISTYLE style), \
            (index, style))                                                                                            \
  TUI_ENTRY(37, int, TUIGetFrameSizeEx, "TUIGetFrameSizeEx", _TUIGetFrameSizeEx, (int kind, TUISTYLE style),           \
            (kind, style))                                                                                             \
  TUI_ENTRY(38, BOOL, TUIDrawFrameControl, "TUIDrawFrameControl", _TUIDrawFrameControl,                                \
            (HDC dc, LPRECT rect, UINT type, UINT state, TUISTYLE style), (dc, rect, type, state, style))              \
  TUI_ENTRY(39, BOOL, TUIDraw3DFrame, "TUIDraw3DFrame", _TUIDraw3DFrame,                                               \
            (HDC dc, LPCRECT rect, int kind, int colorIndex, TUISTYLE style), (dc, rect, kind, colorIndex, style))     \
  TUI_ENTRY(40, BOOL, TUIDrawButton, "TUIDrawButton", _TUIDrawButton,                                                  \
            (HDC dc, int kind, RECT rect, UINT state, TUISTYLE style), (dc, kind, rect, state, style))                 \
  TUI_ENTRY(41, BOOL, TUIDrawText, "TUIDrawText", _TUIDrawText,                                                        \
            (HDC dc, LPCSTR text, int length, RECT rect, UINT format, TUISTYLE style),                                 \
            (dc, text, length, rect, format, style))                                                                   \
  TUI_ENTRY(42, BOOL, TUIDrawBitmap, "TUIDrawBitmap", _TUIDrawBitmap,                                                  \
            (HDC dc, HBITMAP bitmap, RECT rect, UINT state, TUISTYLE style), (dc, bitmap, rect, state, style))         \
  TUI_ENTRY(43, BOOL, TUIDrawIcon, "TUIDrawIcon", _TUIDrawIcon,                                                        \
            (HDC dc, HICON icon, RECT rect, UINT state, TUISTYLE style), (dc, icon, rect, state, style))               \
  TUI_ENTRY(44, UINT, _TUIPatchDialog, "_TUIPatchDialog", __TUIPatchDialog,                                            \
            (LPCDLGTEMPLATEA dialogTemplate, void* output, const TUIDIALOGINFO* info), (dialogTemplate, output, info)) \
  TUI_ENTRY(45, void, _TUISetStyleOverride, "_TUISetStyleOverride", __TUISetStyleOverride, (TUISTYLE style), (style))  \
  TUI_ENTRY(46, BOOL, _TUITintBitmap, "_TUITintBitmap", __TUITintBitmap,                                               \
            (HBITMAP bitmap, COLORREF color, int reserved), (bitmap, color, reserved))                                 \
  TUI_ENTRY(47, LRESULT, _TUIWindowControlMessage, "_TUIWindowControlMessage", __TUIWindowControlMessage,              \
            (HWND window, UINT code, WPARAM wParam, LPARAM lParam), (window, code, wParam, lParam))                    \
  TUI_ENTRY(48, LRESULT, _TUIWindowControlMessageDispatch, "_TUIWindowControlMessageDispatch",                         \
            __TUIWindowControlMessageDispatch, (HWND window, UINT code, WPARAM wParam, LPARAM lParam),                 \
            (window, code, wParam, lParam))

// Indexes run from 0 to 48, hence 49. Nothing derives this number from the list, so a new entry
// takes index 49 and this becomes 50. The binding code expands the list three times, for the table
// slots, the lookups and the forwarders, and uses neither the index nor this count, so a mismatch
// would not stop it from compiling. The lookup goes by the quoted name, not the identifier: entry
// 3, TUISetDefaultStyle, is sought as "TUIDefaultStyle". A fallback's signature is checked by the
// compiler, but a library function's is cast, so its parameter list must be exactly right.
#define TUI_ENTRY_COUNT 49
