// What a window is told while it is painted, created, shown, moved and
// sized: paints lost or repeated, and the order of the position messages.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "win_test_util.h"

namespace {

// Two window procedures write down what they are sent, and the tests compare that record with the
// expected one. A window procedure is a plain function that captures nothing, so settings and
// records travel through globals. The paint test sets g_style and clears g_painted before it
// creates its window, then lets the first WM_PAINT invalidate a small area and looks for exactly
// one more paint. The placing tests run each step inside Placing(), which empties g_placing first,
// so a list holds the messages of that step alone.
constexpr int kClientSize = 100;
// Lies wholly inside the 100 by 100 client area, so clipping cannot change it, and differs from
// the full area, so the second paint can be told from the first.
const RECT kLateRect{10, 10, 20, 20};

// How the procedure under test paints.
enum class PaintStyle { InvalidateAfterEndPaint, InvalidateBetweenBeginAndEnd, InvalidateWithoutBeginPaint };

PaintStyle g_style = PaintStyle::InvalidateAfterEndPaint;
std::vector<RECT> g_painted;  // rcPaint of each WM_PAINT (empty rect without BeginPaint)

LRESULT CALLBACK RepaintingProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m != WM_PAINT) return DefWindowProcA(w, m, wp, lp);
  // Read before the push below. Only the first paint invalidates; if each one did, every paint
  // would ask for another and the count would never settle.
  const bool first = g_painted.empty();
  if (g_style == PaintStyle::InvalidateWithoutBeginPaint) {
    g_painted.push_back(RECT{});
    if (first) InvalidateRect(w, &kLateRect, FALSE);
    return 0;
  }
  PAINTSTRUCT ps;
  BeginPaint(w, &ps);
  g_painted.push_back(ps.rcPaint);
  // BeginPaint has already emptied the update region, so this area is new and has to survive
  // EndPaint.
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

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// PaintCase.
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
  // UpdateWindow sends WM_PAINT straight to the procedure, so one paint is recorded before any
  // message is pumped, and the late area must still be pending.
  if (GetParam().throughUpdateWindow) {
    UpdateWindow(w);
    ASSERT_EQ(g_painted.size(), 1u);
    RECT pending;
    EXPECT_TRUE(GetUpdateRect(w, &pending, FALSE));
    RECT lateAndPending;
    // The intersection equals kLateRect only if the pending area covers it: {0,0,100,100} gives
    // {10,10,20,20} and passes, while {15,10,20,20} gives itself back and fails.
    IntersectRect(&lateAndPending, &pending, &kLateRect);
    EXPECT_TRUE(EqualRect(&lateAndPending, &kLateRect));
  }
  EXPECT_TRUE(wintest::PumpUntil([] { return g_painted.size() >= 2; }));
  // The style without BeginPaint records empty rectangles, so there only the count can be checked.
  // The size is tested again because a failed EXPECT does not stop the test before g_painted[1] is
  // read.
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

// The messages that place a window, in the order they come.
std::vector<UINT> g_placing;
// One test leaves this true, so SetUp puts it back before each test.
bool g_noFrame = false;
const POINT kMinTrack{150, 120};
const POINT kMaxTrack{400, 300};

LRESULT CALLBACK PlacingProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  switch (m) {
    case WM_GETMINMAXINFO: {
      auto* limits = reinterpret_cast<MINMAXINFO*>(lp);
      EXPECT_GT(limits->ptMaxTrackSize.x, 0);  // the defaults are filled in
      limits->ptMinTrackSize = kMinTrack;
      limits->ptMaxTrackSize = kMaxTrack;
      g_placing.push_back(m);
      return 0;
    }
    case WM_NCCALCSIZE:
      g_placing.push_back(m);
      if (g_noFrame) return 0;  // the whole window is client area
      break;
    case WM_NCCREATE:
    case WM_CREATE:
    case WM_SHOWWINDOW:
    case WM_WINDOWPOSCHANGING:
    case WM_WINDOWPOSCHANGED:
    case WM_ACTIVATE:
    case WM_SIZE:
    case WM_MOVE:
      g_placing.push_back(m);
      break;
    default:
      break;
  }
  // The recorded messages still need their default handling: WM_NCCREATE must return TRUE or
  // creation fails, and the default for WM_WINDOWPOSCHANGED is what sends WM_SIZE and WM_MOVE.
  return DefWindowProcA(w, m, wp, lp);
}

// Catches only what arrives while the action runs, as nothing is pumped here. The result is a
// copy, which the next call's clear leaves alone.
std::vector<UINT> Placing(const std::function<void()>& action) {
  g_placing.clear();
  action();
  return g_placing;
}

SIZE WindowSize(HWND w) {
  RECT r;
  GetWindowRect(w, &r);
  return SIZE{r.right - r.left, r.bottom - r.top};
}

class PlacingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    wintest::RegisterTestClass("VrPlacing", PlacingProc);
    g_noFrame = false;
  }
};

TEST_F(PlacingTest, CreationShowingMovingAndSizingSendTheirMessagesInOrderWithinTheTrackingLimits) {
  HWND w = nullptr;
  EXPECT_EQ(Placing([&] {
              w = CreateWindowExA(0, "VrPlacing", "", WS_OVERLAPPEDWINDOW, 5, 5, 50, 50, nullptr, nullptr, nullptr,
                                  nullptr);
            }),
            (std::vector<UINT>{WM_GETMINMAXINFO, WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE, WM_MOVE}));
  ASSERT_NE(w, nullptr);
  // The 50 by 50 asked for was raised to the minimum, 150 by 120.
  EXPECT_EQ(WindowSize(w).cx, kMinTrack.x);
  EXPECT_EQ(WindowSize(w).cy, kMinTrack.y);

  EXPECT_EQ(Placing([&] { ShowWindow(w, SW_SHOW); }),
            (std::vector<UINT>{WM_SHOWWINDOW, WM_WINDOWPOSCHANGING, WM_ACTIVATE, WM_WINDOWPOSCHANGED}));
  // 1000 by 1000 is cut to 400 by 300. The size really changes, so WM_NCCALCSIZE and WM_SIZE both
  // come.
  EXPECT_EQ(Placing([&] { SetWindowPos(w, nullptr, 20, 30, 1000, 1000, SWP_NOZORDER | SWP_NOACTIVATE); }),
            (std::vector<UINT>{WM_WINDOWPOSCHANGING, WM_GETMINMAXINFO, WM_NCCALCSIZE, WM_WINDOWPOSCHANGED, WM_SIZE,
                               WM_MOVE}));
  EXPECT_EQ(WindowSize(w).cx, kMaxTrack.x);
  EXPECT_EQ(WindowSize(w).cy, kMaxTrack.y);
  // The size asked for is the one the window already has, so WM_NCCALCSIZE and WM_SIZE drop out,
  // though the limits are still asked for.
  EXPECT_EQ(Placing([&] { MoveWindow(w, 40, 50, kMaxTrack.x, kMaxTrack.y, TRUE); }),
            (std::vector<UINT>{WM_WINDOWPOSCHANGING, WM_GETMINMAXINFO, WM_WINDOWPOSCHANGED, WM_MOVE}));
  SetWindowPos(w, nullptr, 0, 0, 1, 1, SWP_NOZORDER | SWP_NOMOVE);
  EXPECT_EQ(WindowSize(w).cx, kMinTrack.x);
  EXPECT_EQ(WindowSize(w).cy, kMinTrack.y);
  EXPECT_EQ(Placing([&] { ShowWindow(w, SW_HIDE); }),
            (std::vector<UINT>{WM_SHOWWINDOW, WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED}));
  DestroyWindow(w);
}

TEST_F(PlacingTest, PopupWithoutSizingFrameHasNoTrackingLimits) {
  HWND w = nullptr;
  EXPECT_EQ(Placing([&] {
              w = CreateWindowExA(0, "VrPlacing", "", WS_POPUP, 0, 0, 20, 10, nullptr, nullptr, nullptr, nullptr);
            }),
            (std::vector<UINT>{WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE, WM_MOVE}));
  // Neither 2000 nor 5 is within the limits PlacingProc would give (150 to 400 wide, 120 to 300
  // high), so keeping both shows they were not applied.
  SetWindowPos(w, nullptr, 0, 0, 2000, 5, SWP_NOZORDER | SWP_NOMOVE | SWP_NOACTIVATE);
  EXPECT_EQ(WindowSize(w).cx, 2000);
  EXPECT_EQ(WindowSize(w).cy, 5);
  DestroyWindow(w);
}

TEST_F(PlacingTest, ClientAreaIsWhereNcCalcSizePutsIt) {
  g_noFrame = true;
  HWND w = CreateWindowExA(0, "VrPlacing", "", WS_OVERLAPPEDWINDOW, 0, 0, 200, 150, nullptr, nullptr, nullptr, nullptr);
  RECT client;
  GetClientRect(w, &client);
  EXPECT_EQ(client.right, 200);
  EXPECT_EQ(client.bottom, 150);
  // The client area has to be worked out anew on a resize, not only at creation.
  SetWindowPos(w, nullptr, 0, 0, 250, 180, SWP_NOZORDER | SWP_NOMOVE | SWP_NOACTIVATE);
  GetClientRect(w, &client);
  EXPECT_EQ(client.right, 250);
  EXPECT_EQ(client.bottom, 180);
  DestroyWindow(w);
}

}  // namespace
