// What a window is told while it is painted, created, shown, moved and
// sized: paints lost or repeated, and the order of the position messages.
#include <gtest/gtest.h>

#include <vector>

#include "win_test_util.h"

namespace {

constexpr int kClientSize = 100;
const RECT kLateRect{10, 10, 20, 20};

// How the procedure under test paints.
enum class PaintStyle { InvalidateAfterEndPaint, InvalidateBetweenBeginAndEnd, InvalidateWithoutBeginPaint };

PaintStyle g_style = PaintStyle::InvalidateAfterEndPaint;
std::vector<RECT> g_painted;  // rcPaint of each WM_PAINT (empty rect without BeginPaint)

LRESULT CALLBACK RepaintingProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m != WM_PAINT) return DefWindowProcA(w, m, wp, lp);
  const bool first = g_painted.empty();
  if (g_style == PaintStyle::InvalidateWithoutBeginPaint) {
    g_painted.push_back(RECT{});
    if (first) InvalidateRect(w, &kLateRect, FALSE);
    return 0;
  }
  PAINTSTRUCT ps;
  BeginPaint(w, &ps);
  g_painted.push_back(ps.rcPaint);
  if (first && g_style == PaintStyle::InvalidateBetweenBeginAndEnd) InvalidateRect(w, &kLateRect, FALSE);
  EndPaint(w, &ps);
  if (first && g_style == PaintStyle::InvalidateAfterEndPaint) InvalidateRect(w, &kLateRect, FALSE);
  return 0;
}

HWND MakeShownWindow() {
  wintest::RegisterTestClass("VrRepainting", RepaintingProc);
  return CreateWindowExA(0, "VrRepainting", "", WS_POPUP | WS_VISIBLE, 0, 0, kClientSize, kClientSize, nullptr, nullptr,
                         nullptr, nullptr);
}

struct PaintCase {
  PaintStyle style;
  bool throughUpdateWindow;
};

void PrintTo(const PaintCase& c, std::ostream* out) {
  *out << "style " << static_cast<int>(c.style) << (c.throughUpdateWindow ? ", UpdateWindow" : ", queue");
}

class InvalidatedDuringPaint : public ::testing::TestWithParam<PaintCase> {};

// Whether the paint came from the queue or from UpdateWindow, a region
// invalidated while the window handled WM_PAINT gets a WM_PAINT of its own.
TEST_P(InvalidatedDuringPaint, GivesAnotherPaintOfThatRegion) {
  g_style = GetParam().style;
  g_painted.clear();
  HWND w = MakeShownWindow();
  ASSERT_NE(w, nullptr);
  if (GetParam().throughUpdateWindow) {
    UpdateWindow(w);
    ASSERT_EQ(g_painted.size(), 1u);
    RECT pending;
    EXPECT_TRUE(GetUpdateRect(w, &pending, FALSE));
    RECT lateAndPending;
    IntersectRect(&lateAndPending, &pending, &kLateRect);
    EXPECT_TRUE(EqualRect(&lateAndPending, &kLateRect));
  }
  EXPECT_TRUE(wintest::PumpUntil([] { return g_painted.size() >= 2; }, 500));
  if (g_style != PaintStyle::InvalidateWithoutBeginPaint && g_painted.size() >= 2) {
    EXPECT_TRUE(EqualRect(&g_painted[1], &kLateRect));
  }
  // And then the window is clean: no third paint.
  wintest::PumpUntil([] { return false; }, 50);
  EXPECT_EQ(g_painted.size(), 2u);
  RECT none;
  EXPECT_FALSE(GetUpdateRect(w, &none, FALSE));
  DestroyWindow(w);
}

INSTANTIATE_TEST_SUITE_P(WindowPaint, InvalidatedDuringPaint,
                         ::testing::Values(PaintCase{PaintStyle::InvalidateAfterEndPaint, false},
                                           PaintCase{PaintStyle::InvalidateAfterEndPaint, true},
                                           PaintCase{PaintStyle::InvalidateBetweenBeginAndEnd, false},
                                           PaintCase{PaintStyle::InvalidateBetweenBeginAndEnd, true},
                                           PaintCase{PaintStyle::InvalidateWithoutBeginPaint, false},
                                           PaintCase{PaintStyle::InvalidateWithoutBeginPaint, true}));

}  // namespace
