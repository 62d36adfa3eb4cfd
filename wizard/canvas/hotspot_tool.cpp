/*
 * Turns mouse input in picture coordinates into moves of an icon and tells a listener about them.
 * Pressing, dragging and releasing go through MoveTo, which clamps, repaints and reports, while
 * SetPosition places the marker silently. The icon's area is worked out through the server, so
 * without one nothing is painted or marked for painting.
 */
#include "wizard/canvas/hotspot_tool.h"

#include <algorithm>

#include "ui/classlib/dc.h"
#include "wizard/canvas/tool_listener.h"
#include "wizard/canvas/tool_server.h"

CHotspotTool::CHotspotTool(HICON icon, CToolListener* listener) : m_listener(listener), m_icon(icon) {}

BOOL CHotspotTool::Attach(CToolServer* server) {
  if (!CCanvasTool::Attach(server)) return FALSE;
  if (m_listener) m_listener->OnToolAttached(this);
  return TRUE;
}

void CHotspotTool::Detach() {
  CCanvasTool::Detach();
  // The server pointer is already null here, so a listener that asks the tool for its server gets
  // none.
  if (m_listener) m_listener->OnToolDetached(this);
}

void CHotspotTool::Notify(int code, int flag) {
  if (m_listener) m_listener->OnToolChanged(this, code, flag);
}

RECT CHotspotTool::GetIconRect() const {
  if (!m_server) return RECT{0, 0, 0, 0};
  const POINT centre = m_server->ImageToWindow(m_position.x, m_position.y);
  const int width = ::GetSystemMetrics(SM_CXICON), height = ::GetSystemMetrics(SM_CYICON);
  const RECT r{centre.x - width / 2, centre.y - height / 2, 0, 0};
  return RECT{r.left, r.top, r.left + width, r.top + height};
}

void CHotspotTool::InvalidateIcon() {
  if (!m_server) return;
  // Through picture coordinates, widened by a pixel for the rounding on
  // the way back.
  RECT area = m_server->WindowRectToImage(GetIconRect());
  ::InflateRect(&area, 1, 1);
  m_server->InvalidateImageRect(&area);
}

void CHotspotTool::MoveTo(int x, int y, BOOL flag) {
  // std::clamp needs a low bound not above the high one; with left 50 and right 20 the point ends
  // at 50.
  x = std::clamp<int>(x, m_limits.left, std::max(m_limits.left, m_limits.right));
  y = std::clamp<int>(y, m_limits.top, std::max(m_limits.top, m_limits.bottom));
  // A drag that stays on the same point is dropped, but the release, with flag 0, reports even
  // without a move.
  if (flag && x == m_position.x && y == m_position.y) return;
  // The area follows m_position, so the old place must be marked before the change and the new one
  // after it.
  InvalidateIcon();
  m_position = POINT{x, y};
  InvalidateIcon();
  if (m_server) m_server->UpdateNow();
  Notify(TOOL_CHANGE_MOVED, flag);
}

void CHotspotTool::SetPosition(int x, int y) {
  if (!m_server) {
    m_position = POINT{x, y};
    return;
  }
  InvalidateIcon();
  m_position = POINT{x, y};
  InvalidateIcon();
  m_server->UpdateNow();
}

void CHotspotTool::OnLButtonDown(UINT, int x, int y) {
  Notify(TOOL_CHANGE_PRESSED, 0);
  MoveTo(x, y, TRUE);
}

void CHotspotTool::OnMouseMove(UINT keyFlags, int x, int y) {
  if (keyFlags & MK_LBUTTON) MoveTo(x, y, TRUE);
}

void CHotspotTool::OnLButtonUp(UINT, int x, int y) { MoveTo(x, y, FALSE); }

void CHotspotTool::DrawOverlay(CDC* dc, const RECT*) {
  if (!m_server || !m_icon || !dc) return;
  const RECT r = GetIconRect();
  ::DrawIcon(dc->GetSafeHdc(), r.left, r.top, m_icon);
}
