/*
 * Subclasses a note's window to catch a mouse press, which writes the mark that WasSeen later
 * reads.
 */
#include "shell/framework/taf_info_wnd.h"

#include "core/registry_access.h"

namespace {
constexpr DWORD kSeen = 1;
}

CTAFInfoWnd::~CTAFInfoWnd() {
  // The window may outlive the note: it keeps its own procedure.
  if (m_hWnd) UnsubclassWindow();
}

BOOL CTAFInfoWnd::WasSeen(const char* noteName) {
  DWORD seen = 0;
  const DWORD none = 0;
  RegReadUser(REG_DWORD, kInfoNotesKey, noteName, &seen, sizeof seen, &none);
  return seen == kSeen;
}

LRESULT CTAFInfoWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN: {
      // Detached before DestroyWindow, so the window's last messages no longer come to this
      // object.
      HWND window = UnsubclassWindow();
      RegWriteUser(REG_DWORD, kInfoNotesKey, m_noteName.c_str(), &kSeen, sizeof kSeen);
      ::DestroyWindow(window);
      return 0;
    }
    case WM_NCDESTROY: {
      // The original procedure is fetched before the subclassing is removed, as it must still
      // receive this final message.
      WNDPROC original = m_pfnSuper;
      HWND window = UnsubclassWindow();
      return original ? ::CallWindowProcA(original, window, message, wParam, lParam)
                      : ::DefWindowProcA(window, message, wParam, lParam);
    }
    default:
      return CWnd::WindowProc(message, wParam, lParam);
  }
}
