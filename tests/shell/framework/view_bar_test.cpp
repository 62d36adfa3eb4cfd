#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>

#include "platform/win/test_support.h"
#include "resources/VistrelleRizurez/resource_ids.h"
#include "shell/framework/taf_view_bar.h"
#include "tests/shell/framework/command_host.h"

namespace {

constexpr UINT kBarId = 77;
// 1000 pixels for a range of 0-1000: one value per pixel.
constexpr int kBarWidth = 1000;
constexpr int kBarHeight = 16;

struct ViewBarFixture : ::testing::Test {
  CommandHost host{kBarWidth, 40};
  CTAFViewBar bar;
  void SetUp() override {
    ASSERT_TRUE(bar.Create(WS_VISIBLE, RECT{0, 0, kBarWidth, kBarHeight}, &host, kBarId));
    bar.SetRange(0, 1000);
    bar.SetMinLength(50);
    bar.SetVisible(200, 200);
  }
  std::string Window() const {
    return std::to_string(bar.GetPosition()) + "-" + std::to_string(bar.GetPosition() + bar.GetLength());
  }
  void Command(UINT id) { bar.SendMessage(WM_COMMAND, id, 0); }
};

TEST_F(ViewBarFixture, ZoomCommandsFollowTheCursorTheMinimumAndTheRange) {
  bar.SetCursorPos(300);
  Command(ID_VIEWBAR_ZOOMIN);
  EXPECT_EQ(Window(), "250-350");
  bar.SetVisible(200, 50);
  Command(ID_VIEWBAR_ZOOMIN);  // already at the minimum length
  EXPECT_EQ(Window(), "200-250");
  bar.SetVisible(200, 200);
  Command(ID_VIEWBAR_ZOOMOUT);
  EXPECT_EQ(Window(), "100-500");
  Command(ID_VIEWBAR_ZOOMOUT);  // 800 around 300 runs off the start: kept inside
  EXPECT_EQ(Window(), "0-800");
  Command(ID_VIEWBAR_ZOOMOUT);
  EXPECT_EQ(Window(), "0-1000");
  host.commands.clear();
  Command(ID_VIEWBAR_ZOOMOUT);  // the whole range already: nothing changes, nothing is sent
  EXPECT_TRUE(host.commands.empty());
  bar.SetVisible(600, 100);
  bar.SetCursorPos(100);  // outside the window: zoom around its centre
  Command(ID_VIEWBAR_ZOOMIN);
  EXPECT_EQ(Window(), "625-675");
  Command(ID_VIEWBAR_CENTER);
  EXPECT_EQ(Window(), "75-125");
  Command(ID_VIEWBAR_AUTOFIT);
  EXPECT_EQ(Window(), "0-1000");
}

TEST_F(ViewBarFixture, EveryChangeTellsTheParent) {
  bar.SetCursorPos(300);
  Command(ID_VIEWBAR_ZOOMIN);
  ASSERT_EQ(host.commands.size(), 1u);
  EXPECT_EQ(host.commands[0].id, kBarId);
  EXPECT_EQ(host.commands[0].code, VBN_CHANGED);
  EXPECT_EQ(host.commands[0].from, bar.m_hWnd);
}

TEST_F(ViewBarFixture, TheWindowStaysInsideTheRangeAndAboveTheMinimum) {
  bar.SetVisible(-300, 10);
  EXPECT_EQ(Window(), "0-50");
  bar.SetVisible(990, 100);
  EXPECT_EQ(Window(), "900-1000");
  bar.SetVisible(0, 5000);
  EXPECT_EQ(Window(), "0-1000");
}

TEST_F(ViewBarFixture, DoubleClickTogglesBetweenTheWholeRangeAndThePreviousWindow) {
  bar.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, PointParam(300, 5));
  EXPECT_EQ(Window(), "0-1000");
  bar.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, PointParam(300, 5));
  EXPECT_EQ(Window(), "200-400");
}

TEST_F(ViewBarFixture, TheWheelMovesByAShareOfTheLength) {
  bar.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)), 0);
  EXPECT_EQ(Window(), "300-500");
  bar.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), 0);
  EXPECT_EQ(Window(), "200-400");
  EXPECT_EQ(host.commands.size(), 2u);
  // A long range: delta times length does not fit 32 bits.
  bar.SetRange(0, INT_MAX);
  bar.SetVisible(INT_MAX / 2, INT_MAX / 4);
  bar.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)), 0);
  EXPECT_EQ(bar.GetPosition(), INT_MAX / 2 + INT_MAX / 4 / 2);
}

