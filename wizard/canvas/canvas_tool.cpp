/*
 * Ties a tool to one server at a time and supplies the empty handlers that derived tools override.
 * The cursor survives detaching, so the next Attach hands it over again.
 */
#include "wizard/canvas/canvas_tool.h"

#include "wizard/canvas/tool_server.h"

CCanvasTool::CCanvasTool(CToolServer* server) {
  // Runs while only the base part is built, so SetTool reaches this class's Attach, not an
  // override in a derived tool.
  if (server) server->SetTool(this);
}

CCanvasTool::~CCanvasTool() = default;

void CCanvasTool::DrawOverlay(CDC*, const RECT*) {}

BOOL CCanvasTool::Attach(CToolServer* server) {
  if (!server || m_server) return FALSE;
  m_server = server;
  if (m_cursor) server->SetToolCursor(m_cursor);
  return TRUE;
}

void CCanvasTool::Detach() { m_server = nullptr; }

void CCanvasTool::OnMouseMove(UINT, int, int) {}
void CCanvasTool::OnLButtonDown(UINT, int, int) {}
void CCanvasTool::OnLButtonDblClk(UINT, int, int) {}
void CCanvasTool::OnLButtonUp(UINT, int, int) {}
void CCanvasTool::OnRButtonDown(UINT, int, int) {}
void CCanvasTool::OnRButtonDblClk(UINT, int, int) {}
void CCanvasTool::OnRButtonUp(UINT, int, int) {}
void CCanvasTool::OnKeyDown(UINT, UINT, UINT) {}
void CCanvasTool::OnKeyUp(UINT, UINT, UINT) {}
void CCanvasTool::OnTimer() {}

void CCanvasTool::SetCursor(HCURSOR cursor) {
  m_cursor = cursor;
  if (m_server) m_server->SetToolCursor(cursor);
}
