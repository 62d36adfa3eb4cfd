// A top-level window without a sizing frame keeps the size the program
// gives it: the window manager is told its smallest and largest sizes are
// that size, while SetWindowPos and MoveWindow still size it.
#include <gtest/gtest.h>

#include <utility>

#include "win_test_util.h"

namespace {

using Size = std::pair<int, int>;

Size Of(SIZE size) { return Size{size.cx, size.cy}; }

Size WindowSize(HWND window) {
  RECT r{};
  GetWindowRect(window, &r);
  return Size{r.right - r.left, r.bottom - r.top};
}

Size ClientSize(HWND window) {
  RECT r{};
  GetClientRect(window, &r);
  return Size{r.right, r.bottom};
}

TEST(WindowFrameSize, OnlyASizingFrameLetsTheWindowManagerSizeTheWindow) {
  wintest::RegisterTestClass("FrameSizeTest", DefWindowProcA);
  struct Case {
    const char* name;
    DWORD style;
    bool sizable;
  };
  for (const Case& c : {Case{"dialog frame", WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, false},
                        Case{"overlapped without sizing", WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU, false},
                        Case{"overlapped", WS_OVERLAPPEDWINDOW, true},
                        Case{"sizing popup", WS_POPUP | WS_CAPTION | WS_THICKFRAME, true}}) {
    SCOPED_TRACE(c.name);
    HWND window =
        CreateWindowExA(0, "FrameSizeTest", "", c.style, 20, 20, 300, 200, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    ShowWindow(window, SW_SHOW);
    SIZE smallest{}, largest{};
    ASSERT_TRUE(VrToolkitSizeLimits(window, &smallest, &largest));
    if (c.sizable) {
      EXPECT_NE(Of(smallest), Of(largest));
    } else {
      EXPECT_EQ(Of(smallest), ClientSize(window));
      EXPECT_EQ(Of(largest), ClientSize(window));
    }

    // The window manager drags the right edge.
    const Size before = WindowSize(window);
    VrDragWindowEdge(window, WMSZ_RIGHT, 80);
    EXPECT_EQ(WindowSize(window), (c.sizable ? Size{before.first + 80, before.second} : before));

    // The program sizes it either way, and the limits follow.
    SetWindowPos(window, nullptr, 0, 0, 360, 240, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    EXPECT_EQ(WindowSize(window), Size(360, 240));
    MoveWindow(window, 10, 30, 250, 180, TRUE);
    EXPECT_EQ(WindowSize(window), Size(250, 180));
    EXPECT_EQ(Of(VrToolkitWidgetSize(window)), ClientSize(window));
    ASSERT_TRUE(VrToolkitSizeLimits(window, &smallest, &largest));
    if (!c.sizable) {
      EXPECT_EQ(Of(largest), ClientSize(window));
    }
    VrDragWindowEdge(window, WMSZ_BOTTOM, -40);
    EXPECT_EQ(WindowSize(window), (c.sizable ? Size(250, 140) : Size(250, 180)));
    DestroyWindow(window);
  }
}

}  // namespace
