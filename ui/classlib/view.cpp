/*
 * Makes a view the pane of its frame, paints it through OnDraw and passes on the commands it does
 * not handle. Create registers the view as the frame's active one, and WM_NCDESTROY takes that
 * back so the frame keeps no pointer to a view whose window is gone.
 */
#include "ui/classlib/view.h"

#include "ui/classlib/frame_wnd.h"

IMPLEMENT_DYNAMIC(CView, CWnd)

BOOL CView::Create(CFrameWnd* frame, DWORD style) {
  if (!frame) return FALSE;
  if (!CreateEx(0, AfxFrameWndClass(), nullptr, style | WS_CHILD, RECT{0, 0, 0, 0}, frame, AFX_IDW_PANE_FIRST))
    return FALSE;
  frame->SetActiveView(this);
  // The window was made with an empty rectangle; the layout gives it its size.
  frame->RecalcLayout();
  return TRUE;
}

CFrameWnd* CView::GetParentFrame() const {
  for (HWND window = ::GetParent(m_hWnd); window; window = ::GetParent(window)) {
    CWnd* wnd = CWnd::FromHandlePermanent(window);
    if (wnd && wnd->IsKindOf(RUNTIME_CLASS(CFrameWnd))) return static_cast<CFrameWnd*>(wnd);
  }
  return nullptr;
}

LRESULT CView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_PAINT) {
    CPaintDC dc(m_hWnd);
    OnDraw(&dc);
    return 0;
  }
  if (message == WM_NCDESTROY) {
    // Done before the base class sees the message and before AfxCallWndProc detaches the object,
    // as finding the frame needs m_hWnd.
    if (CFrameWnd* frame = GetParentFrame(); frame && frame->GetActiveView() == this) frame->SetActiveView(nullptr);
  }
  return CWnd::WindowProc(message, wParam, lParam);
}

BOOL CView::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  CFrameWnd* frame = GetParentFrame();
  // The frame asks its active view first; calling its own lookup avoids the loop.
  return frame ? frame->CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo) : FALSE;
}
