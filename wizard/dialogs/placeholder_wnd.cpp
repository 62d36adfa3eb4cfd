/*
 * Swaps a dialog's placeholder control for a custom window with the same place and id, registering
 * the window class on first use.
 */
#include "wizard/dialogs/placeholder_wnd.h"

namespace {

constexpr LPCSTR kPlaceholderClass = "VrPlaceholderWnd";

LPCSTR PlaceholderWindowClass() {
  // The static is set on the first call only, since registering the same class name twice would
  // fail.
  static const bool registered = [] {
    WNDCLASSA windowClass{};
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = &::DefWindowProcA;
    windowClass.hCursor = ::LoadCursorA(nullptr, IDC_ARROW);
    windowClass.lpszClassName = kPlaceholderClass;
    return ::RegisterClassA(&windowClass) != 0;
  }();
  return registered ? kPlaceholderClass : nullptr;
}

}  // namespace

BOOL CreateInPlaceholder(CWnd& window, UINT id, CWnd& dialog) {
  HWND placeholder = ::GetDlgItem(dialog.m_hWnd, static_cast<int>(id));
  if (!placeholder) return FALSE;
  // Read before the placeholder is destroyed and mapped from screen to dialog coordinates, which
  // is how a child window's position is given.
  RECT rect{};
  ::GetWindowRect(placeholder, &rect);
  ::MapWindowPoints(nullptr, dialog.m_hWnd, reinterpret_cast<POINT*>(&rect), 2);
  ::DestroyWindow(placeholder);
  return window.CreateEx(WS_EX_CLIENTEDGE, PlaceholderWindowClass(), "", WS_CHILD | WS_VISIBLE, rect, &dialog, id);
}
