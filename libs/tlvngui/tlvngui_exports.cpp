// The entry points of the skinned-UI library, the only symbols it exports.
#include <cstring>
#include <type_traits>

#include "libs/tlvngui/color_dialog.h"
#include "libs/tlvngui/message_box.h"
#include "libs/tlvngui/patch_dialog.h"
#include "libs/tlvngui/skin.h"
#include "libs/tlvngui/skinned_controls.h"
#include "libs/tlvngui/tint_bitmap.h"
#include "platform/resources.h"
#include "platform/win/controls.h"
#include "platform/win/dialog.h"
#include "platform/win/gdi.h"
#include "platform/win/message_box.h"
#include "platform/win/message_loop.h"
#include "platform/win/scroll.h"
#include "platform/win/ui_resources.h"
#include "platform/win/window.h"
#include "ui/tui/tui_api.h"

// C linkage keeps the plain names the program looks up, and default visibility exports them even
// when the library is built with hidden symbols.
#define TLVN_EXPORT extern "C" __attribute__((visibility("default")))

// Every export has the very signature the program calls it through: a
// definition that differs from these declarations does not compile.
#define TLVN_DECLARE_EXPORT(index, result, name, libraryName, fallback, params, args) TLVN_EXPORT result name params;
// C linkage allows no overloads, so a definition with other parameters clashes with its
// declaration here instead of becoming a second function.
TUI_ENTRY_POINTS(TLVN_DECLARE_EXPORT)
#undef TLVN_DECLARE_EXPORT

namespace {

// The high word is the major number and the low word the minor one: 0x0001 and 0x000C give 1 and
// 12.
constexpr DWORD kVersion = 0x0001000C;  // 1.12

// Only the address of this variable matters: it lies inside this library's image, which is how
// LibraryInstance finds the module.
int g_anchor;
TUISTYLE g_defaultStyle = 0;
TUISTYLE g_styleOverride = 0;

HINSTANCE LibraryInstance() { return VrModuleFromAddress(&g_anchor); }

// Unregisters the classes when the library is unloaded.
struct ClassLifetime {
  // Runs at static destruction even if no dialog was ever opened, so both calls can come without a
  // registration before them.
  ~ClassLifetime() {
    tlvn::UnregisterColorDialogClass(LibraryInstance());
    tlvn::UnregisterSkinnedClasses();
  }
} g_classes;

// Finds a dialog resource by name in the given module. A failure at any of the three steps gives
// null, which MakeSkinned turns into the caller's failure value. The memory belongs to the module
// and is not freed here.
const DLGTEMPLATE* FindTemplate(HINSTANCE instance, LPCSTR name) {
  HRSRC found = FindResourceA(instance, name, RT_DIALOG);
  HGLOBAL loaded = found ? LoadResource(instance, found) : nullptr;
  return loaded ? static_cast<const DLGTEMPLATE*>(LockResource(loaded)) : nullptr;
}

// A skinned dialog: its controls take the skinned classes. The copy of the
// template is needed only while the dialog is made. Runs the platform's
// modal or modeless call and gives its result, or `failed` without a
// template.
template <typename Result>
Result MakeSkinned(Result (*make)(HINSTANCE, LPCDLGTEMPLATEA, HWND, DLGPROC, LPARAM), Result failed, HINSTANCE instance,
                   const DLGTEMPLATE* dialogTemplate, HWND owner, DLGPROC proc, LPARAM param) {
  if (!dialogTemplate) return failed;
  // The classes must exist before the platform creates the dialog, since the patched template
  // refers to them by name. Registering here also serves a program that never called
  // TUIInitControls.
  tlvn::RegisterSkinnedClasses(LibraryInstance());
  // This buffer has to outlive the call to make below, which reads the template from it. A modal
  // call returns only when the dialog closes, a modeless one as soon as the window exists; the
  // platform needs the template no longer than that.
  const std::vector<uint8_t> patched = tlvn::PatchDialogTemplate(dialogTemplate);
  g_styleOverride = 0;
  // An empty result means there is no patched copy, so the dialog is then made from the original
  // template with the classes that one names.
  if (!patched.empty()) dialogTemplate = reinterpret_cast<const DLGTEMPLATE*>(patched.data());
  return make(instance, dialogTemplate, owner, proc, param);
}

INT_PTR RunSkinnedDialog(HINSTANCE instance, const DLGTEMPLATE* dialogTemplate, HWND owner, DLGPROC proc,
                         LPARAM param) {
  // The platform's modal calls report failure as -1, so a missing template looks the same to the
  // program as a dialog that could not be created.
  return MakeSkinned<INT_PTR>(DialogBoxIndirectParamA, -1, instance, dialogTemplate, owner, proc, param);
}

HWND CreateSkinnedDialog(HINSTANCE instance, const DLGTEMPLATE* dialogTemplate, HWND owner, DLGPROC proc,
                         LPARAM param) {
  // Null is the platform's own failure value for modeless dialogs.
  return MakeSkinned<HWND>(CreateDialogIndirectParamA, nullptr, instance, dialogTemplate, owner, proc, param);
}

}  // namespace

