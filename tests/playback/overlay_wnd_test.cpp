// The preview window: black without a picture, a smaller picture stretched
// over the whole client area, and no overlay on a system without one.
#include <gtest/gtest.h>

#include "playback/overlay_wnd.h"
#include "support/player_fixture.h"

namespace {

const uint8_t* PixelAt(const ClBitmap& picture, int x, int y) {
  return picture.pixels + static_cast<ptrdiff_t>(y) * picture.stride + x * 4;
}

// A picture of four coloured quarters.
ClBitmap Quarters(int width, int height) {
  ClBitmap picture(width, height, TPL_FORMAT_BGRA);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      uint8_t* p = picture.pixels + static_cast<ptrdiff_t>(y) * picture.stride + x * 4;
      const bool right = x >= width / 2, bottom = y >= height / 2;
      p[0] = right ? 200 : 0;   // blue on the right
      p[1] = bottom ? 180 : 0;  // green at the bottom
      p[2] = !right ? 220 : 0;  // red on the left
      p[3] = 255;
    }
  }
  return picture;
}

TEST(OverlayWnd, PaintsBlackThenAStretchedPictureUpright) {
  constexpr int kWidth = 640, kHeight = 480;
  HWND host = testplayer::MakeHostWindow(kWidth, kHeight);
  ASSERT_NE(host, nullptr);
  COverlayWnd window;
  const RECT rect{0, 0, kWidth, kHeight};
  ASSERT_TRUE(window.Create(host, COverlayWnd::GetWindowClass(), nullptr, WS_CHILD | WS_VISIBLE, &rect, 0));
  ASSERT_EQ(window.Setup(kWidth, kHeight, TPL_FORMAT_BGRA, OVERLAY_NO_HOOK), 1);
  EXPECT_EQ(window.Setup(kWidth, kHeight, TPL_FORMAT_BGRA, OVERLAY_NO_HOOK), 0);
  const std::string path = testimg::TempPath("overlay_wnd.png");

  InvalidateRect(window.GetHwnd(), nullptr, FALSE);
  ClBitmap empty = testplayer::ShownPicture(window.GetHwnd(), path);
  ASSERT_TRUE(empty.HasPixels());
  for (const auto& [x, y] : {std::pair{0, 0}, {320, 240}, {639, 479}}) {
    const uint8_t* p = PixelAt(empty, x, y);
    EXPECT_EQ(p[0] | p[1] | p[2], 0) << x << "," << y;
  }
  empty.Free();

  ClBitmap small = Quarters(320, 240);
  ASSERT_EQ(window.Present(&small), 1);
  small.Free();
  ClBitmap shown = testplayer::ShownPicture(window.GetHwnd(), path);
  ASSERT_EQ(shown.width, kWidth);
  ASSERT_EQ(shown.height, kHeight);
  struct Probe {
    int x, y;
    uint8_t b, g, r;
  };
  // Each quarter of the window shows its quarter of the picture, up to the edges.
  const Probe probes[] = {{2, 2, 0, 0, 220},       {637, 2, 200, 0, 0},   {2, 477, 0, 180, 220},
                          {637, 477, 200, 180, 0}, {150, 100, 0, 0, 220}, {500, 400, 200, 180, 0}};
  for (const Probe& probe : probes) {
    const uint8_t* p = PixelAt(shown, probe.x, probe.y);
    EXPECT_EQ(p[0], probe.b) << probe.x << "," << probe.y;
    EXPECT_EQ(p[1], probe.g) << probe.x << "," << probe.y;
    EXPECT_EQ(p[2], probe.r) << probe.x << "," << probe.y;
  }
  shown.Free();

  // No overlay hardware: switching it on fails and the window stays raster.
  EXPECT_EQ(window.EnableOverlay(1), 0);
  EXPECT_EQ(window.GetKeyPixel(), 0x003F4041u);
  window.Destroy();
  EXPECT_EQ(window.IsSetUp(), 0);
  DestroyWindow(host);
}

}  // namespace
