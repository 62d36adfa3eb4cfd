/*
 * Registers the window class on the first call and returns its name, or null on every call if that
 * one registration failed.
 */
#include "shell/framework/taf_window_class.h"

namespace {
constexpr LPCSTR kClassName = "VrTAFWnd";
}

LPCSTR TAFWindowClass() {
  static const bool registered = [] {
    WNDCLASSA windowClass{};
    windowClass.style = CS_DBLCLKS;
    windowClass.lpfnWndProc = &::DefWindowProcA;
    windowClass.hCursor = ::LoadCursorA(nullptr, IDC_ARROW);
    windowClass.lpszClassName = kClassName;
    return ::RegisterClassA(&windowClass) != 0;
  }();
  return registered ? kClassName : nullptr;
}
