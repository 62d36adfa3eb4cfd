// The playback bar: its slider range and time text, its layout at a given
// width, its picture buttons, its seek while the thumb is dragged, and its
// quiet state updates.
#include "wizard/playback_bar.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>

#include "platform/win/common_controls.h"
#include "playback/preview_player.h"
#include "playback/preview_source.h"
#include "resources/VistrelleRizurez/resource_ids.h"
#include "shell/app/slideshow_app.h"
#include "support/gui_harness.h"

namespace {

constexpr int kBarWidth = 600;

// Counts the messages a control gets that change its state.
std::map<HWND, std::map<UINT, int>> g_counts;
std::map<HWND, WNDPROC> g_procs;
LRESULT CALLBACK CountingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == BM_SETCHECK || message == WM_ENABLE || message == WM_SETTEXT) ++g_counts[window][message];
  return CallWindowProcA(g_procs[window], window, message, wParam, lParam);
}

class PlaybackBarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_host = CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, kBarWidth, 80, nullptr, nullptr, nullptr,
                             nullptr);
    m_parent.Attach(m_host);
  }
  void TearDown() override {
    m_bar.DetachPlayer();
    if (m_bar.m_hWnd) m_bar.DestroyWindow();
    m_parent.Detach();
    DestroyWindow(m_host);
  }
  void MakeBar(UINT options) {
    ASSERT_TRUE(m_bar.Create(&m_parent, options));
    RECT r{};
    GetWindowRect(m_bar.m_hWnd, &r);
    m_bar.Place(RECT{0, 0, kBarWidth, r.bottom - r.top + 10});
  }
  RECT Item(int id) const { return gui::ChildRect(GetDlgItem(m_bar.m_hWnd, id)); }

  CSlideshowApp m_app;
  HWND m_host = nullptr;
  CWnd m_parent;
  CPlaybackBar m_bar;
};

TEST_F(PlaybackBarTest, ShowsAnHourLongShowInTenthsOfASecond) {
  MakeBar(0);
  const ClTime length(static_cast<int64_t>(3725.9 * ClTime::kTicksPerSecond));
  m_bar.OnLength(length);
  m_bar.OnPosition(length);
  HWND slider = GetDlgItem(m_bar.m_hWnd, IDC_BAR_POSITION);
  EXPECT_EQ(SendMessageA(slider, TBM_GETRANGEMIN, 0, 0), 0);
  EXPECT_EQ(SendMessageA(slider, TBM_GETRANGEMAX, 0, 0), 37259);
  char text[32] = "";
  GetDlgItemTextA(m_bar.m_hWnd, IDC_BAR_TIME, text, sizeof text);
  EXPECT_STREQ(text, " 1:02:05");
}

TEST_F(PlaybackBarTest, TheSliderTakesTheWidthTheButtonsLeave) {
  // The template's spacing of the transport buttons.
  const int ids[] = {IDC_BAR_TO_START, IDC_BAR_PREVIOUS, IDC_BAR_PLAY, IDC_BAR_NEXT, IDC_BAR_TO_END, IDC_BAR_LOOP};
  MakeBar(0);
  RECT client{};
  GetClientRect(m_bar.m_hWnd, &client);
  ASSERT_EQ(client.right, kBarWidth);
  const RECT first = Item(ids[0]);
  int previous = first.left;
  std::vector<int> gaps;
  for (int id : ids) {
    gaps.push_back(Item(id).left - previous);
    previous = Item(id).left;
  }
  const RECT slider = Item(IDC_BAR_POSITION), time = Item(IDC_BAR_TIME), close = Item(ID_CLOSE_PREVIEW);
  // Left to right: slider, time, buttons, close; close at the right edge.
  EXPECT_LT(slider.right, time.left);
  EXPECT_LE(time.right, first.left);
  EXPECT_LT(Item(IDC_BAR_LOOP).right, close.left);
  EXPECT_GT(slider.right - slider.left, 200);
  EXPECT_EQ(kBarWidth - close.right, slider.left);  // the same margin at both ends
  // The row is centred: as much room above the buttons as below.
  EXPECT_LE(std::abs((first.top - client.top) - (client.bottom - first.bottom)), 1);
  // The buttons keep their spacing at any width.
  m_bar.Place(RECT{0, 0, kBarWidth + 200, client.bottom});
  previous = Item(ids[0]).left;
  for (size_t i = 0; i < std::size(ids); ++i) {
    EXPECT_EQ(Item(ids[i]).left - previous, gaps[i]) << ids[i];
    previous = Item(ids[i]).left;
  }
  EXPECT_EQ(Item(IDC_BAR_POSITION).right - slider.right, 200);
}

