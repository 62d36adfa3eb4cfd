#include <gtest/gtest.h>

#include <vector>

#include "shell/framework/layout_splitter.h"
#include "tests/shell/framework/command_host.h"

namespace {

// Moves the splitter by what it reports, as a layout would.
struct MovingTarget : ILayoutSplitterTarget {
  std::vector<int> reports;
  void OnSplitterMoved(CLayoutSplitter* splitter, int distance) override {
    reports.push_back(distance);
    RECT rect;
    GetWindowRect(splitter->m_hWnd, &rect);
    MapWindowPoints(nullptr, GetParent(splitter->m_hWnd), reinterpret_cast<POINT*>(&rect), 2);
    const bool vertical = splitter->IsVertical();
    OffsetRect(&rect, vertical ? distance : 0, vertical ? 0 : distance);
    MoveWindow(splitter->m_hWnd, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, TRUE);
  }
};

TEST(LayoutSplitter, ReportsTheDistanceDraggedAlongItsAxisOnly) {
  struct Case {
    BOOL vertical;
    RECT rect;
  };
  const Case cases[] = {{TRUE, {100, 0, 105, 100}}, {FALSE, {0, 50, 400, 55}}};
  for (const Case& c : cases) {
    CommandHost host;
    MovingTarget target;
    CLayoutSplitter splitter;
    ASSERT_TRUE(splitter.Create(c.vertical, c.rect, &host, 5, &target));
    splitter.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, PointParam(2, 2));
    EXPECT_TRUE(splitter.IsDragging());
    // Along the axis the mouse goes from 2 to 12, 32 and 32 on the splitter's
    // first place; the splitter follows each report, so the client points
    // read 12, 22 and 2. The last move goes across the axis only.
    splitter.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, c.vertical ? PointParam(12, 9) : PointParam(9, 12));
    splitter.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, c.vertical ? PointParam(22, 9) : PointParam(9, 22));
    splitter.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, c.vertical ? PointParam(2, 40) : PointParam(40, 2));
    splitter.SendMessage(WM_LBUTTONUP, 0, PointParam(2, 2));
    EXPECT_FALSE(splitter.IsDragging());
    EXPECT_EQ(target.reports, (std::vector<int>{10, 20})) << c.vertical;
    splitter.SendMessage(WM_MOUSEMOVE, 0, PointParam(50, 50));  // not dragging: nothing
    EXPECT_EQ(target.reports.size(), 2u);
  }
}

}  // namespace
