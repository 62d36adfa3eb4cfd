// The engine's pace from the processor speed, its clock across the wrap of
// the millisecond timer, and its end while a still picture is rendering.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/clock.h"
#include "playback/overlay_wnd.h"
#include "playback/player_engine.h"
#include "playback/preview_source.h"
#include "show/busy_level.h"
#include "support/player_fixture.h"
#include "support/pump_until.h"

namespace {

TEST(PlayerEngine, FrameRateAndPollPeriodFollowTheProcessor) {
  struct Row {
    uint64_t hz;
    double fps;
    int period;
  };
  const Row rows[] = {{500000000, 18.0, 20},  {800000000, 18.0, 20},
                      {1800000000, 25.5, 13}, {testplayer::kTwentyFiveFpsHz, 25.0, 13},
                      {2800000000, 33.0, 5},  {3600000000, 33.0, 5}};
  for (const Row& row : rows) {
    double fps = 0;
    int period = 0;
    ClPlayerEngine::ComputeRate(row.hz, &fps, &period);
    EXPECT_NEAR(fps, row.fps, 1e-6) << row.hz;
    EXPECT_EQ(period, row.period) << row.hz;
  }
}

// Renders on a latch: the test holds a render inside the source.
class LatchSource : public CPreviewSource {
 public:
  void GetLength(ClTime& out) override { out = ClTime(270000000); }
  void Seek(ClTime, int) override {}
  void GetPosition(ClTime& out) override { out = ClTime(); }
  int GetAspectIndex() override { return PREVIEW_ASPECT_16_9; }
  void Render(ClSceneRenderRequest* request) override {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_rendering = true;
    m_changed.notify_all();
    m_changed.wait(lock, [this] { return m_open; });
    FillBlack(request);
  }
  void WaitUntilRendering() {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait(lock, [this] { return m_rendering; });
  }
  void Open() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_open = true;
    m_changed.notify_all();
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_changed;
  bool m_rendering = false;
  bool m_open = false;
};

// An engine with a window of its own and no host.
class BareEngine : public ClPlayerEngine {
 public:
  explicit BareEngine(COverlayWnd* window) : ClPlayerEngine(0) {
    SetWindow(window);
    SetRenderSize(64, 36);
  }
  ~BareEngine() override { Shutdown(); }
  void OnRenderFailed() override {}
  void OnPositionChanged() override {}
  void OnStateChanged() override {}
  void OnStopped() override {}
  void OnPlayStarting() override {}
  void SetTimer(uint32_t, uint32_t) override {}
  void KillTimer(uint32_t) override {}
  void PostFrameReady() override { m_framesReady.fetch_add(1); }
  std::atomic<int> m_framesReady{0};
};

TEST(PlayerEngine, ClockRunsAcrossTheMillisecondWrap) {
  TPLCycleClock::SetFrequencyForTesting(testplayer::kTwentyFiveFpsHz);
  BareEngine engine(nullptr);
  VrSetMillisecondClockOffset(0);
  constexpr DWORD kBeforeWrap = 20;
  VrSetMillisecondClockOffset(0u - kBeforeWrap - timeGetTime());
  engine.SetStartTime(ClTime(27000000));
  std::this_thread::sleep_for(std::chrono::milliseconds(2 * kBeforeWrap));
  ClTime clock;
  engine.GetClock(clock);
  VrSetMillisecondClockOffset(0);
  // One second plus the 40 ms slept, or more on a busy machine (across a
  // broken wrap it would be days).
  constexpr int64_t kTicksPerMillisecond = 27000;
  EXPECT_GE(clock.GetTicks(), 27000000 + 40 * kTicksPerMillisecond);
  EXPECT_LT(clock.GetTicks(), 27000000 + vrtest::kPatience.count() * kTicksPerMillisecond);
}

// The still-picture thread is woken directly at the end: a redraw request
// would be skipped while the program is busy.
TEST(PlayerEngine, EndsWhileAStillRendersWhenBusy) {
  TPLCycleClock::SetFrequencyForTesting(testplayer::kTwentyFiveFpsHz);
  HWND host = testplayer::MakeHostWindow(64, 36);
  COverlayWnd window;
  const RECT rect{0, 0, 64, 36};
  ASSERT_TRUE(window.Create(host, COverlayWnd::GetWindowClass(), nullptr, WS_CHILD, &rect, 0));
  window.Setup(64, 36, TPL_FORMAT_BGRA, OVERLAY_NO_HOOK);
  LatchSource source;
  auto* engine = new BareEngine(&window);
  engine->SetSource(&source);
  engine->RequestRedraw();
  source.WaitUntilRendering();
  ClBusyLevel::Set(2);
  std::thread opener([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    source.Open();
  });
  delete engine;
  opener.join();
  ClBusyLevel::Set(0);
  window.Destroy();
  DestroyWindow(host);
}

}  // namespace
