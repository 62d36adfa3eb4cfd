/*
 * Checks how ScrollWindowEx moves pixels already drawn in a child window and what it reports as
 * needing a repaint. The tests draw a window in coloured bands, so the colour found at a row tells
 * which row it came from. The window starts with nothing invalid, so the area read back afterwards
 * stems from the scroll or from what the test itself invalidated.
 */
#include <gtest/gtest.h>

#include "platform/win/win.h"
#include "win_test_util.h"

namespace {

constexpr int kSide = 100;
constexpr int kBand = 10;

// Red and green shift by 20 a band, so the ten bands differ: band 0 is (0, 255, 0) and band 9 is
// (180, 75, 0).
COLORREF BandColour(int band) { return RGB(band * 20, 255 - band * 20, 0); }

// A bordered child (its client area starts inside its backing) drawn in
// horizontal bands of ten rows.
struct BandedWindow {
  BandedWindow() {
    wintest::RegisterTestClass("ScrollTestWindow", DefWindowProcA);
    top = CreateWindowExA(0, "ScrollTestWindow", "", WS_POPUP | WS_VISIBLE, 0, 0, kSide + 20, kSide + 20, nullptr,
                          nullptr, nullptr, nullptr);
    // The border takes one pixel on each side, which leaves a client area of exactly kSide by
    // kSide.
    child = CreateWindowExA(0, "ScrollTestWindow", "", WS_CHILD | WS_VISIBLE | WS_BORDER, 5, 5, kSide + 2, kSide + 2,
                            top, nullptr, nullptr, nullptr);
    HDC dc = GetDC(child);
    for (int band = 0; band < kSide / kBand; ++band) {
      HBRUSH brush = CreateSolidBrush(BandColour(band));
      const RECT r{0, band * kBand, kSide, (band + 1) * kBand};
      FillRect(dc, &r, brush);
      DeleteObject(brush);
    }
    ReleaseDC(child, dc);
    // Drawing through GetDC does not clear the update region; without this the area left from
    // creation would mix with what a scroll adds.
    ValidateRect(child, nullptr);
  }
  ~BandedWindow() { DestroyWindow(top); }
  COLORREF At(int x, int y) const {
    HDC dc = GetDC(child);
    const COLORREF c = GetPixel(dc, x, y);
    ReleaseDC(child, dc);
    return c;
  }
  HWND top = nullptr, child = nullptr;
};

TEST(ScrollWindowEx, DrawnPixelsMoveAndOnlyTheUncoveredStripIsInvalid) {
  struct Case {
    int dy;
    bool clipped;
    RECT uncovered;
    int row, band;  // a row after the scroll and the band it shows
  };
  const RECT clip{0, 0, kSide, 50};
  // Row r shows what was at row r - dy: row 0 after -10 was row 10 (band 1), row 95 after +10 was
  // row 85 (band 8), row 45 after -10 was row 55 (band 5).
  const Case cases[] = {
      {-kBand, false, {0, 90, kSide, kSide}, 0, 1},  // up: the bottom strip is uncovered
      {kBand, false, {0, 0, kSide, 10}, 95, 8},      // down: the top strip
      {-kBand, true, {0, 0, 0, 0}, 45, 5},           // clipped: pixels from below the clip move in
  };
  for (const Case& c : cases) {
    BandedWindow w;
    RECT update{};
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    const int type =
        ScrollWindowEx(w.child, 0, c.dy, nullptr, c.clipped ? &clip : nullptr, region, &update, SW_INVALIDATE);
    EXPECT_EQ(type, IsRectEmpty(&c.uncovered) ? NULLREGION : SIMPLEREGION);
    EXPECT_TRUE(EqualRect(&update, &c.uncovered)) << update.top << ".." << update.bottom;
    RECT box{};
    GetRgnBox(region, &box);
    EXPECT_TRUE(EqualRect(&box, &c.uncovered));
    DeleteObject(region);
    EXPECT_EQ(w.At(50, c.row), BandColour(c.band)) << "dy " << c.dy;
    RECT invalid{};
    EXPECT_EQ(GetUpdateRect(w.child, &invalid, FALSE), !IsRectEmpty(&c.uncovered));
    if (c.clipped) {
      EXPECT_EQ(w.At(50, 75), BandColour(7));  // below the clip: untouched
    }
  }
}

TEST(ScrollWindowEx, PendingInvalidPartsMoveWithThePixels) {
  BandedWindow w;
  const RECT pending{0, 50, kSide, 60};
  InvalidateRect(w.child, &pending, FALSE);
  // Without SW_INVALIDATE the uncovered rows 80 to 100 are not added, so the pending rows 50 to
  // 60, moved up by 20, are all that is invalid.
  ScrollWindowEx(w.child, 0, -20, nullptr, nullptr, nullptr, nullptr, 0);
  RECT invalid{};
  ASSERT_TRUE(GetUpdateRect(w.child, &invalid, FALSE));
  const RECT moved{0, 30, kSide, 40};
  EXPECT_TRUE(EqualRect(&invalid, &moved));
  EXPECT_EQ(ScrollWindowEx(nullptr, 0, 1, nullptr, nullptr, nullptr, nullptr, 0), ERROR);
}

}  // namespace