TLVN_EXPORT DWORD TUIGetVersion() { return kVersion; }
// The style is ignored, and the result tells whether the skinned classes exist.
TLVN_EXPORT BOOL TUIInitControls(TUISTYLE) { return tlvn::RegisterSkinnedClasses(LibraryInstance()); }

// One skin: styles are accepted and remembered, and all look the same.
TLVN_EXPORT BOOL TUISetStyle(HWND, TUISTYLE) { return TRUE; }
TLVN_EXPORT BOOL TUIDefaultStyle(TUISTYLE style) {
  g_defaultStyle = style;
  return TRUE;
}
// Exported under the library's own name of the entry point.
static_assert(std::is_same_v<decltype(&TUIDefaultStyle), decltype(&TUISetDefaultStyle)>);
// The base itself serves as the new style. Nothing is allocated, which is why TUIReleaseStyle has
// nothing to free.
TLVN_EXPORT TUISTYLE TUICreateStyle(TUISTYLE base) { return base; }
TLVN_EXPORT void TUIReleaseStyle(TUISTYLE) {}
TLVN_EXPORT void TUISysColorChange() {}
TLVN_EXPORT BOOL TUIDialogColor(TUICOLORDIALOG* record) { return tlvn::RunColorDialog(record, LibraryInstance()); }
// The style is ignored, so this opens the same dialog as TUIDialogColor.
TLVN_EXPORT BOOL TUIDialogColorEx(TUICOLORDIALOG* record, TUISTYLE) {
  return tlvn::RunColorDialog(record, LibraryInstance());
}

TLVN_EXPORT int TUIMessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT flags) {
  return tlvn::RunMessageBox(owner, text, caption, flags, LibraryInstance());
}
// The style is ignored here too; the box is the one TUIMessageBox shows.
TLVN_EXPORT int TUIMessageBoxEx(HWND owner, LPCSTR text, LPCSTR caption, UINT flags, TUISTYLE) {
  return tlvn::RunMessageBox(owner, text, caption, flags, LibraryInstance());
}

