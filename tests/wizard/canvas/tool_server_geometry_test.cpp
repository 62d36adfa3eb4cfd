// The canvas's arithmetic: zoom steps, offsets, scroll bars and scroll
// requests.
#include <gtest/gtest.h>

#include "platform/win/scroll.h"
#include "wizard/canvas/tool_server_geometry.h"

namespace {

TEST(CanvasGeometry, ZoomStepsAreTenthsBelowOneAndWholeNumbersAbove) {
  struct Case {
    double from, in, out;
  };
  const Case cases[] = {
      {1, 2, 0.9}, {2, 3, 1},        {1.5, 3, 1},      {0.5, 0.6, 0.4}, {0.1, 0.2, 0},
      {10, 11, 9}, {0.55, 0.7, 0.4}, {0.35, 0.5, 0.2}, {3, 4, 2},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(ZoomInFactor(c.from), c.in) << c.from;
    EXPECT_DOUBLE_EQ(ZoomOutFactor(c.from), c.out) << c.from;
  }
  // Through the scale the canvas keeps (1 / factor), in doubles, no step
  // is skipped either way.
  double factor = 0.1;
  for (int tenths = 2; tenths <= 10; ++tenths) {
    factor = ZoomInFactor(1.0 / (1.0 / factor));
    EXPECT_NEAR(factor, tenths / 10.0, 1e-12);
  }
  for (int tenths = 9; tenths >= 1; --tenths) {
    factor = ZoomOutFactor(1.0 / (1.0 / factor));
    EXPECT_NEAR(factor, tenths / 10.0, 1e-12);
  }
}

TEST(CanvasGeometry, OffsetsCoverTheViewOrCentre) {
  struct Case {
    int offset, view, extent, expected;
  };
  const Case cases[] = {
      {10, 800, 1600, 0}, {-900, 800, 1600, -800}, {-300, 800, 1600, -300}, {-50, 800, 400, 200}, {0, 800, 801, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(ClampCanvasOffset(c.offset, c.view, c.extent), c.expected) << c.offset;
}

TEST(CanvasGeometry, ABarTakingRoomCanMakeTheOtherOneNeeded) {
  struct Case {
    SIZE shown;
    bool horizontal, vertical;
    SIZE view;
  };
  const SIZE client{800, 600};
  const Case cases[] = {
      {{800, 600}, false, false, {800, 600}},
      {{801, 590}, true, true, {784, 584}},  // the horizontal bar makes the picture too tall
      {{790, 700}, true, true, {784, 584}},  // the vertical bar makes it too wide
      {{700, 700}, false, true, {784, 600}},
      {{900, 500}, true, false, {800, 584}},
  };
  for (const Case& c : cases) {
    const CanvasBars bars = LayOutCanvasBars(client, c.shown, 16, 16);
    EXPECT_EQ(bars.horizontal, c.horizontal) << c.shown.cx << "x" << c.shown.cy;
    EXPECT_EQ(bars.vertical, c.vertical) << c.shown.cx << "x" << c.shown.cy;
    EXPECT_EQ(bars.view.cx, c.view.cx);
    EXPECT_EQ(bars.view.cy, c.view.cy);
  }
}

TEST(CanvasGeometry, ScrollRequestsStayInTheRange) {
  struct Case {
    int request, position, expected;
  };
  // Range 0..1600, page 800: the last position that shows a full page is 800.
  const Case cases[] = {
      {SB_LINELEFT, 0, 0},      {SB_LINELEFT, 5, 4},         {SB_LINERIGHT, 5, 6},
      {SB_PAGELEFT, 300, 0},    {SB_PAGERIGHT, 300, 800},    {SB_PAGERIGHT, 0, 800},
      {SB_THUMBTRACK, 10, 123}, {SB_THUMBPOSITION, 10, 123}, {SB_ENDSCROLL, 10, -1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CanvasScrollPosition(c.request, c.position, 123, 0, 1600, 800), c.expected) << c.request;
}

}  // namespace
