/*
 * Lays out equal buttons in a row, or in a column when the style has a vertical bit, and turns a
 * press and release on the same button into a command. Drawing and hit testing both take their
 * rectangles from GetItemRect, so they agree. m_pressed links mouse and painting: the press sets
 * it, the release puts it back to -1.
 */
#include "ui/classlib/tool_bar.h"

IMPLEMENT_DYNAMIC(CToolBar, CControlBar)

BOOL CToolBar::SetButtons(const UINT* ids, int count) {
  // Null `ids` with a count of 0 is accepted and empties the bar.
  if (count < 0 || (count > 0 && !ids)) return FALSE;
  m_ids.assign(ids, ids + count);
  if (m_hWnd) ::InvalidateRect(m_hWnd, nullptr, TRUE);
  return TRUE;
}

// In a row of 23 by 23 buttons, index 2 spans x from 46 to 69.
void CToolBar::GetItemRect(int index, RECT* rect) const {
  const bool horz = !(m_dwStyle & CBRS_ORIENT_VERT);
  const int x = horz ? index * m_button.cx : 0;
  const int y = horz ? 0 : index * m_button.cy;
  ::SetRect(rect, x, y, x + m_button.cx, y + m_button.cy);
}

SIZE CToolBar::CalcFixedLayout(BOOL, BOOL horz) {
  const LONG count = static_cast<LONG>(m_ids.size());
  return horz ? SIZE{count * m_button.cx, m_button.cy} : SIZE{m_button.cx, count * m_button.cy};
}

int CToolBar::HitTest(POINT point) const {
  for (int i = 0; i < GetCount(); ++i) {
    RECT rect;
    GetItemRect(i, &rect);
    if (::PtInRect(&rect, point)) return i;
  }
  return -1;
}

void CToolBar::Draw(CDC* dc) {
  RECT client;
  ::GetClientRect(m_hWnd, &client);
  dc->FillSolidRect(client, ::GetSysColor(COLOR_BTNFACE));
  for (int i = 0; i < GetCount(); ++i) {
    RECT rect;
    GetItemRect(i, &rect);
    ::DrawFrameControl(dc->GetSafeHdc(), &rect, DFC_BUTTON, DFCS_BUTTONPUSH | (i == m_pressed ? DFCS_PUSHED : 0));
  }
}

LRESULT CToolBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // Signed, since with the mouse captured the point may lie left of or above the client area:
  // 0xFFFF has to read as -1.
  const POINT point{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
  switch (message) {
    case WM_LBUTTONDOWN:
      m_pressed = HitTest(point);
      if (m_pressed >= 0) ::SetCapture(m_hWnd);
      ::InvalidateRect(m_hWnd, nullptr, FALSE);
      return 0;
    case WM_LBUTTONUP: {
      const int pressed = m_pressed;
      m_pressed = -1;
      if (::GetCapture() == m_hWnd) ::ReleaseCapture();
      ::InvalidateRect(m_hWnd, nullptr, FALSE);
      // Sent last, after the button's state is reset, because the handler may run for long or
      // change the bar. The zero lParam makes CWnd::OnCommand treat it like a menu command.
      if (pressed >= 0 && HitTest(point) == pressed && m_pDockSite)
        m_pDockSite->SendMessage(WM_COMMAND, m_ids[static_cast<size_t>(pressed)], 0);
      return 0;
    }
    default:
      break;
  }
  return CControlBar::WindowProc(message, wParam, lParam);
}
