// The window classes every program finds without registering them: the
// dialog class and the standard controls.
#include <mutex>

#include "platform/win/common_controls.h"
#include "platform/win/dialog.h"
#include "platform/win/gdi.h"
#include "platform/win/icon_object.h"
#include "platform/win/window_object.h"

namespace vrwin {

// Enters the dialog class, the standard controls and the common controls as built-in window
// classes, tying each name and atom to its window procedure. The procedures are only declared
// here. Both public initialisers lead to RegisterBuiltinClasses, which does its work a single time
// however often it is called.
LRESULT CALLBACK DialogClassProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK ButtonProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK StaticProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK EditProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK ScrollBarProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK ListBoxProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK ComboBoxProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK TrackbarProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK UpDownProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK ProgressProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK TabControlProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK ToolTipProc(HWND, UINT, WPARAM, LPARAM);

void RegisterBuiltinClasses() {
  static std::once_flag once;
  // Threads that arrive during the first run wait for it to end, so the classes are there for
  // every caller on return.
  std::call_once(once, [] {
    const HCURSOR arrow = StandardCursor(32512);
    // 0x8002 is 32770, the number in the class's name. DLGWINDOWEXTRA reserves the per-window
    // bytes that a dialog needs.
    AddBuiltinClass("#32770", 0x8002, CS_SAVEBITS | CS_DBLCLKS, DialogClassProc, DLGWINDOWEXTRA, nullptr, arrow);
    AddBuiltinClass("Button", 0xC080, CS_DBLCLKS | CS_PARENTDC, ButtonProc, 0, nullptr, arrow);
    AddBuiltinClass("Static", 0xC082, CS_DBLCLKS | CS_PARENTDC, StaticProc, 0, nullptr, arrow);
    AddBuiltinClass("ScrollBar", 0xC084, CS_DBLCLKS | CS_PARENTDC, ScrollBarProc, 0, nullptr, arrow);
    // A class background may be a system colour index plus one in place of a real brush; the one
    // keeps index 0 apart from null. The list box does the same, and the other classes give no
    // brush.
    AddBuiltinClass("Edit", 0xC081, CS_DBLCLKS | CS_PARENTDC, EditProc, 0,
                    reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(COLOR_WINDOW + 1)), StandardCursor(32513));
    AddBuiltinClass("ListBox", 0xC083, CS_DBLCLKS | CS_PARENTDC, ListBoxProc, 0,
                    reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(COLOR_WINDOW + 1)), arrow);
    AddBuiltinClass("ComboBox", 0xC085, CS_DBLCLKS | CS_PARENTDC, ComboBoxProc, 0, nullptr, arrow);
    // The common controls: atoms of our own, above the standard ones.
    AddBuiltinClass("msctls_trackbar32", 0xC0A0, CS_DBLCLKS, TrackbarProc, 0, nullptr, arrow);
    AddBuiltinClass("msctls_updown32", 0xC0A1, CS_DBLCLKS, UpDownProc, 0, nullptr, arrow);
    AddBuiltinClass("msctls_progress32", 0xC0A2, 0, ProgressProc, 0, nullptr, arrow);
    AddBuiltinClass("SysTabControl32", 0xC0A3, CS_DBLCLKS, TabControlProc, 0, nullptr, arrow);
    AddBuiltinClass("tooltips_class32", 0xC0A4, CS_SAVEBITS, ToolTipProc, 0, nullptr, arrow);
  });
}

}  // namespace vrwin

void InitCommonControls() { vrwin::RegisterBuiltinClasses(); }

BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* init) {
  // Only the structure's size is checked. The set of classes asked for is not read: a valid call
  // registers them all.
  if (!init || init->dwSize != sizeof(INITCOMMONCONTROLSEX)) return FALSE;
  vrwin::RegisterBuiltinClasses();
  return TRUE;
}
