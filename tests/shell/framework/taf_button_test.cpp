/*
 * Sends mouse messages straight to a CTAFButton and checks what its parent, a CommandHost,
 * receives. One test follows press, drag and release through the pressed state, the mouse capture
 * and the host's command list. The other compares pixels to see that disabling greys the icon, and
 * then checks that a click sends nothing. Each test gets a new button and an empty command list
 * from the fixture.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/win/test_support.h"
#include "resources/VistrelleRizurez/resource_ids.h"
#include "shell/framework/taf_button.h"
#include "tests/shell/framework/command_host.h"

namespace {

constexpr UINT kButtonId = 3048;
constexpr int kButtonSize = 24;

// UpdateWindow paints any invalid area first, so the pixel shows the latest state, such as the one
// after EnableWindow. Coordinates are relative to the client area.
COLORREF PixelOf(HWND window, int x, int y) {
  UpdateWindow(window);
  HDC dc = GetDC(window);
  const COLORREF color = GetPixel(dc, x, y);
  ReleaseDC(window, dc);
  return color;
}

struct ButtonFixture : ::testing::Test {
  // Declared before the button, so the parent object outlives its child.
  CommandHost host;
  CTAFButton button;
  void SetUp() override {
    ASSERT_TRUE(button.Create("x", WS_VISIBLE, RECT{10, 10, 10 + kButtonSize, 10 + kButtonSize}, &host, kButtonId));
  }
};

TEST_F(ButtonFixture, ReleasedInsideItSendsItsCommandOutsideNothing) {
  button.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, PointParam(5, 5));
  EXPECT_TRUE(button.IsPressed());
  EXPECT_EQ(GetCapture(), button.m_hWnd);
  // The button covers 0 to 23 in its own coordinates, so 50 here and -3 further down are outside.
  // Coming back to (6, 6) restores the pressed look because the mouse button was never released.
  button.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, PointParam(50, 5));  // pressed look goes while outside
  EXPECT_FALSE(button.IsPressed());
  button.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, PointParam(6, 6));
  EXPECT_TRUE(button.IsPressed());
  button.SendMessage(WM_LBUTTONUP, 0, PointParam(6, 6));
  ASSERT_EQ(host.commands.size(), 1u);
  EXPECT_EQ(host.commands[0].id, kButtonId);
  EXPECT_EQ(host.commands[0].code, BN_CLICKED);
  EXPECT_EQ(host.commands[0].from, button.m_hWnd);
  EXPECT_EQ(GetCapture(), nullptr);

  button.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, PointParam(5, 5));
  button.SendMessage(WM_LBUTTONUP, 0, PointParam(-3, 5));
  EXPECT_EQ(host.commands.size(), 1u);
  // A release without a press is not a click either.
  button.SendMessage(WM_LBUTTONUP, 0, PointParam(5, 5));
  EXPECT_EQ(host.commands.size(), 1u);
}

TEST_F(ButtonFixture, DisabledItsIconIsGreyedAndItTakesNoClicks) {
  HICON icon = LoadIconA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDI_STRIP_SCROLL_RIGHT));
  ASSERT_NE(icon, nullptr);
  button.SetIcon(icon);
  // The 16-pixel icon sits in the middle; its triangle is black at (6, 7) of its own.
  const int x = (kButtonSize - 16) / 2 + 6, y = (kButtonSize - 16) / 2 + 7;
  // (24 - 16) / 2 = 4, so the icon's (6, 7) is pixel (10, 11) of the button.
  EXPECT_EQ(PixelOf(button.m_hWnd, x, y), RGB(0, 0, 0));
  button.EnableWindow(FALSE);
  const std::string path = ::testing::TempDir() + "disabled_button.png";
  ASSERT_TRUE(VrSaveWindowPng(button.m_hWnd, path.c_str()));
  const COLORREF greyed = PixelOf(button.m_hWnd, x, y);
  EXPECT_NE(greyed, RGB(0, 0, 0));
  EXPECT_NE(greyed, GetSysColor(COLOR_BTNFACE));  // still drawn, in the disabled colours
  button.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, PointParam(5, 5));
  button.SendMessage(WM_LBUTTONUP, 0, PointParam(5, 5));
  EXPECT_TRUE(host.commands.empty());
  DestroyIcon(icon);
}

}  // namespace