// The modal family: each variant comes down to RunSkinnedDialog. Variants without a parameter pass
// 0, which the dialog procedure receives as lParam of WM_INITDIALOG.
TLVN_EXPORT INT_PTR TUIDialogBox(HINSTANCE instance, LPCSTR name, HWND owner, DLGPROC proc) {
  return RunSkinnedDialog(instance, FindTemplate(instance, name), owner, proc, 0);
}
// The TUIDIALOGINFO of the Ex variants is not read, so they behave exactly like their plain
// counterparts.
TLVN_EXPORT INT_PTR TUIDialogBoxEx(HINSTANCE instance, LPCSTR name, HWND owner, DLGPROC proc, const TUIDIALOGINFO*) {
  return RunSkinnedDialog(instance, FindTemplate(instance, name), owner, proc, 0);
}
TLVN_EXPORT INT_PTR TUIDialogBoxParam(HINSTANCE instance, LPCSTR name, HWND owner, DLGPROC proc, LPARAM param) {
  return RunSkinnedDialog(instance, FindTemplate(instance, name), owner, proc, param);
}
TLVN_EXPORT INT_PTR TUIDialogBoxParamEx(HINSTANCE instance, LPCSTR name, HWND owner, DLGPROC proc, LPARAM param,
                                        const TUIDIALOGINFO*) {
  return RunSkinnedDialog(instance, FindTemplate(instance, name), owner, proc, param);
}
// The indirect variants take the template from the caller's memory instead of a resource; a null
// one gives -1.
TLVN_EXPORT INT_PTR TUIDialogBoxIndirect(HINSTANCE instance, LPCDLGTEMPLATEA dialogTemplate, HWND owner, DLGPROC proc) {
  return RunSkinnedDialog(instance, dialogTemplate, owner, proc, 0);
}
TLVN_EXPORT INT_PTR TUIDialogBoxIndirectEx(HINSTANCE instance, LPCDLGTEMPLATEA dialogTemplate, HWND owner, DLGPROC proc,
                                           const TUIDIALOGINFO*) {
  return RunSkinnedDialog(instance, dialogTemplate, owner, proc, 0);
}
TLVN_EXPORT INT_PTR TUIDialogBoxIndirectParam(HINSTANCE instance, LPCDLGTEMPLATEA dialogTemplate, HWND owner,
                                              DLGPROC proc, LPARAM param) {
  return RunSkinnedDialog(instance, dialogTemplate, owner, proc, param);
}
TLVN_EXPORT INT_PTR TUIDialogBoxIndirectParamEx(HINSTANCE instance, LPCDLGTEMPLATEA dialogTemplate, HWND owner,
                                                DLGPROC proc, LPARAM param, const TUIDIALOGINFO*) {
  return RunSkinnedDialog(instance, dialogTemplate, owner, proc, param);
}

// The modeless family mirrors the modal one but returns the window at once. The program's own
// message loop then has to serve the dialog, and the program destroys it with DestroyWindow.
TLVN_EXPORT HWND TUICreateDialog(HINSTANCE instance, LPCSTR name, HWND owner, DLGPROC proc) {
  return CreateSkinnedDialog(instance, FindTemplate(instance, name), owner, proc, 0);
}
TLVN_EXPORT HWND TUICreateDialogEx(HINSTANCE instance, LPCSTR name, HWND owner, DLGPROC proc, const TUIDIALOGINFO*) {
  return CreateSkinnedDialog(instance, FindTemplate(instance, name), owner, proc, 0);
}
TLVN_EXPORT HWND TUICreateDialogParam(HINSTANCE instance, LPCSTR name, HWND owner, DLGPROC proc, LPARAM param) {
  return CreateSkinnedDialog(instance, FindTemplate(instance, name), owner, proc, param);
}
TLVN_EXPORT HWND TUICreateDialogParamEx(HINSTANCE instance, LPCSTR name, HWND owner, DLGPROC proc, LPARAM param,
                                        const TUIDIALOGINFO*) {
  return CreateSkinnedDialog(instance, FindTemplate(instance, name), owner, proc, param);
}
// The caller's template is needed only until this returns, as the platform reads it while creating
// the window.
TLVN_EXPORT HWND TUICreateDialogIndirect(HINSTANCE instance, LPCDLGTEMPLATEA dialogTemplate, HWND owner, DLGPROC proc) {
  return CreateSkinnedDialog(instance, dialogTemplate, owner, proc, 0);
}
TLVN_EXPORT HWND TUICreateDialogIndirectEx(HINSTANCE instance, LPCDLGTEMPLATEA dialogTemplate, HWND owner, DLGPROC proc,
                                           const TUIDIALOGINFO*) {
  return CreateSkinnedDialog(instance, dialogTemplate, owner, proc, 0);
}
TLVN_EXPORT HWND TUICreateDialogIndirectParam(HINSTANCE instance, LPCDLGTEMPLATEA dialogTemplate, HWND owner,
                                              DLGPROC proc, LPARAM param) {
  return CreateSkinnedDialog(instance, dialogTemplate, owner, proc, param);
}
TLVN_EXPORT HWND TUICreateDialogIndirectParamEx(HINSTANCE instance, LPCDLGTEMPLATEA dialogTemplate, HWND owner,
                                                DLGPROC proc, LPARAM param, const TUIDIALOGINFO*) {
  return CreateSkinnedDialog(instance, dialogTemplate, owner, proc, param);
}

