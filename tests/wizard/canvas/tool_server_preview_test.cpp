// The picture canvas: fitting, zoom steps, scrolling and what the window
// shows of a real JPEG.
#include <gtest/gtest.h>

#include <cstdlib>

#include "wizard/canvas/canvas_fixture.h"

namespace canvas_test {
namespace {

// Scale counts picture pixels per window pixel, so 1600 x 1200 in 800 x 600 gives 2. Window pixel
// (799, 599) then stands for picture columns 1598 and 1599 and rows 1198 and 1199.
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
    // The mean is a fraction while the window holds whole levels, hence the margin of 2.
    EXPECT_NEAR(GetRValue(shown), sum[0] / 4.0, 2) << p.x << "," << p.y;
    EXPECT_NEAR(GetGValue(shown), sum[1] / 4.0, 2) << p.x << "," << p.y;
    EXPECT_NEAR(GetBValue(shown), sum[2] / 4.0, 2) << p.x << "," << p.y;
  }
}

TEST_F(CanvasTest, OneToOneShowsSourcePixelsAndZoomTwoExactBlocks) {
  MakeView(800, 600);
  Picture picture(1600, 1200);
  m_view.SetPicture(picture.Get(), TRUE);
  struct Case {
    double zoom;
    int scrollX, scrollY;  // scroll positions (window pixels)
  };
  const Case cases[] = {{1, 333, 101}, {2, 1001, 777}, {2, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.zoom);
    // SetScale takes the reciprocal of the zoom: zoom 2 is a scale of 0.5.
    m_view.SetScale(1 / c.zoom, 1 / c.zoom, TRUE);
    // The thumb position travels in the high word of WPARAM. The offset is its negative, as
    // scrolling right moves the picture left.
    SendMessageA(m_view.m_hWnd, WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, c.scrollX), 0);
    SendMessageA(m_view.m_hWnd, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, c.scrollY), 0);
    VrPumpMessages();
    ASSERT_EQ(m_view.GetOffsetX(), -c.scrollX);
    ASSERT_EQ(m_view.GetOffsetY(), -c.scrollY);
    const SIZE view = View();
    // Odd strides land on both even and odd window pixels, so both halves of the 2 x 2 blocks get
    // sampled at zoom 2.
    for (int y = 0; y < view.cy; y += 37)
      for (int x = 0; x < view.cx; x += 29) {
        // Window pixel to picture pixel, rounded down: x 29 scrolled by 1001 at zoom 2 is 1030 / 2
        // = column 515. The colours must match exactly, so any blending between pixels fails.
        const int px = static_cast<int>((x + c.scrollX) / c.zoom), py = static_cast<int>((y + c.scrollY) / c.zoom);
        ASSERT_EQ(Shown(x, y), picture.At(px, py)) << x << "," << y;
      }
  }
}

// "+" from Fit steps through every zoom up to 10 and "-" back down to 0.1,
// keeping the picture point under the view's centre where it is shown.
TEST_F(CanvasTest, ZoomStepsKeepThePointUnderTheCentre) {
  MakeView(800, 600);
  Picture picture(1600, 1200);
  m_view.SetPicture(picture.Get(), TRUE);
  // Zooms once about the picture point at the view's centre and compares where that point is shown
  // before and after.
  auto step = [&](bool in, double expected) {
    const POINT anchor = m_view.ViewCentreInImage();
    const POINT before = m_view.ImageToWindow(anchor.x, anchor.y);
    if (in)
      m_view.ZoomIn(anchor.x, anchor.y);
    else
      m_view.ZoomOut(anchor.x, anchor.y);
    EXPECT_NEAR(m_view.GetZoom(), expected, 1e-9);
    const SIZE view = View();
    SIZE picture{};
    m_view.GetImageSize(&picture);
    // The point can only be held while the picture overfills the view both ways; a smaller picture
    // is centred instead. At zoom 0.6 it is 960 x 720 and is checked, at 0.4 it is 640 x 480 and
    // is not.
    const bool covers = picture.cx * m_view.GetZoom() > view.cx + 2 && picture.cy * m_view.GetZoom() > view.cy + 2;
    if (covers) {
      const POINT after = m_view.ImageToWindow(anchor.x, anchor.y);
      // Offsets and picture points are whole numbers, so a step may shift the point by one pixel.
      EXPECT_LE(std::abs(after.x - before.x), 1) << expected;
      EXPECT_LE(std::abs(after.y - before.y), 1) << expected;
    }
  };
  // Off the middle, so the anchor is not where centring would put it.
  m_view.SetScale(1, 1, TRUE);
  m_view.AnchorAt(400, 300, 600, 500, TRUE);
  m_view.Fit(TRUE);
  ASSERT_DOUBLE_EQ(m_view.GetZoom(), 0.5);
  // The last value is repeated to show that a step at the upper limit changes nothing. The way
  // down does the same at 0.1, where a plain step would give a zoom of 0.
  for (double zoom : {0.6, 0.7, 0.8, 0.9, 1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0, 8.0, 9.0, 10.0, 10.0}) step(true, zoom);
  for (double zoom : {9.0, 8.0, 7.0, 6.0, 5.0, 4.0, 3.0, 2.0, 1.0, 0.9, 0.8, 0.7, 0.6, 0.5, 0.4, 0.3, 0.2, 0.1, 0.1})
    step(false, zoom);
}

