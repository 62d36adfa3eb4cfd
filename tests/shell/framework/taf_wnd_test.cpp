// The framework's custom-drawn window: drawing, routing to its owner, tips
// and fly-by text.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "platform/win/test_support.h"
#include "platform/win/win.h"
#include "shell/framework/taf_dialog.h"
#include "shell/framework/taf_wnd.h"
#include "tests/data/shell/resource_ids.h"
#include "ui/tui/tui_entry_points.h"
#include "ui/tui/tui_window_class.h"

namespace {

constexpr COLORREF kFill = RGB(10, 120, 230);
// Panel's message map has an entry for the first command only, so the second has to travel on to
// Host.
constexpr UINT kOwnCommand = 41001, kOwnersCommand = 41002;
// Also a string id, so a tip for the hot spot can be looked up by the same number.
constexpr int kHotSpotId = IDS_TIP_PLAIN;

// The owner: notes what reaches it and answers commands with 77.
class Host : public CTAFDialog {
 public:
  Host() : CTAFDialog(IDD_TAF_HOST) {}
  // Taken at the window procedure, ahead of the dialog's own handling. The 77 marks an answer as
  // the owner's when it comes back through the panel.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_COMMAND || message == WM_SETMESSAGESTRING || message == WM_POPMESSAGESTRING) {
      heard.push_back({message, wParam});
      return message == WM_COMMAND ? 77 : 0;
    }
    // lParam is tested before it is read as a header. The code field is unsigned while
    // TTN_NEEDTEXTA is negative, so the cast lets the two compare as signed numbers.
    if (message == WM_NOTIFY && lParam && static_cast<int>(reinterpret_cast<NMHDR*>(lParam)->code) == TTN_NEEDTEXTA) {
      auto* info = reinterpret_cast<NMTTDISPINFOA*>(lParam);
      // The text is read after this returns, so it points at a literal, which stays valid.
      info->lpszText = const_cast<char*>("from the owner");
      return 0;
    }
    return CTAFDialog::WindowProc(message, wParam, lParam);
  }
  std::vector<std::pair<UINT, WPARAM>> heard;
};

// Fills itself; the left half of its client area is one hot spot.
class Panel : public CTAFWnd {
 public:
  // Ignores the rectangle it is given and fills the whole client area, so a test may look at any
  // pixel the button does not cover.
  void Draw(CDC* dc, const RECT*) override {
    RECT client;
    GetClientRect(m_hWnd, &client);
    dc->FillSolidRect(client, kFill);
  }
  // Gives -1 outside the hot spot. The panel is 100 pixels wide, so the spot covers x from 0 to
  // 49; PtInRect leaves out the right edge. The rectangle is optional and written only on a hit.
  int HitTestFlyby(POINT point, RECT* rect) const override {
    RECT client;
    GetClientRect(m_hWnd, &client);
    client.right /= 2;
    if (!PtInRect(&client, point)) return -1;
    if (rect) *rect = client;
    return hotSpot;
  }
  CWnd* GetFlybyFrame() const override { return frame; }
  void OnOwn() { ++ownCommands; }

  int hotSpot = kHotSpotId;
  // Null stands for no frame, the state each test starts in.
  CWnd* frame = nullptr;
  int ownCommands = 0;
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(Panel, CTAFWnd)
ON_COMMAND(kOwnCommand, Panel::OnOwn)
END_MESSAGE_MAP()

class FrameworkWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(TUIInitControls(0));
    ASSERT_TRUE(m_host.Create(IDD_TAF_HOST));
    ShowWindow(m_host.m_hWnd, SW_SHOW);
    ASSERT_TRUE(m_panel.CreateEx(0, RegisterTUIWndClass(0, nullptr, nullptr, nullptr), "", WS_CHILD | WS_VISIBLE,
                                 RECT{10, 10, 110, 60}, &m_host, 500));
    // Covers x 70 to 89 and y 10 to 29 of the panel, which is clear of the hot spot in the left
    // half.
    m_button = CreateWindowExA(0, "Button", "b", WS_CHILD | WS_VISIBLE, 70, 10, 20, 20, m_panel.m_hWnd,
                               reinterpret_cast<HMENU>(static_cast<UINT_PTR>(IDC_TIP_SAVE)), nullptr, nullptr);
  }
  void TearDown() override {
    // The child goes before its parent; destroying the host first would take the panel's window
    // with it.
    m_panel.DestroyWindow();
    m_host.DestroyWindow();
  }

  Host m_host;
  Panel m_panel;
  HWND m_button = nullptr;
};

}  // namespace

TEST_F(FrameworkWindow, PaintsAndPrintsThroughDraw) {
  VrPumpMessages();
  UpdateWindow(m_panel.m_hWnd);
  HDC screen = GetDC(m_panel.m_hWnd);
  EXPECT_EQ(GetPixel(screen, 5, 40), kFill);
  ReleaseDC(m_panel.m_hWnd, screen);

  HDC memory = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateCompatibleBitmap(nullptr, 100, 50);
  HGDIOBJ old = SelectObject(memory, bitmap);
  // Prints into the caller's bitmap instead of the screen. The bitmap is 100 by 50 like the panel,
  // so (99, 49) is the last pixel and shows that the fill reached the far corner.
  EXPECT_EQ(m_panel.SendMessage(WM_PRINTCLIENT, reinterpret_cast<WPARAM>(memory), 0), 0);
  EXPECT_EQ(GetPixel(memory, 99, 49), kFill);
  // The bitmap must leave the device context before it is deleted, as GDI does not delete one that
  // is still selected.
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
}