// This gives the platform's colour for the index while TUIGetColor gives the skin's, so the two
// can differ for the same index.
TLVN_EXPORT COLORREF TUIGetSysColor(int index, TUISTYLE) { return GetSysColor(index); }
TLVN_EXPORT COLORREF TUIGetColor(int index, TUISTYLE) { return tlvn::SkinColor(index); }

// Scroll bars: the platform's, of windows and of scroll bar controls alike.
TLVN_EXPORT int TUISetScrollInfo(HWND window, int bar, const SCROLLINFO* info, BOOL redraw) {
  return SetScrollInfo(window, bar, info, redraw);
}
TLVN_EXPORT BOOL TUIGetScrollInfo(HWND window, int bar, SCROLLINFO* info) { return GetScrollInfo(window, bar, info); }
TLVN_EXPORT BOOL TUISetScrollRange(HWND window, int bar, int minimum, int maximum, BOOL redraw) {
  return SetScrollRange(window, bar, minimum, maximum, redraw);
}
TLVN_EXPORT BOOL TUIGetScrollRange(HWND window, int bar, int* minimum, int* maximum) {
  return GetScrollRange(window, bar, minimum, maximum);
}
// Returns the previous position as the platform does, so 0 may be a real position as well as a
// failure.
TLVN_EXPORT int TUISetScrollPos(HWND window, int bar, int position, BOOL redraw) {
  return SetScrollPos(window, bar, position, redraw);
}
TLVN_EXPORT int TUIGetScrollPos(HWND window, int bar) { return GetScrollPos(window, bar); }

// The frame is measured by the platform's rules; the extra integer and the style do not affect the
// rectangle.
TLVN_EXPORT BOOL TUIAdjustWindowRectEx(LPRECT rect, DWORD windowStyle, BOOL hasMenu, DWORD exStyle, int, TUISTYLE) {
  return AdjustWindowRectEx(rect, windowStyle, hasMenu, exStyle);
}
TLVN_EXPORT int TUIGetSystemMetricsEx(int index, TUISTYLE) { return GetSystemMetrics(index); }
// The definition uses another name than the declared entry point, so the macro's declarations
// cannot check it; this compares the two signatures instead.
static_assert(std::is_same_v<decltype(&TUIGetSystemMetricsEx), decltype(&TUISystemMetricsEx)>);
// Every skinned frame is one pixel wide.
TLVN_EXPORT int TUIGetFrameSizeEx(int, TUISTYLE) { return 1; }

