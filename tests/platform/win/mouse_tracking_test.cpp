// Pointer tracking (one WM_MOUSEHOVER after a rest, one WM_MOUSELEAVE when
// the pointer goes), children found by point, and user resizes that keep
// the edge that was not dragged.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "platform/win/win.h"
#include "win_test_util.h"

namespace {

struct Heard {
  HWND window;
  UINT message;
  POINT at;
};
std::vector<Heard> g_heard;
using Clock = std::chrono::steady_clock;
std::vector<Clock::time_point> g_movesHeard;  // when each pointer move reached a window
int g_minimumWidth = 0;

LRESULT CALLBACK Tracked(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_MOUSEHOVER:
    case WM_MOUSELEAVE:
      g_heard.push_back(
          {window, message, POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))}});
      return 0;
    case WM_MOUSEMOVE:
      g_movesHeard.push_back(Clock::now());
      return DefWindowProcA(window, message, wParam, lParam);
    case WM_GETMINMAXINFO:
      if (g_minimumWidth) reinterpret_cast<MINMAXINFO*>(lParam)->ptMinTrackSize.x = g_minimumWidth;
      return 0;
    default:
      return DefWindowProcA(window, message, wParam, lParam);
  }
}

int Count(HWND window, UINT message) {
  int n = 0;
  for (const Heard& h : g_heard) n += h.window == window && h.message == message;
  return n;
}

class MouseTracking : public ::testing::Test {
 protected:
  void SetUp() override {
    wintest::RegisterTestClass("MouseTrackingTest", Tracked);
    m_top = CreateWindowExA(0, "MouseTrackingTest", "", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr,
                            nullptr, nullptr);
    m_child = CreateWindowExA(0, "MouseTrackingTest", "", WS_CHILD | WS_VISIBLE, 50, 40, 200, 100, m_top, nullptr,
                              nullptr, nullptr);
    g_heard.clear();
  }
  void TearDown() override { DestroyWindow(m_top); }
  void Track(HWND window, DWORD flags, DWORD hoverMs = HOVER_DEFAULT) {
    TRACKMOUSEEVENT track{sizeof track, flags, window, hoverMs};
    ASSERT_TRUE(TrackMouseEvent(&track));
  }
  HWND m_top = nullptr, m_child = nullptr;
};

TEST_F(MouseTracking, HoverComesOnceAfterARestAndLeaveWhenThePointerGoes) {
  VrPostMouse(m_child, VrMouse::Move, 10, 10);
  VrPumpMessages();
  Track(m_child, TME_HOVER | TME_LEAVE);
  TRACKMOUSEEVENT query{sizeof query, TME_QUERY, m_child, 0};
  ASSERT_TRUE(TrackMouseEvent(&query));
  EXPECT_EQ(query.dwFlags, static_cast<DWORD>(TME_HOVER | TME_LEAVE));
  EXPECT_EQ(query.dwHoverTime, kDefaultHoverTimeMs);
  // Moving about keeps the hover back; a short pause is not a rest. Each
  // round measures the longest rest the layer can have seen: from the
  // tracking's start or a move's post to the next move's arrival or the
  // check. A round in which a stall of a loaded machine stretched one to the
  // hover time tells nothing (a hover is right then) and is run again; the
  // test fails when no round can be measured.
  constexpr int kRounds = 8;
  constexpr unsigned kPauseMs = 120;
  const POINT moves[] = {{30, 12}, {60, 14}, {30, 16}};
  bool measured = false;
  for (int round = 0; round < kRounds && !measured; ++round) {
    g_heard.clear();
    std::vector<Clock::time_point> starts{Clock::now()}, ends;
    Track(m_child, TME_HOVER | TME_LEAVE);
    for (POINT at : moves) {
      const size_t heard = g_movesHeard.size();
      starts.push_back(Clock::now());
      VrPostMouse(m_child, VrMouse::Move, at.x, at.y);
      ASSERT_TRUE(wintest::PumpUntil([&] { return g_movesHeard.size() > heard; })) << "a move never came";
      ends.push_back(g_movesHeard[heard]);
      VrPumpMessagesFor(kPauseMs);
    }
    ends.push_back(Clock::now());
    Clock::duration longest{};
    for (size_t i = 0; i < starts.size(); ++i) longest = std::max(longest, ends[i] - starts[i]);
    measured = longest < std::chrono::milliseconds(kDefaultHoverTimeMs);
    if (measured) {
      EXPECT_EQ(Count(m_child, WM_MOUSEHOVER), 0) << "a hover after short pauses only";
    }
  }
  ASSERT_TRUE(measured) << "every round stalled to the hover time: the pauses could not be measured";
  // A rest is answered with one hover, where the pointer rests (tracking is
  // asked again once the move is in, so that only the rest there counts).
  const size_t heard = g_movesHeard.size();
  VrPostMouse(m_child, VrMouse::Move, 61, 15);
  ASSERT_TRUE(wintest::PumpUntil([&] { return g_movesHeard.size() > heard; }));
  g_heard.clear();
  Track(m_child, TME_HOVER | TME_LEAVE);
  wintest::PumpUntil([&] { return Count(m_child, WM_MOUSEHOVER) > 0; });
  ASSERT_EQ(Count(m_child, WM_MOUSEHOVER), 1);
  EXPECT_EQ(g_heard.back().at.x, 61);
  EXPECT_EQ(g_heard.back().at.y, 15);
  // Once only, until asked again.
  VrPostPointerRest(m_child, 90, 20, 600);
  EXPECT_EQ(Count(m_child, WM_MOUSEHOVER), 1);
  EXPECT_EQ(Count(m_child, WM_MOUSELEAVE), 0);
  // Onto the parent: the child hears of the leave, once.
  VrPostMouse(m_top, VrMouse::Move, 5, 5);
  VrPostMouse(m_top, VrMouse::Move, 6, 6);
  wintest::PumpUntil([&] { return Count(m_child, WM_MOUSELEAVE) > 0; });
  EXPECT_EQ(Count(m_child, WM_MOUSELEAVE), 1);
  EXPECT_EQ(Count(m_top, WM_MOUSELEAVE), 0);
  // Out of the program's windows; asking for a leave while the pointer is
  // elsewhere is answered at once.
  Track(m_top, TME_LEAVE);
  VrPostPointerLeave(m_top);
  EXPECT_EQ(Count(m_top, WM_MOUSELEAVE), 1);
  Track(m_child, TME_LEAVE);
  VrPumpMessages();
  EXPECT_EQ(Count(m_child, WM_MOUSELEAVE), 2);
}

