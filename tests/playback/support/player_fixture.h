// What the player's tests share: a host window that hands the player its
// timers and still-picture messages, a message pump with a deadline, a
// player that counts its notifications, and pictures read back from what a
// window shows.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "imaging/bitmap.h"
#include "imaging/tpl/cycle_clock.h"
#include "platform/win/test_support.h"
#include "platform/win/win.h"
#include "platform/win/win_test_util.h"
#include "playback/player_view.h"
#include "playback/preview_player.h"
#include "show/support/show_fixture.h"

namespace testplayer {

// A processor of this speed plays at 25 frames a second with a 13-ms poll.
constexpr uint64_t kTwentyFiveFpsHz = 1733333334;

using wintest::PumpUntil;

// The player the host window forwards to.
inline CPreviewPlayer*& HostedPlayer() {
  static CPreviewPlayer* player = nullptr;
  return player;
}

inline LRESULT CALLBACK HostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  CPreviewPlayer* player = HostedPlayer();
  if (player && message == WM_TIMER) {
    player->OnTimer(static_cast<uint32_t>(wParam));
    return 0;
  }
  if (player && message == WM_PLAYER_FRAME_READY) {
    player->OnFrameReady();
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

// A top-level window standing in for the main window.
inline HWND MakeHostWindow(int width, int height) {
  static const bool registered = [] {
    WNDCLASSA wc{};
    wc.lpfnWndProc = HostProc;
    wc.lpszClassName = "VrPlayerHost";
    return RegisterClassA(&wc) != 0;
  }();
  (void)registered;
  return CreateWindowExA(0, "VrPlayerHost", "", WS_POPUP | WS_VISIBLE, 0, 0, width, height, nullptr, nullptr, nullptr,
                         nullptr);
}

// Counts the notifications a final Stop and Play give.
class CountingPlayer : public CPreviewPlayer {
 public:
  explicit CountingPlayer(ClProject* project) : CPreviewPlayer(project) {}
  int m_stopped = 0;
  int m_stateChanges = 0;
  int m_renderFailures = 0;

 protected:
  void OnStopped() override { ++m_stopped; }
  void OnStateChanged() override { ++m_stateChanges; }
  void OnRenderFailed() override { ++m_renderFailures; }
};

// Records what the player tells its view.
class RecordingView : public CPlayerView {
 public:
  void OnLength(ClTime length) override { m_events.push_back({'L', length}); }
  void OnPosition(ClTime position) override {
    m_events.push_back({'P', position});
    if (m_onPosition) m_onPosition(position);
  }
  struct Event {
    char kind;
    ClTime time;
  };
  std::vector<Event> m_events;
  std::function<void(ClTime)> m_onPosition;
};

// What the window shows, as B,G,R,A (the caller frees it).
inline ClBitmap ShownPicture(HWND window, const std::string& path) {
  ClBitmap picture;
  if (!VrSaveWindowPng(window, path.c_str())) return picture;
  if (!picture.LoadFile(path.c_str(), BITMAP_FILE_PNG, nullptr, ClRgb{0, 0, 0, 255})) picture = ClBitmap();
  return picture;
}

}  // namespace testplayer
