// The plain behaviour of every skinned-UI entry point: the platform's own
// call where there is one, otherwise nothing (0).
#include "ui/tui/tui_fallbacks.h"

#include "platform/win/dialog.h"
#include "platform/win/gdi.h"
#include "platform/win/message_box.h"
#include "platform/win/scroll.h"
#include "platform/win/window.h"

extern "C" {

// Zero lies outside the versions TUIBindLibrary accepts, so it can be told from the answer of a
// bound library.
DWORD _TUIGetVersion() { return 0; }
// The result 0 tells the caller that no style was applied.
BOOL _TUISetStyle(HWND, TUISTYLE) { return 0; }
BOOL _TUISetDefaultStyle(TUISTYLE) { return 0; }
// No style object is made, so the caller gets the null style and _TUIReleaseStyle has nothing to
// free.
TUISTYLE _TUICreateStyle(TUISTYLE) { return 0; }
void _TUIReleaseStyle(TUISTYLE) {}
void _TUISysColorChange() {}
// No dialog appears and the structure is left as the caller filled it, so its contents must not be
// taken for a choice made by the user.
BOOL _TUIDialogColor(TUICOLORDIALOG*) { return 0; }
BOOL _TUIDialogColorEx(TUICOLORDIALOG*, TUISTYLE) { return 0; }

// The result is the id of the button pressed, or 0 when the box could not be shown.
int _TUIMessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT flags) {
  return MessageBoxA(owner, text, caption, flags);
}
// The style is dropped, so the box looks the same as that of _TUIMessageBox.
int _TUIMessageBoxEx(HWND owner, LPCSTR text, LPCSTR caption, UINT flags, TUISTYLE) {
  return MessageBoxA(owner, text, caption, flags);
}

// The modal calls return what the dialog procedure gave to EndDialog, or -1 when the dialog could
// not be made. The 0 passed last reaches the procedure as lParam of WM_INITDIALOG.
INT_PTR _TUIDialogBox(HINSTANCE instance, LPCSTR name, HWND owner, DLGPROC proc) {
  return DialogBoxParamA(instance, name, owner, proc, 0);
}
// The dialog information is not read, here or in the other Ex variants, so a null pointer does no
// harm.
INT_PTR _TUIDialogBoxEx(HINSTANCE instance, LPCSTR name, HWND owner, DLGPROC proc, const TUIDIALOGINFO*) {
  return DialogBoxParamA(instance, name, owner, proc, 0);
}
// `param` arrives as lParam of WM_INITDIALOG, which is how a caller hands its own data to the
// procedure.
INT_PTR _TUIDialogBoxParam(HINSTANCE instance, LPCSTR name, HWND owner, DLGPROC proc, LPARAM param) {
  return DialogBoxParamA(instance, name, owner, proc, param);
}
INT_PTR _TUIDialogBoxParamEx(HINSTANCE instance, LPCSTR name, HWND owner, DLGPROC proc, LPARAM param,
                             const TUIDIALOGINFO*) {
  return DialogBoxParamA(instance, name, owner, proc, param);
}
// The indirect calls take a template in memory instead of a resource name; the template is shown
// without being rewritten.
INT_PTR _TUIDialogBoxIndirect(HINSTANCE instance, LPCDLGTEMPLATEA dialogTemplate, HWND owner, DLGPROC proc) {
  return DialogBoxIndirectParamA(instance, dialogTemplate, owner, proc, 0);
}
INT_PTR _TUIDialogBoxIndirectEx(HINSTANCE instance, LPCDLGTEMPLATEA dialogTemplate, HWND owner, DLGPROC proc,
                                const TUIDIALOGINFO*) {
  return DialogBoxIndirectParamA(instance, dialogTemplate, owner, proc, 0);
}
INT_PTR _TUIDialogBoxIndirectParam(HINSTANCE instance, LPCDLGTEMPLATEA dialogTemplate, HWND owner, DLGPROC proc,
                                   LPARAM param) {
  return DialogBoxIndirectParamA(instance, dialogTemplate, owner, proc, param);
}
INT_PTR _TUIDialogBoxIndirectParamEx(HINSTANCE instance, LPCDLGTEMPLATEA dialogTemplate, HWND owner, DLGPROC proc,
                                     LPARAM param, const TUIDIALOGINFO*) {
  return DialogBoxIndirectParamA(instance, dialogTemplate, owner, proc, param);
}

