// The framework's main frame: made maximized, and never smaller than its
// docked bars and its view's minimum size need.
#pragma once

#include "ui/classlib/frame_wnd.h"

class CTAFMainFrame : public CFrameWnd {
  DECLARE_DYNCREATE(CTAFMainFrame)

 public:
  // Floating bars get the resizing bars' frame.
  CTAFMainFrame();
  BOOL PreCreateWindow(CREATESTRUCTA& create) override;
  // The docked bars' thickness plus the view's minimum when the view is a
  // CTAFView (else 100 by 100), and at least the stored minimum.
  void OnGetMinMaxInfo(MINMAXINFO* info) override;
  // Lays out, then grows the window to its minimum tracking size.
  void RecalcLayout() override;
  // The edges get dock bars of the resizing bars.
  CDockBar* NewDockBar() override;
  // Shows the help for `data` through the application's context help, or
  // tells the user it could not be started.
  virtual void WinHelp(DWORD_PTR data, UINT command);

  // A dimension of 0 counts as none.
  void SetMinSize(SIZE size) { m_minSize = size; }
  SIZE GetMinSize() const { return m_minSize; }
  SIZE GetMinTrackSize();

 protected:
  SIZE m_minSize{0, 0};
};