TEST_F(FrameworkWindow, WhatItDoesNotHandleGoesToItsOwner) {
  EXPECT_NE(m_panel.SendMessage(WM_COMMAND, kOwnCommand), 77);
  EXPECT_EQ(m_panel.ownCommands, 1);
  EXPECT_EQ(m_panel.SendMessage(WM_COMMAND, kOwnersCommand), 77);
  // The whole list is compared: the host heard only the second command, so the first one stopped
  // at the panel.
  EXPECT_EQ(m_host.heard, (std::vector<std::pair<UINT, WPARAM>>{{WM_COMMAND, kOwnersCommand}}));

  // A tip of its own string first; one without a string is the owner's.
  NMTTDISPINFOA own{};
  own.hdr = NMHDR{nullptr, IDS_TIP_PLAIN, static_cast<UINT>(TTN_NEEDTEXTA)};
  m_panel.SendMessage(WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&own));
  EXPECT_STREQ(own.lpszText, "Save");
  NMTTDISPINFOA owners{};
  // The panel finds no string for 7198, so the request goes on to Host::WindowProc.
  owners.hdr = NMHDR{nullptr, 7198, static_cast<UINT>(TTN_NEEDTEXTA)};
  m_panel.SendMessage(WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&owners));
  EXPECT_STREQ(owners.lpszText, "from the owner");
}

TEST_F(FrameworkWindow, HitTestsFillTheToolAndNeverReportZero) {
  // `size` is passed in as cbSize, `hit` is the expected return value, and `filled` tells whether
  // the tool structure may be written.
  struct Case {
    POINT point;
    int hotSpot;
    UINT size;
    INT_PTR hit;
    bool filled;
  };
  // With cbSize one byte below the V1 size the hit is still returned but the structure stays
  // untouched, so nothing is written that a smaller one might not hold. The last point, (60, 40),
  // is right of the hot spot and below the button.
  const Case cases[] = {
      {{75, 15}, kHotSpotId, TTTOOLINFOA_V1_SIZE, IDC_TIP_SAVE, true},  // the child control
      {{10, 10}, kHotSpotId, TTTOOLINFOA_V1_SIZE, kHotSpotId, true},    // the fly-by hot spot
      {{10, 10}, kHotSpotId, TTTOOLINFOA_V1_SIZE - 1, kHotSpotId, false},
      {{10, 10}, 0, TTTOOLINFOA_V1_SIZE, -1, false},  // id 0 is none
      {{60, 40}, kHotSpotId, TTTOOLINFOA_V1_SIZE, -1, false},
  };
  for (const Case& c : cases) {
    m_panel.hotSpot = c.hotSpot;
    // Zeroed for each case, so an unfilled tool is recognised by its zero id and null pointers.
    TOOLINFOA tool{};
    tool.cbSize = c.size;
    EXPECT_EQ(m_panel.OnToolHitTest(c.point, &tool), c.hit) << c.point.x << "," << c.point.y;
    EXPECT_EQ(tool.uId, c.filled ? static_cast<UINT_PTR>(c.hit) : 0u);
    EXPECT_EQ(tool.hwnd, c.filled ? m_panel.m_hWnd : nullptr);
    EXPECT_EQ(tool.lpszText, c.filled ? LPSTR_TEXTCALLBACKA : nullptr);
  }
}

TEST_F(FrameworkWindow, FlybyTextGoesToTheFrameOnlyWhenThereIsOne) {
  EXPECT_FALSE(m_panel.ShowFlybyText(kHotSpotId));  // no frame: nothing shows
  m_panel.frame = &m_host;
  EXPECT_TRUE(m_panel.ShowFlybyText(kHotSpotId));
  EXPECT_TRUE(m_panel.IsFlybyTextShown());
  // -1 removes the text, and the result tells whether there was any to remove.
  EXPECT_TRUE(m_panel.ShowFlybyText(-1));
  EXPECT_FALSE(m_panel.ShowFlybyText(-1));  // already removed
  m_panel.SendMessage(WM_MENUSELECT, MAKEWPARAM(33010, 0));
  // With MF_POPUP the low word is a sub-menu's position, not a command id, so 5 must not be shown
  // as a string; the idle text comes back instead.
  m_panel.SendMessage(WM_MENUSELECT, MAKEWPARAM(5, MF_POPUP));
  // Four entries exactly: the call made without a frame and the second removal sent nothing.
  EXPECT_EQ(m_host.heard, (std::vector<std::pair<UINT, WPARAM>>{{WM_SETMESSAGESTRING, kHotSpotId},
                                                                {WM_POPMESSAGESTRING, kIdleMessageId},
                                                                {WM_SETMESSAGESTRING, 33010},
                                                                {WM_POPMESSAGESTRING, kIdleMessageId}}));
}