TLVN_EXPORT BOOL TUIDrawFrameControl(HDC dc, LPRECT rect, UINT type, UINT state, TUISTYLE) {
  if (!dc || !rect) return FALSE;
  // Only push buttons get the skin's face, pressed when DFCS_PUSHED is set. Check boxes, radio
  // buttons, caption buttons and the rest fall through to the platform's drawing.
  if (type == DFC_BUTTON && (state & DFCS_BUTTONPUSH)) {
    tlvn::DrawFace(dc, *rect, (state & DFCS_PUSHED) ? tlvn::kFacePressed : tlvn::kFace, tlvn::kBorder, 1);
    return TRUE;
  }
  return DrawFrameControl(dc, rect, type, state);
}
TLVN_EXPORT BOOL TUIDraw3DFrame(HDC dc, LPCRECT rect, int, int colorIndex, TUISTYLE) {
  if (!dc || !rect) return FALSE;
  // Index 0 stands for the default border colour, so it never reaches SkinColor.
  HBRUSH brush = CreateSolidBrush(colorIndex ? tlvn::SkinColor(colorIndex) : tlvn::kBorder);
  FrameRect(dc, rect, brush);
  // FrameRect does not leave the brush selected in the device context, so it can be deleted at
  // once; without this each call would leak a GDI object.
  DeleteObject(brush);
  return TRUE;
}
TLVN_EXPORT BOOL TUIDrawButton(HDC dc, int, RECT rect, UINT state, TUISTYLE) {
  if (!dc) return FALSE;
  // Only bit 0 of the state counts: 1 and 3 draw the pressed face, 0 and 2 the normal one.
  tlvn::DrawFace(dc, rect, (state & 1) ? tlvn::kFacePressed : tlvn::kFace, tlvn::kBorder, 1);
  return TRUE;
}
TLVN_EXPORT BOOL TUIDrawText(HDC dc, LPCSTR text, int length, RECT rect, UINT format, TUISTYLE) {
  if (!dc || !text) return FALSE;
  // Keeps the surface behind the letters visible. The mode stays set in the caller's device
  // context after the call.
  SetBkMode(dc, TRANSPARENT);
  // DrawTextA returns the text height, or 0 on failure, hence the comparison. The rectangle is a
  // copy, so changes DrawTextA makes to it do not reach the caller.
  return DrawTextA(dc, text, length, &rect, format) != 0;
}
TLVN_EXPORT BOOL TUIDrawBitmap(HDC dc, HBITMAP bitmap, RECT rect, UINT, TUISTYLE) {
  if (!dc || !bitmap) return FALSE;
  // BitBlt reads from a device context, so the bitmap is selected into a temporary one. It is
  // copied from its top left corner without scaling: the rectangle sets how much is shown, not how
  // large it appears.
  HDC source = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(source, bitmap);
  const BOOL drawn =
      BitBlt(dc, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, source, 0, 0, SRCCOPY);
  // The caller's bitmap must be out of the context before that is deleted, as a bitmap can be
  // selected into only one context at a time.
  SelectObject(source, old);
  DeleteDC(source);
  return drawn;
}
TLVN_EXPORT BOOL TUIDrawIcon(HDC dc, HICON icon, RECT rect, UINT, TUISTYLE) {
  // Unlike TUIDrawBitmap this scales the icon to the rectangle; a width or height of 0 makes
  // DrawIconEx use the icon's own size.
  if (!dc || !icon) return FALSE;
  return DrawIconEx(dc, rect.left, rect.top, icon, rect.right - rect.left, rect.bottom - rect.top, 0, nullptr,
                    DI_NORMAL);
}

// Meant for two calls: with a null output it only returns the size needed, and with a buffer it
// also copies the patched template there. The buffer must hold at least that many bytes, since its
// size is not passed. A result of 0 means nothing was written.
TLVN_EXPORT UINT _TUIPatchDialog(LPCDLGTEMPLATEA dialogTemplate, void* output, const TUIDIALOGINFO*) {
  const std::vector<uint8_t> patched = tlvn::PatchDialogTemplate(dialogTemplate);
  if (output && !patched.empty()) std::memcpy(output, patched.data(), patched.size());
  return static_cast<UINT>(patched.size());
}
TLVN_EXPORT void _TUISetStyleOverride(TUISTYLE style) { g_styleOverride = style; }
TLVN_EXPORT BOOL _TUITintBitmap(HBITMAP bitmap, COLORREF color, int) { return tlvn::TintBitmap(bitmap, color); }

// Code 10: lParam 1 enables, 0 disables the window's close button, which
// is its Close command.
TLVN_EXPORT LRESULT _TUIWindowControlMessage(HWND window, UINT code, WPARAM, LPARAM lParam) {
  // An unknown code or a window that no longer exists gives 0, and nothing is changed.
  if (code != TUI_WCM_ENABLECLOSE || !IsWindow(window)) return 0;
  // FALSE asks for the window's own copy of the system menu, which may be changed; TRUE would
  // reset it to the default. Greying SC_CLOSE there also disables the button in the title bar.
  if (HMENU menu = GetSystemMenu(window, FALSE))
    EnableMenuItem(menu, SC_CLOSE, MF_BYCOMMAND | (lParam ? MF_ENABLED : MF_GRAYED));
  // The result is 1 even for a window without a system menu, where there was nothing to enable or
  // disable.
  return 1;
}
// A second entry point to the same handler, with the same codes and results.
TLVN_EXPORT LRESULT _TUIWindowControlMessageDispatch(HWND window, UINT code, WPARAM wParam, LPARAM lParam) {
  return _TUIWindowControlMessage(window, code, wParam, lParam);
}
