// A view: the child of a frame that shows its content, painted by OnDraw.
// Commands it does not handle go on to its frame.
#pragma once

#include "ui/classlib/dc.h"
#include "ui/classlib/wnd.h"

class CFrameWnd;

class CView : public CWnd {
  DECLARE_DYNAMIC(CView)

 public:
  // Made as the frame's pane (AFX_IDW_PANE_FIRST) and its active view.
  virtual BOOL Create(CFrameWnd* frame, DWORD style = WS_CHILD | WS_VISIBLE);
  CFrameWnd* GetParentFrame() const;
  virtual void OnDraw(CDC*) {}

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
};
