// The window classes every program finds without registering them: the
// dialog class and the standard controls.
#include <mutex>

#include "platform/win/dialog.h"
#include "platform/win/gdi.h"
#include "platform/win/icon_object.h"
#include "platform/win/window_object.h"

namespace vrwin {

LRESULT CALLBACK DialogClassProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK ButtonProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK StaticProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK EditProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK ScrollBarProc(HWND, UINT, WPARAM, LPARAM);

void RegisterBuiltinClasses() {
  static std::once_flag once;
  std::call_once(once, [] {
    const HCURSOR arrow = StandardCursor(32512);
    AddBuiltinClass("#32770", 0x8002, CS_SAVEBITS | CS_DBLCLKS, DialogClassProc, DLGWINDOWEXTRA, nullptr, arrow);
    AddBuiltinClass("Button", 0xC080, CS_DBLCLKS | CS_PARENTDC, ButtonProc, 0, nullptr, arrow);
    AddBuiltinClass("Static", 0xC082, CS_DBLCLKS | CS_PARENTDC, StaticProc, 0, nullptr, arrow);
    AddBuiltinClass("ScrollBar", 0xC084, CS_DBLCLKS | CS_PARENTDC, ScrollBarProc, 0, nullptr, arrow);
    AddBuiltinClass("Edit", 0xC081, CS_DBLCLKS | CS_PARENTDC, EditProc, 0,
                    reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(COLOR_WINDOW + 1)), StandardCursor(32513));
  });
}

}  // namespace vrwin