TEST_F(CanvasTest, PagingToTheEndShowsTheLastColumnAtTheRightEdge) {
  MakeView(800, 600);
  const COLORREF background = RGB(12, 34, 56);
  m_view.SetBackgroundColor(background);
  Picture picture(1600, 1200);
  m_view.SetPicture(picture.Get(), TRUE);
  m_view.SetScale(1, 1, TRUE);
  VrPumpMessages();
  EXPECT_TRUE(m_view.HasHorizontalBar());
  EXPECT_TRUE(m_view.HasVerticalBar());
  const SIZE view = View();
  // Both bars are needed at scale 1, and each takes its thickness from the view's other dimension.
  EXPECT_EQ(view.cx, 800 - GetSystemMetrics(SM_CXVSCROLL));
  EXPECT_EQ(view.cy, 600 - GetSystemMetrics(SM_CYHSCROLL));
  // More pages than the picture has, so the later requests must stop at the end instead of running
  // past it.
  for (int i = 0; i < 4; ++i) SendMessageA(m_view.m_hWnd, WM_HSCROLL, SB_PAGERIGHT, 0);
  VrPumpMessages();
  EXPECT_EQ(m_view.GetOffsetX(), view.cx - 1600);
  // The vertical position is read back, since only the horizontal one is set by this test.
  const int top = -m_view.GetOffsetY();
  for (int y = 0; y < view.cy; y += 50) EXPECT_EQ(Shown(view.cx - 1, y), picture.At(1599, top + y)) << y;
  // Paging back to the start shows column 0 at the left edge.
  for (int i = 0; i < 4; ++i) SendMessageA(m_view.m_hWnd, WM_HSCROLL, SB_PAGELEFT, 0);
  VrPumpMessages();
  EXPECT_EQ(m_view.GetOffsetX(), 0);
  EXPECT_EQ(Shown(0, 0), picture.At(0, top));
}

// The margins are (800 - 400) / 2 = 200 and (600 - 300) / 2 = 150, so the picture covers columns
// 200 to 599 and rows 150 to 449. The background points lie just outside each edge, plus the
// window's corner.
TEST_F(CanvasTest, ASmallPictureIsCentredWithoutBars) {
  MakeView(800, 600);
  const COLORREF background = RGB(12, 34, 56);
  m_view.SetBackgroundColor(background);
  Picture picture(400, 300);
  m_view.SetPicture(picture.Get(), FALSE);
  m_view.SetScale(1, 1, TRUE);
  VrPumpMessages();
  EXPECT_FALSE(m_view.HasHorizontalBar());
  EXPECT_FALSE(m_view.HasVerticalBar());
  EXPECT_EQ(m_view.GetOffsetX(), 200);
  EXPECT_EQ(m_view.GetOffsetY(), 150);
  EXPECT_EQ(Shown(200, 150), picture.At(0, 0));
  EXPECT_EQ(Shown(599, 449), picture.At(399, 299));
  for (const POINT p : {POINT{199, 150}, POINT{600, 449}, POINT{300, 149}, POINT{300, 450}, POINT{0, 0}})
    EXPECT_EQ(Shown(p.x, p.y), background) << p.x << "," << p.y;
}

// Fitting with no picture, or into a view with no room, keeps the scale.
TEST_F(CanvasTest, FitWithAZeroSideKeepsTheScale) {
  MakeView(800, 600);
  m_view.SetScale(0.5, 0.5, FALSE);
  m_view.Fit(TRUE);
  EXPECT_DOUBLE_EQ(m_view.GetScaleX(), 0.5);
  Picture picture(1600, 1200);
  m_view.SetPicture(picture.Get(), FALSE);
  // A view of no width gives no usable ratio, so Fit has to leave the scale alone until the room
  // is back.
  MoveWindow(m_view.m_hWnd, 0, 0, 0, 600, TRUE);
  m_view.Fit(TRUE);
  EXPECT_DOUBLE_EQ(m_view.GetScaleX(), 0.5);
  MoveWindow(m_view.m_hWnd, 0, 0, 800, 600, TRUE);
  m_view.Fit(TRUE);
  EXPECT_DOUBLE_EQ(m_view.GetScaleX(), 2.0);
}

TEST_F(CanvasTest, FitModeKeepsThePictureFittedWithoutBars) {
  MakeView(800, 600);
  Picture picture(1600, 1200);
  m_view.SetPicture(picture.Get(), FALSE);
  m_view.SetScale(1, 1, TRUE);
  ASSERT_TRUE(m_view.HasHorizontalBar());
  m_view.SetFitMode(TRUE);
  EXPECT_FALSE(m_view.HasHorizontalBar());
  EXPECT_FALSE(m_view.HasVerticalBar());
  // The FALSE does not switch fit mode off: the new picture is still fitted.
  m_view.SetPicture(picture.Get(), FALSE);
  EXPECT_DOUBLE_EQ(m_view.GetScaleX(), 2.0);
  // Resizing alone refits the picture: 1600 / 400 is a scale of 4.
  MoveWindow(m_view.m_hWnd, 0, 0, 400, 300, TRUE);
  VrPumpMessages();
  EXPECT_DOUBLE_EQ(m_view.GetScaleX(), 4.0);
  EXPECT_FALSE(m_view.HasHorizontalBar());
}

}  // namespace
}  // namespace canvas_test