TEST_F(MouseTracking, CancelledHoverNeverComes) {
  VrPostMouse(m_child, VrMouse::Move, 10, 10);
  VrPumpMessages();
  Track(m_child, TME_HOVER, 50);
  Track(m_child, TME_HOVER | TME_CANCEL);
  VrPumpMessagesFor(150);
  EXPECT_EQ(Count(m_child, WM_MOUSEHOVER), 0);
}

TEST_F(MouseTracking, ChildWindowFromPointExSkipsWhatItIsAskedTo) {
  HWND hidden = CreateWindowExA(0, "MouseTrackingTest", "", WS_CHILD, 0, 0, 40, 40, m_top, nullptr, nullptr, nullptr);
  struct Case {
    POINT at;
    UINT flags;
    HWND expected;
  };
  const Case cases[] = {
      {{60, 50}, CWP_ALL, m_child},
      {{10, 10}, CWP_ALL, hidden},
      {{10, 10}, CWP_SKIPINVISIBLE, m_top},
      {{299, 199}, CWP_SKIPINVISIBLE, m_top},
      {{300, 10}, CWP_SKIPINVISIBLE, nullptr},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ChildWindowFromPointEx(m_top, c.at, c.flags), c.expected) << c.at.x << "," << c.at.y;
  EnableWindow(m_child, FALSE);
  EXPECT_EQ(ChildWindowFromPointEx(m_top, POINT{60, 50}, CWP_SKIPDISABLED), m_top);
}

TEST(UserResize, ALeftEdgeDraggedPastTheSmallestWidthKeepsTheRightEdge) {
  wintest::RegisterTestClass("MouseTrackingTest", Tracked);
  HWND frame = CreateWindowExA(0, "MouseTrackingTest", "", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 400, 300,
                               nullptr, nullptr, nullptr, nullptr);
  g_minimumWidth = 350;
  RECT before{};
  GetWindowRect(frame, &before);
  VrDragWindowEdge(frame, WMSZ_LEFT, 30);
  RECT r{};
  GetWindowRect(frame, &r);
  EXPECT_EQ(r.left, before.left + 30);
  EXPECT_EQ(r.right, before.right);
  VrDragWindowEdge(frame, WMSZ_LEFT, 100);
  GetWindowRect(frame, &r);
  EXPECT_EQ(r.right, before.right);
  EXPECT_EQ(r.right - r.left, 350);
  EXPECT_EQ(r.top, before.top);
  // The right edge dragged in stops at the smallest width where it was.
  VrDragWindowEdge(frame, WMSZ_RIGHT, -80);
  GetWindowRect(frame, &r);
  EXPECT_EQ(r.left, before.right - 350);
  EXPECT_EQ(r.right - r.left, 350);
  g_minimumWidth = 0;
  DestroyWindow(frame);
}

}  // namespace
