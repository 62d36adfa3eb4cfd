// Fly-by help through the class library's message loop: the mouse resting
// over a hot spot of a framework window shows its text in the top-level
// frame's status line; in a dialog only the timers run.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <utility>
#include <vector>

#include "platform/win/test_support.h"
#include "platform/win/win.h"
#include "shell/framework/taf_dialog.h"
#include "shell/framework/taf_wnd.h"
#include "support/pump_until.h"
#include "tests/data/shell/resource_ids.h"
#include "ui/classlib/frame_wnd.h"
#include "ui/classlib/win_app.h"
#include "ui/tui/tui_entry_points.h"
#include "ui/tui/tui_window_class.h"

namespace {

constexpr int kHotSpotId = IDS_TIP_PLAIN;
constexpr UINT kMenuItem = 33010, kMenuPopup = 5;
constexpr UINT kPanelId = 500;
constexpr RECT kPanelRect{10, 10, 110, 60};
constexpr POINT kOverHotSpot{20, 20}, kAwayFromHotSpot{80, 40};
// A message the frame takes for itself before it is dispatched.
constexpr UINT kFrameKey = WM_APP + 9;
// Keeps the loop turning while the test waits; the flyby timers come sooner.
constexpr UINT_PTR kTickTimer = 77;
constexpr UINT kTickMs = 50;
constexpr auto kWaitLimit = vrtest::kPatience;
constexpr auto kQuietSpell = std::chrono::milliseconds(600);

using Heard = std::vector<std::pair<UINT, WPARAM>>;

// A host noting the status-line messages that reach it.
template <class Base>
class Recording : public Base {
 public:
  using Base::Base;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_SETMESSAGESTRING || message == WM_POPMESSAGESTRING) {
      heard.push_back({message, wParam});
      return 0;
    }
    return Base::WindowProc(message, wParam, lParam);
  }
  BOOL PreTranslateMessage(MSG* msg) override { return msg->message == kFrameKey; }
  Heard heard;
};

// The left half of its client area is one hot spot. It keeps the default
// frame lookup.
class Panel : public CTAFWnd {
 public:
  int HitTestFlyby(POINT point, RECT* rect) const override {
    RECT client;
    GetClientRect(m_hWnd, &client);
    client.right /= 2;
    if (!PtInRect(&client, point)) return -1;
    if (rect) *rect = client;
    return kHotSpotId;
  }
};

class Flyby : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(TUIInitControls(0)); }

  void MakePanel(CWnd* host) {
    ASSERT_TRUE(m_panel.CreateEx(0, RegisterTUIWndClass(0, nullptr, nullptr, nullptr), "", WS_CHILD | WS_VISIBLE,
                                 kPanelRect, host, kPanelId));
    host->ShowWindow(SW_SHOW);
    SetActiveWindow(host->m_hWnd);
    VrPumpMessages();
  }

  // The mouse moves to a point of the panel, as the queue delivers it.
  void MoveTo(POINT client) {
    POINT screen = client;
    ClientToScreen(m_panel.m_hWnd, &screen);
    SetCursorPos(screen.x, screen.y);
    m_panel.PostMessage(WM_MOUSEMOVE, 0, MAKELPARAM(client.x, client.y));
  }

  // Runs the application's loop until `done` or the time is up.
  void RunUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    SetTimer(m_panel.m_hWnd, kTickTimer, kTickMs, nullptr);
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done() && std::chrono::steady_clock::now() < end && m_app.PumpMessage()) {
    }
    KillTimer(m_panel.m_hWnd, kTickTimer);
  }

  CWinApp m_app{"FlybyTest"};
  Panel m_panel;
};

TEST_F(Flyby, RestingOverAHotSpotShowsItsTextInTheFrameAndLeavingPopsIt) {
  Recording<CFrameWnd> frame;
  ASSERT_TRUE(frame.Create("Main", WS_OVERLAPPEDWINDOW, RECT{0, 0, 300, 200}));
  MakePanel(&frame);

  MoveTo(kOverHotSpot);
  ASSERT_TRUE(m_app.PumpMessage());
  EXPECT_TRUE(frame.heard.empty());  // the move only starts the wait
  RunUntil([&] { return !frame.heard.empty(); }, kWaitLimit);
  EXPECT_EQ(frame.heard, (Heard{{WM_SETMESSAGESTRING, kHotSpotId}}));
  EXPECT_TRUE(m_panel.IsFlybyTextShown());

  MoveTo(kAwayFromHotSpot);
  RunUntil([&] { return frame.heard.size() > 1; }, kWaitLimit);
  EXPECT_FALSE(m_panel.IsFlybyTextShown());

  m_panel.SendMessage(WM_MENUSELECT, MAKEWPARAM(kMenuItem, 0));
  m_panel.SendMessage(WM_MENUSELECT, MAKEWPARAM(kMenuPopup, MF_POPUP));
  EXPECT_EQ(frame.heard, (Heard{{WM_SETMESSAGESTRING, kHotSpotId},
                                {WM_POPMESSAGESTRING, kIdleMessageId},
                                {WM_SETMESSAGESTRING, kMenuItem},
                                {WM_POPMESSAGESTRING, kIdleMessageId}}));
  m_panel.DestroyWindow();
  frame.DestroyWindow();
}

TEST_F(Flyby, InADialogOnlyTheTimersRun) {
  Recording<CTAFDialog> dialog(IDD_TAF_HOST);
  ASSERT_TRUE(dialog.Create(IDD_TAF_HOST));
  MakePanel(&dialog);

  MoveTo(kOverHotSpot);
  RunUntil([] { return false; }, kQuietSpell);
  m_panel.SendMessage(WM_MENUSELECT, MAKEWPARAM(kMenuItem, 0));
  EXPECT_TRUE(dialog.heard.empty());
  EXPECT_FALSE(m_panel.IsFlybyTextShown());
  m_panel.DestroyWindow();
  dialog.DestroyWindow();
}

TEST_F(Flyby, TheFrameIsOfferedTheWindowsMessagesOutsideContextHelpMode) {
  Recording<CFrameWnd> frame;
  ASSERT_TRUE(frame.Create("Main", WS_OVERLAPPEDWINDOW, RECT{0, 0, 300, 200}));
  MakePanel(&frame);
  struct Case {
    UINT message;
    BOOL helpMode;
    BOOL consumed;
  };
  const Case cases[] = {
      {kFrameKey, FALSE, TRUE},
      {kFrameKey, TRUE, FALSE},  // the help mode has the messages
      {WM_APP, FALSE, FALSE},
  };
  for (const Case& c : cases) {
    frame.SetContextHelpMode(c.helpMode);
    MSG msg{m_panel.m_hWnd, c.message, 0, 0, 0, POINT{}};
    EXPECT_EQ(m_panel.PreTranslateMessage(&msg), c.consumed) << c.message << " " << c.helpMode;
  }
  m_panel.DestroyWindow();
  frame.DestroyWindow();
}

}  // namespace
