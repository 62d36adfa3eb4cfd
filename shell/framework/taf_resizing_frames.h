// The resizing bars' dock bar, floating frame and tool bar.
#pragma once

#include "ui/classlib/tool_bar.h"

class CTAFResizingCtrlBar;

// A dock bar whose resizing bars share one thickness: dragging the splitter
// edge of one of them resizes them all.
class CTAFResizingDockBar : public CDockBar {
  DECLARE_DYNAMIC(CTAFResizingDockBar)

 public:
  // Gives every resizing bar of the dock bar the thickness.
  void SetBarsThickness(int thickness);
};

// The frame of a floating resizing bar: its own skinned window class, an
// activation on a click on its frame, and the system menu's Properties and
// Help (in place of Size) routed to the bar.
class CTAFResizingMiniDockFrameWnd : public CMiniDockFrameWnd {
  DECLARE_DYNCREATE(CTAFResizingMiniDockFrameWnd)

 public:
  BOOL Create(CFrameWnd* dockSite, const RECT& rect) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  static constexpr UINT kPropertiesCommand = 0x10;
  static constexpr UINT kHelpCommand = 0x20;

 protected:
  LPCSTR GetFrameClassName() const override;
  // The bar the frame holds, or null.
  CWnd* GetBar();
};

// A tool bar that repaints completely whenever its size changes.
class CTAFResizingToolBar : public CToolBar {
  DECLARE_DYNAMIC(CTAFResizingToolBar)

 public:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};
