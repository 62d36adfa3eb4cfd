/*
 * Turns a left-button drag into a series of distances for a target. Button down notes the position
 * and captures the mouse, a move reports the difference from the last position, and button up or a
 * lost capture ends the drag. The target is not owned and may be null.
 */
#include "shell/framework/layout_splitter.h"

#include "shell/framework/taf_window_class.h"

BOOL CLayoutSplitter::Create(BOOL vertical, const RECT& rect, CWnd* parent, UINT id, ILayoutSplitterTarget* target) {
  m_vertical = vertical;
  m_target = target;
  return CreateEx(0, TAFWindowClass(), nullptr, WS_CHILD | WS_VISIBLE, rect, parent, id);
}

int CLayoutSplitter::AxisOnScreen(LPARAM lParam) const {
  // The casts keep the sign: with the mouse captured, a point 5 pixels left of the window arrives
  // as 65531 and must become -5.
  POINT point{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
  ::ClientToScreen(m_hWnd, &point);
  return m_vertical ? point.x : point.y;
}

void CLayoutSplitter::Draw(CDC* dc, const RECT*) {
  RECT client;
  ::GetClientRect(m_hWnd, &client);
  dc->FillSolidRect(client, ::GetSysColor(COLOR_BTNFACE));
}

LRESULT CLayoutSplitter::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_ERASEBKGND:
      return TRUE;
    case WM_LBUTTONDOWN:
      m_dragging = TRUE;
      m_last = AxisOnScreen(lParam);
      ::SetCapture(m_hWnd);
      return 0;
    case WM_MOUSEMOVE: {
      if (!m_dragging) return 0;
      const int at = AxisOnScreen(lParam);
      const int distance = at - m_last;
      // Updated before the report, since the target may move this window during it.
      m_last = at;
      if (distance && m_target) m_target->OnSplitterMoved(this, distance);
      return 0;
    }
    case WM_LBUTTONUP:
      // Cleared first, because ReleaseCapture sends WM_CAPTURECHANGED back to this window before
      // it returns.
      m_dragging = FALSE;
      if (::GetCapture() == m_hWnd) ::ReleaseCapture();
      return 0;
    case WM_CAPTURECHANGED:
      m_dragging = FALSE;
      break;
    case WM_SETCURSOR:
      ::SetCursor(::LoadCursorA(nullptr, m_vertical ? IDC_SIZEWE : IDC_SIZENS));
      return TRUE;
    default:
      break;
  }
  return CTAFWnd::WindowProc(message, wParam, lParam);
}
