/*
 * Checks how a frame window shares its client area among docked bars and the view, and how a tool
 * bar button reaches the frame. One frame lives through the whole test: docking, destroying and
 * hiding bars change its layout step by step, so the order of the steps matters.
 */
#include <gtest/gtest.h>

#include <vector>

#include "ui/classlib/control_bar.h"
#include "ui/classlib/tool_bar.h"
#include "ui/classlib/view.h"

namespace {

constexpr UINT kOpen = 301, kSave = 302, kToolBarId = 0xE800, kSideBarId = 0xE801;

// A frame that keeps the commands its tool bar sends it.
class CommandFrame : public CFrameWnd {
 public:
  std::vector<UINT> commands;
  BOOL OnCommand(WPARAM wParam, LPARAM) override {
    commands.push_back(LOWORD(wParam));
    return TRUE;
  }
};

// A bar of a fixed thickness.
class FixedBar : public CControlBar {
 public:
  explicit FixedBar(int thickness) : m_thickness(thickness) {}
  // Only the thickness is given, as height for a horizontal bar and width for a vertical one; the
  // 0 leaves the length to the layout.
  SIZE CalcFixedLayout(BOOL, BOOL horz) override { return horz ? SIZE{0, m_thickness} : SIZE{m_thickness, 0}; }

 private:
  int m_thickness;
};

RECT RectIn(HWND window, HWND parent) {
  RECT rect;
  GetWindowRect(window, &rect);
  MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

TEST(Frame, TopAndBottomBarsTakeTheWidthSideBarsTheRestAndTheViewWhatIsLeft) {
  CommandFrame frame;
  ASSERT_TRUE(frame.Create("Frame", WS_POPUP | WS_VISIBLE, RECT{0, 0, 400, 300}));
  frame.EnableDocking(CBRS_ALIGN_TOP | CBRS_ALIGN_RIGHT);
  EXPECT_EQ(frame.GetDockBar(AFX_IDW_DOCKBAR_LEFT), nullptr);
  CView view;
  ASSERT_TRUE(view.Create(&frame));
  EXPECT_EQ(frame.GetActiveView(), &view);
  CToolBar tools;
  ASSERT_TRUE(tools.Create(&frame, CBRS_ALIGN_ANY, kToolBarId));
  const UINT ids[] = {kOpen, kSave};
  tools.SetButtons(ids, 2);
  tools.SetSizes(SIZE{24, 22});
  FixedBar side(60);
  ASSERT_TRUE(side.Create(&frame, CBRS_ALIGN_ANY, kSideBarId));
  frame.DockControlBar(&tools, AFX_IDW_DOCKBAR_TOP);
  frame.DockControlBar(&side, AFX_IDW_DOCKBAR_RIGHT);
  EXPECT_TRUE(tools.GetBarStyle() & CBRS_ALIGN_TOP);
  EXPECT_TRUE(side.GetBarStyle() & CBRS_ALIGN_RIGHT);

  const RECT top = RectIn(frame.GetDockBar(AFX_IDW_DOCKBAR_TOP)->m_hWnd, frame.m_hWnd);
  const RECT right = RectIn(frame.GetDockBar(AFX_IDW_DOCKBAR_RIGHT)->m_hWnd, frame.m_hWnd);
  const RECT pane = RectIn(view.m_hWnd, frame.m_hWnd);
  // The top bar takes the full 400 first, so the right one starts at y = 22, and its left edge is
  // 400 - 60 = 340.
  const RECT expectedTop{0, 0, 400, 22}, expectedRight{340, 22, 400, 300}, expectedPane{0, 22, 340, 300};
  EXPECT_TRUE(EqualRect(&top, &expectedTop));
  EXPECT_TRUE(EqualRect(&right, &expectedRight));
  EXPECT_TRUE(EqualRect(&pane, &expectedPane));

  // A bar that goes before its frame leaves its dock bar.
  {
    FixedBar passing(40);
    ASSERT_TRUE(passing.Create(&frame, CBRS_ALIGN_ANY, kSideBarId + 1));
    frame.DockControlBar(&passing, AFX_IDW_DOCKBAR_TOP);
    // The top dock bar now holds heights 22 and 40, and the view starts at 40, not 62: the taller
    // bar sets the height.
    EXPECT_EQ(RectIn(view.m_hWnd, frame.m_hWnd).top, 40);
  }
  frame.RecalcLayout();
  EXPECT_EQ(RectIn(view.m_hWnd, frame.m_hWnd).top, 22);

  // A hidden bar gives its room back.
  frame.ShowControlBar(&side, FALSE);
  EXPECT_EQ(RectIn(view.m_hWnd, frame.m_hWnd).right, 400);

  // A tool bar button sends its command to the frame when released over it.
  tools.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(30, 10));
  tools.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(30, 10));
  tools.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 10));
  tools.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(30, 10));  // released over another button
  // Buttons are 24 wide, so x = 5 lies over kOpen and x = 30 over kSave; only the first press and
  // release hit the same button, which leaves one command.
  EXPECT_EQ(frame.commands, std::vector<UINT>{kSave});
}

}  // namespace