TEST_F(ViewBarFixture, DraggingTheEndsAndTheBodyStopsAtTheLimits) {
  struct Drag {
    int from, to;
    const char* expected;
  };
  // Pixels equal values: the window 200-400 has its ends at 200 and 400.
  const Drag drags[] = {
      {300, 350, "250-450"},    // the body
      {251, 101, "100-450"},    // the start end, the finish stays
      {449, 2000, "100-1000"},  // the finish end, stopped by the range
      {101, 990, "950-1000"},   // the start end, stopped by the minimum length
      {975, -500, "0-50"},      // the body, stopped by the start
  };
  for (const Drag& drag : drags) {
    bar.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, PointParam(drag.from, 5));
    EXPECT_EQ(GetCapture(), bar.m_hWnd);
    bar.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, PointParam(drag.to, 5));
    bar.SendMessage(WM_LBUTTONUP, 0, PointParam(drag.to, 5));
    EXPECT_EQ(Window(), drag.expected) << drag.from << " to " << drag.to;
  }
  EXPECT_EQ(GetCapture(), nullptr);
  // A click beside the window centres it there.
  bar.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, PointParam(600, 5));
  bar.SendMessage(WM_LBUTTONUP, 0, PointParam(600, 5));
  EXPECT_EQ(Window(), "575-625");
}

TEST_F(ViewBarFixture, TheRightButtonOffersTheMenuForTheCursor) {
  std::vector<int> counts;
  VrSetPopupMenuHook([&](HMENU menu) {
    counts.push_back(GetMenuItemCount(menu));
    return static_cast<UINT>(ID_VIEWBAR_AUTOFIT);
  });
  bar.SendMessage(WM_RBUTTONUP, 0, PointParam(10, 5));
  bar.SetVisible(200, 200);
  bar.SetCursorPos(500);
  bar.SendMessage(WM_RBUTTONUP, 0, PointParam(10, 5));
  VrSetPopupMenuHook(nullptr);
  EXPECT_EQ(Window(), "0-1000");
  // The plain menu has the three zoom commands; with a cursor, the centring and a separator come first.
  EXPECT_EQ(counts, (std::vector<int>{3, 5}));
}

TEST(ViewBar, AnEmptyRangeDrawsTheWholeBarAndIgnoresZoom) {
  CommandHost host;
  CTAFViewBarVert bar;
  ASSERT_TRUE(bar.Create(WS_VISIBLE, RECT{0, 0, 16, 100}, &host, kBarId));
  bar.SetRange(500, 500);
  for (UINT id : {ID_VIEWBAR_ZOOMIN, ID_VIEWBAR_ZOOMOUT, ID_VIEWBAR_AUTOFIT}) bar.SendMessage(WM_COMMAND, id, 0);
  bar.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), 0);
  EXPECT_TRUE(host.commands.empty());
  EXPECT_EQ(bar.GetLength(), 0);
  // The window is the whole bar: the button face fills it from top to bottom.
  const std::string path = ::testing::TempDir() + "empty_view_bar.png";
  ASSERT_TRUE(VrSaveWindowPng(bar.m_hWnd, path.c_str()));
  HDC dc = GetDC(bar.m_hWnd);
  EXPECT_EQ(GetPixel(dc, 8, 50), GetSysColor(COLOR_BTNFACE));
  EXPECT_EQ(GetPixel(dc, 8, 97), GetSysColor(COLOR_BTNFACE));
  ReleaseDC(bar.m_hWnd, dc);
}

TEST_F(ViewBarFixture, TheEndsShowTheSizingCursors) {
  // The drawn cursors: 32 by 32.
  for (bool start : {true, false}) {
    ICONINFO info{};
    ASSERT_TRUE(GetIconInfo(bar.GetEndCursor(start), &info));
    BITMAP picture{};
    GetObjectA(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof picture, &picture);
    EXPECT_EQ(picture.bmWidth, 32);
    if (info.hbmColor) DeleteObject(info.hbmColor);
    if (info.hbmMask) DeleteObject(info.hbmMask);
  }
  // The window 200-400 lies at pixels 200-400 of the bar: its two ends take
  // the cursor over. (The toolkit may answer a new shape with a cursor
  // request of its own at once, so the bar's answer is what tells.)
  for (int x : {201, 398}) {
    POINT point{x, 5};
    ClientToScreen(bar.m_hWnd, &point);
    SetCursorPos(point.x, point.y);
    VrPumpMessages();
    EXPECT_TRUE(bar.SendMessage(WM_SETCURSOR, reinterpret_cast<WPARAM>(bar.m_hWnd), HTCLIENT)) << x;
  }
}

}  // namespace
