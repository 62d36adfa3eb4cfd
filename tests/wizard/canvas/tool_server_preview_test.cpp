// The picture canvas: fitting, zoom steps, scrolling and what the window
// shows of a real JPEG.
#include <gtest/gtest.h>

#include <cstdlib>

#include "wizard/canvas/canvas_fixture.h"

namespace canvas_test {
namespace {

TEST_F(CanvasTest, FitShowsEachWindowPixelAsTheMeanOfItsBlock) {
  MakeView(800, 600);
  Picture picture(1600, 1200);
  m_view.SetPicture(picture.Get(), TRUE);
  VrPumpMessages();
  EXPECT_DOUBLE_EQ(m_view.GetScaleX(), 2.0);
  EXPECT_EQ(m_view.GetOffsetX(), 0);
  EXPECT_EQ(m_view.GetOffsetY(), 0);
  EXPECT_FALSE(m_view.HasHorizontalBar());
  EXPECT_FALSE(m_view.HasVerticalBar());
  for (const POINT p : {POINT{0, 0}, POINT{399, 299}, POINT{799, 599}, POINT{123, 456}}) {
    const COLORREF shown = Shown(p.x, p.y);
    int sum[3] = {0, 0, 0};
    for (int dy = 0; dy < 2; ++dy)
      for (int dx = 0; dx < 2; ++dx) {
        const COLORREF c = picture.At(2 * p.x + dx, 2 * p.y + dy);
        sum[0] += GetRValue(c);
        sum[1] += GetGValue(c);
        sum[2] += GetBValue(c);
      }
    EXPECT_NEAR(GetRValue(shown), sum[0] / 4.0, 2) << p.x << "," << p.y;
    EXPECT_NEAR(GetGValue(shown), sum[1] / 4.0, 2) << p.x << "," << p.y;
    EXPECT_NEAR(GetBValue(shown), sum[2] / 4.0, 2) << p.x << "," << p.y;
  }
}

}  // namespace
}  // namespace canvas_test