// The modeless calls return at once with the window, or null on failure. The caller's message loop
// must pass messages to IsDialogMessage for keyboard navigation, and the window is ended with
// DestroyWindow, not EndDialog.
HWND _TUICreateDialog(HINSTANCE instance, LPCSTR name, HWND owner, DLGPROC proc) {
  return CreateDialogParamA(instance, name, owner, proc, 0);
}
HWND _TUICreateDialogEx(HINSTANCE instance, LPCSTR name, HWND owner, DLGPROC proc, const TUIDIALOGINFO*) {
  return CreateDialogParamA(instance, name, owner, proc, 0);
}
HWND _TUICreateDialogParam(HINSTANCE instance, LPCSTR name, HWND owner, DLGPROC proc, LPARAM param) {
  return CreateDialogParamA(instance, name, owner, proc, param);
}
HWND _TUICreateDialogParamEx(HINSTANCE instance, LPCSTR name, HWND owner, DLGPROC proc, LPARAM param,
                             const TUIDIALOGINFO*) {
  return CreateDialogParamA(instance, name, owner, proc, param);
}
// The template memory may be released once the call has returned.
HWND _TUICreateDialogIndirect(HINSTANCE instance, LPCDLGTEMPLATEA dialogTemplate, HWND owner, DLGPROC proc) {
  return CreateDialogIndirectParamA(instance, dialogTemplate, owner, proc, 0);
}
HWND _TUICreateDialogIndirectEx(HINSTANCE instance, LPCDLGTEMPLATEA dialogTemplate, HWND owner, DLGPROC proc,
                                const TUIDIALOGINFO*) {
  return CreateDialogIndirectParamA(instance, dialogTemplate, owner, proc, 0);
}
HWND _TUICreateDialogIndirectParam(HINSTANCE instance, LPCDLGTEMPLATEA dialogTemplate, HWND owner, DLGPROC proc,
                                   LPARAM param) {
  return CreateDialogIndirectParamA(instance, dialogTemplate, owner, proc, param);
}
HWND _TUICreateDialogIndirectParamEx(HINSTANCE instance, LPCDLGTEMPLATEA dialogTemplate, HWND owner, DLGPROC proc,
                                     LPARAM param, const TUIDIALOGINFO*) {
  return CreateDialogIndirectParamA(instance, dialogTemplate, owner, proc, param);
}

// Both colour queries read the system colour of that index. An index out of range gives 0, which
// can't be told from black.
COLORREF _TUIGetSysColor(int index, TUISTYLE) { return GetSysColor(index); }
COLORREF _TUIGetColor(int index, TUISTYLE) { return GetSysColor(index); }

// The result is the scroll box position after the call, not a success flag.
int _TUISetScrollInfo(HWND window, int bar, const SCROLLINFO* info, BOOL redraw) {
  return SetScrollInfo(window, bar, info, redraw);
}
// The caller must fill in cbSize and fMask first, as the platform reads them to decide which
// members to return.
BOOL _TUIGetScrollInfo(HWND window, int bar, SCROLLINFO* info) { return GetScrollInfo(window, bar, info); }
BOOL _TUISetScrollRange(HWND window, int bar, int minimum, int maximum, BOOL redraw) {
  return SetScrollRange(window, bar, minimum, maximum, redraw);
}
BOOL _TUIGetScrollRange(HWND window, int bar, int* minimum, int* maximum) {
  return GetScrollRange(window, bar, minimum, maximum);
}
// Returns the position before the change; 0 can mean failure or a real position of 0.
int _TUISetScrollPos(HWND window, int bar, int position, BOOL redraw) {
  return SetScrollPos(window, bar, position, redraw);
}
int _TUIGetScrollPos(HWND window, int bar) { return GetScrollPos(window, bar); }

// On input `rect` is the wanted client area, on return the window rectangle around it. The unnamed
// int and the style have no counterpart in the platform call and are dropped.
BOOL _TUIAdjustWindowRectEx(LPRECT rect, DWORD windowStyle, BOOL hasMenu, DWORD exStyle, int, TUISTYLE) {
  return AdjustWindowRectEx(rect, windowStyle, hasMenu, exStyle);
}
int _TUIGetSystemMetricsEx(int index, TUISTYLE) { return GetSystemMetrics(index); }
// Without a skin there is no skinned frame to measure, so a caller adding this to a size adds
// nothing.
int _TUIGetFrameSizeEx(int, TUISTYLE) { return 0; }
// The one drawing entry point with a platform call behind it.
BOOL _TUIDrawFrameControl(HDC dc, LPRECT rect, UINT type, UINT state, TUISTYLE) {
  return DrawFrameControl(dc, rect, type, state);
}
// From here to _TUIDrawIcon nothing is painted; the 0 lets a caller notice that and paint by
// itself.
BOOL _TUIDraw3DFrame(HDC, LPCRECT, int, int, TUISTYLE) { return 0; }
BOOL _TUIDrawButton(HDC, int, RECT, UINT, TUISTYLE) { return 0; }
BOOL _TUIDrawText(HDC, LPCSTR, int, RECT, UINT, TUISTYLE) { return 0; }
BOOL _TUIDrawBitmap(HDC, HBITMAP, RECT, UINT, TUISTYLE) { return 0; }
BOOL _TUIDrawIcon(HDC, HICON, RECT, UINT, TUISTYLE) { return 0; }

// Size 0 makes CTUIDialog use the original template, and the destination is not written to.
UINT __TUIPatchDialog(LPCDLGTEMPLATEA, void*, const TUIDIALOGINFO*) { return 0; }
void __TUISetStyleOverride(TUISTYLE) {}
// The bitmap keeps its pixels, and 0 reports that no tint was applied.
BOOL __TUITintBitmap(HBITMAP, COLORREF, int) { return 0; }
// Both message calls answer 0 whatever the message, and do not pass it on to the window.
LRESULT __TUIWindowControlMessage(HWND, UINT, WPARAM, LPARAM) { return 0; }
LRESULT __TUIWindowControlMessageDispatch(HWND, UINT, WPARAM, LPARAM) { return 0; }

}  // extern "C"
