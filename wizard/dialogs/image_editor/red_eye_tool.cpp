/*
 * Passes the tool's attaching, detaching and left presses on to a listener, which may be null and
 * is not owned here.
 */
#include "wizard/dialogs/image_editor/red_eye_tool.h"

CRedEyeTool::CRedEyeTool(CToolListener* listener, HCURSOR cursor) : m_listener(listener) { SetCursor(cursor); }

BOOL CRedEyeTool::Attach(CToolServer* server) {
  if (!CCanvasTool::Attach(server)) return FALSE;
  if (m_listener) m_listener->OnToolAttached(this);
  return TRUE;
}

void CRedEyeTool::Detach() {
  CCanvasTool::Detach();
  if (m_listener) m_listener->OnToolDetached(this);
}

void CRedEyeTool::OnLButtonDown(UINT, int x, int y) {
  // Stored before the listener is told, because it reads the point back through GetPoint during
  // the call.
  m_x = x;
  m_y = y;
  if (m_listener) m_listener->OnToolChanged(this, kPressed, 0);
}
