// The framework's view: tool tips for its child controls, the status text
// of the menu item under the mouse in its frame, and a maximum size that
// sizing by the frame's border never passes; its minimum size is what
// CTAFMainFrame keeps free for it.
#pragma once

#include "ui/classlib/view.h"

class CTAFView : public CView {
  DECLARE_DYNAMIC(CTAFView)

 public:
  BOOL Create(CFrameWnd* frame, DWORD style = WS_CHILD | WS_VISIBLE) override;

  SIZE GetMinSize() const { return m_minSize; }
  void SetMinSize(SIZE size) { m_minSize = size; }
  SIZE GetMaxSize() const { return m_maxSize; }
  // A dimension of 0 is not limited.
  void SetMaxSize(SIZE size) { m_maxSize = size; }

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 protected:
  // Keeps a sizing rectangle within the maximum, moving the dragged edges.
  void LimitSizingRect(UINT edge, RECT* rect) const;

  SIZE m_minSize{0, 0};
  SIZE m_maxSize{0, 0};
};
