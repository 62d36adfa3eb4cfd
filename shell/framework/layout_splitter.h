// A splitter window: while it is dragged with the left button, every move
// of the mouse along its axis is reported to its layout target, which
// moves the panes (and the splitter) as it sees fit.
#pragma once

#include "shell/framework/taf_wnd.h"

class CLayoutSplitter;

class ILayoutSplitterTarget {
 public:
  virtual ~ILayoutSplitterTarget() = default;
  // `distance`: pixels moved along the axis since the last report.
  virtual void OnSplitterMoved(CLayoutSplitter* splitter, int distance) = 0;
};

class CLayoutSplitter : public CTAFWnd {
 public:
  // `vertical`: a vertical bar that moves left and right.
  BOOL Create(BOOL vertical, const RECT& rect, CWnd* parent, UINT id, ILayoutSplitterTarget* target);
  void SetTarget(ILayoutSplitterTarget* target) { m_target = target; }
  BOOL IsVertical() const { return m_vertical; }
  BOOL IsDragging() const { return m_dragging; }

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 protected:
  void Draw(CDC* dc, const RECT* rect) override;
  // The position along the axis on the screen: the splitter itself may move
  // during the drag.
  int AxisOnScreen(LPARAM lParam) const;

  ILayoutSplitterTarget* m_target = nullptr;
  BOOL m_vertical = TRUE;
  BOOL m_dragging = FALSE;
  int m_last = 0;
};