TEST_F(PlaybackBarTest, TransportButtonsShowTheirPicturesAlone) {
  constexpr int kPicture = 16;
  // In the full preview the bar has Close; in a page it has none.
  for (UINT options : {0u, static_cast<UINT>(CPlaybackBar::kNoCloseButton)}) {
    MakeBar(options);
    SetFocus(nullptr);
    const std::string name = "playback_bar_options_" + std::to_string(options);
    gui::WindowShot shot(m_bar.m_hWnd, name.c_str());
    for (int id : {IDC_BAR_TO_START, IDC_BAR_PREVIOUS, IDC_BAR_PLAY, IDC_BAR_NEXT, IDC_BAR_TO_END, IDC_BAR_LOOP}) {
      HWND button = GetDlgItem(m_bar.m_hWnd, id);
      RECT client{};
      GetClientRect(button, &client);
      // The picture alone, in the middle: no caption beside it.
      const RECT ink = gui::DarkPixelBox(shot, button);
      EXPECT_GT(ink.right, ink.left) << id << " shows no picture";
      EXPECT_LE(ink.right - ink.left, kPicture) << id;
      EXPECT_NEAR(ink.left + ink.right, client.right, 2) << id;
    }
    if (!(options & CPlaybackBar::kNoCloseButton)) {
      // Close is no picture button: its caption stands beside its picture.
      const RECT ink = gui::DarkPixelBox(shot, GetDlgItem(m_bar.m_hWnd, ID_CLOSE_PREVIEW));
      EXPECT_GT(ink.right - ink.left, kPicture + 10);
    }
    m_bar.DestroyWindow();
  }
}

TEST_F(PlaybackBarTest, InAPageItHasNoCloseButton) {
  MakeBar(CPlaybackBar::kNoCloseButton);
  EXPECT_FALSE(IsWindowVisible(GetDlgItem(m_bar.m_hWnd, ID_CLOSE_PREVIEW)));
  EXPECT_TRUE(IsWindowVisible(GetDlgItem(m_bar.m_hWnd, IDC_BAR_LOOP)));
}

TEST_F(PlaybackBarTest, DraggingTheThumbSeeksAndStatesAreSetOnlyWhenTheyChange) {
  const std::string photo = std::string(VR_TEST_DATA_DIR) + "/photo_board_160x106.jpg";
  m_app.InsertScene(photo.c_str(), ClTime(20.0), 0, nullptr);
  CPreviewPlayer player(&m_app);
  player.SetHostWindow(m_host);
  MakeBar(0);
  ASSERT_EQ(player.AttachView(&m_bar), 1);
  HWND slider = GetDlgItem(m_bar.m_hWnd, IDC_BAR_POSITION);
  SendMessageA(slider, TBM_SETPOS, TRUE, 100);
  SendMessageA(m_bar.m_hWnd, WM_HSCROLL, MAKEWPARAM(TB_THUMBTRACK, 100), reinterpret_cast<LPARAM>(slider));
  ClTime position;
  player.GetSourceAt(PREVIEW_SOURCE_PROJECT)->GetPosition(position);
  EXPECT_EQ(position.GetTicks(), 270000000);

  // Idle updates: the first sets what differs, the next ones touch nothing.
  HWND play = GetDlgItem(m_bar.m_hWnd, IDC_BAR_PLAY), time = GetDlgItem(m_bar.m_hWnd, IDC_BAR_TIME);
  SendMessageA(play, BM_SETCHECK, BST_CHECKED, 0);
  for (HWND control : {play, slider, time}) {
    g_procs[control] =
        reinterpret_cast<WNDPROC>(SetWindowLongPtrA(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CountingProc)));
  }
  m_bar.SendMessage(WM_IDLEUPDATECMDUI, 1, 0);
  EXPECT_EQ(SendMessageA(play, BM_GETCHECK, 0, 0), BST_UNCHECKED);  // not playing
  EXPECT_TRUE(IsWindowEnabled(slider));
  g_counts.clear();
  m_bar.SendMessage(WM_IDLEUPDATECMDUI, 1, 0);
  m_bar.SendMessage(WM_IDLEUPDATECMDUI, 1, 0);
  EXPECT_EQ(g_counts[play][BM_SETCHECK], 0);
  EXPECT_EQ(g_counts[slider][WM_ENABLE], 0);
  // The time text changes once a second: two positions in one set it once.
  m_bar.OnPosition(ClTime(2.0));
  m_bar.OnPosition(ClTime(2.5));
  EXPECT_EQ(g_counts[time][WM_SETTEXT], 1);
  for (auto& [control, proc] : g_procs) SetWindowLongPtrA(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(proc));
  g_procs.clear();
  player.DetachView();
  // Detached, the idle update does nothing and the slider seeks nothing.
  SendMessageA(m_bar.m_hWnd, WM_HSCROLL, MAKEWPARAM(TB_THUMBTRACK, 10), reinterpret_cast<LPARAM>(slider));
  player.GetSourceAt(PREVIEW_SOURCE_PROJECT)->GetPosition(position);
  EXPECT_EQ(position.GetTicks(), 270000000);
}

}  // namespace
