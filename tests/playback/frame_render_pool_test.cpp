// The render-ahead pool: how far each frame steps with the ring's fill, that
// no frame passes the end, that failures give black frames and keep the ring
// moving, that several workers keep time order, and that Stop waits for
// every worker and renders nothing more.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "core/exception.h"
#include "playback/frame_render_pool.h"
#include "playback/preview_source.h"

namespace {

constexpr int64_t kPeriod = 1080000;  // 25 frames a second
constexpr double kFps = 25.0;
const TPLImage kFormat{TPL_FORMAT_BGRA, 16, 9, 64, 32, nullptr};

// Paints each frame a grey of its sequence and counts the renders; may
// throw on chosen frames or wait on a latch.
class CountingSource : public CPreviewSource {
 public:
  explicit CountingSource(ClTime length) : m_length(length) {}
  void GetLength(ClTime& out) override { out = m_length; }
  void Seek(ClTime, int) override {}
  void GetPosition(ClTime& out) override { out = ClTime(); }
  int GetAspectIndex() override { return PREVIEW_ASPECT_16_9; }
  void Render(ClSceneRenderRequest* request) override {
    {
      std::unique_lock<std::mutex> lock(m_mutex);
      ++m_renders;
      m_started.notify_all();
      m_latchChanged.wait(lock, [this] { return m_latchOpen; });
    }
    ClBitmap& image = request->frame->GetImage();
    (void)TPLFillImage(&image, 0xFF808080u, TPL_COLOR_RGBA);
    if (m_throwEvery && m_renders % m_throwEvery == 0) {
      FillBlack(request);
      throw ClErrProgram();
    }
  }
  void CloseLatch() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_latchOpen = false;
  }
  void OpenLatch() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_latchOpen = true;
    m_latchChanged.notify_all();
  }
  void WaitForRenders(int count) {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_started.wait(lock, [&] { return m_renders >= count; });
  }
  int GetRenders() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_renders;
  }
  int m_throwEvery = 0;

 private:
  ClTime m_length;
  std::mutex m_mutex;
  std::condition_variable m_started;
  std::condition_variable m_latchChanged;
  bool m_latchOpen = true;
  int m_renders = 0;
};

class FailureCounter : public CRenderFailureSink {
 public:
  void OnRenderFailed() override { m_failures.fetch_add(1); }
  std::atomic<int> m_failures{0};
};

// Takes `count` frames in ring order, giving each back; their times and
// first pixels.
struct Taken {
  std::vector<int64_t> times;
  std::vector<uint32_t> firstPixels;
};
Taken TakeFrames(CFrameRenderPool& pool, int count) {
  Taken taken;
  for (int i = 0; i < count; ++i) {
    int index = -1;
    ClFrame* frame = nullptr;
    EXPECT_TRUE(pool.GetNextFrame(index, frame));
    pool.WaitReady(index);
    taken.times.push_back(frame->GetTime().GetTicks());
    uint32_t pixel;
    std::memcpy(&pixel, frame->GetImage().pixels, sizeof pixel);
    taken.firstPixels.push_back(pixel);
    pool.ReleaseFrame(index);
  }
  return taken;
}

TEST(FrameRenderPool, StepAndDraftFollowTheRingsFill) {
  struct Row {
    int ready;
    int64_t step;
    int draft;
  };
  const Row rows[] = {{18, kPeriod, 0}, {30, kPeriod, 0},    {15, 1350000, 0},    {12, 1782000, 0},
                      {9, 2430000, 1},  {5, 5 * kPeriod, 1}, {0, 10 * kPeriod, 1}};
  EXPECT_EQ(CFrameRenderPool::PeriodTicks(kFps), kPeriod);
  for (const Row& row : rows) {
    int draft = -1;
    EXPECT_EQ(CFrameRenderPool::StepFor(row.ready, kPeriod, &draft), row.step) << row.ready << " ready";
    EXPECT_EQ(draft, row.draft) << row.ready << " ready";
  }
}

// The pre-roll renders every period from the start; frames past the end are
// all at the end, and a consumer keeping up gets times in ring order.
TEST(FrameRenderPool, FramesStepFromTheStartAndStopAtTheLength) {
  const ClTime length(5 * kPeriod + kPeriod / 2);
  CountingSource source(length);
  FailureCounter failures;
  CFrameRenderPool pool(kFormat, 1, 12, ClTime(kPeriod), length, kFps, &source, nullptr, &failures);
  pool.Preroll(10);
  EXPECT_GE(pool.GetReadyCount(), 10);
  const Taken taken = TakeFrames(pool, 10);
  for (int i = 0; i < 10; ++i) {
    const int64_t expected = std::min<int64_t>((i + 1) * kPeriod, length.GetTicks());
    EXPECT_EQ(taken.times[static_cast<size_t>(i)], expected) << "frame " << i;
  }
  EXPECT_EQ(failures.m_failures.load(), 0);
}

TEST(FrameRenderPool, AThrowingRenderGivesBlackAndOneFailure) {
  const ClTime length(100 * kPeriod);
  CountingSource source(length);
  source.m_throwEvery = 3;
  FailureCounter failures;
  CFrameRenderPool pool(kFormat, 1, 8, ClTime(), length, kFps, &source, nullptr, &failures);
  pool.Preroll(6);
  const Taken taken = TakeFrames(pool, 6);
  for (int i = 0; i < 6; ++i) {
    const uint32_t expected = (i + 1) % 3 == 0 ? 0xFF000000u : 0xFF808080u;
    EXPECT_EQ(taken.firstPixels[static_cast<size_t>(i)], expected) << "frame " << i;
  }
  pool.Stop();
  EXPECT_EQ(failures.m_failures.load(), source.GetRenders() / 3);
}

TEST(FrameRenderPool, ThreeWorkersKeepTimeOrder) {
  const ClTime length(1000 * kPeriod);
  CountingSource source(length);
  CFrameRenderPool pool(kFormat, 3, 10, ClTime(), length, kFps, &source, nullptr, nullptr);
  pool.Preroll(10);
  const Taken taken = TakeFrames(pool, 60);
  for (size_t i = 1; i < taken.times.size(); ++i) EXPECT_GT(taken.times[i], taken.times[i - 1]) << "frame " << i;
}

// A worker held inside Render: Stop returns once it is let go, and no
// worker renders again.
TEST(FrameRenderPool, StopWaitsForTheRenderAndEndsEveryWorker) {
  const ClTime length(1000 * kPeriod);
  CountingSource source(length);
  source.CloseLatch();
  auto* pool = new CFrameRenderPool(kFormat, 2, 4, ClTime(), length, kFps, &source, nullptr, nullptr);
  source.WaitForRenders(2);
  std::atomic<bool> stopped{false};
  std::thread stopper([&] {
    pool->Stop();
    stopped.store(true);
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_FALSE(stopped.load());
  source.OpenLatch();
  stopper.join();
  EXPECT_TRUE(stopped.load());
  const int renders = source.GetRenders();
  delete pool;
  EXPECT_EQ(source.GetRenders(), renders);
}

}  // namespace
