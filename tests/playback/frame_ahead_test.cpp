// Frames drawn ahead of an exporter: the clock that foresees its requests,
// and the answers, which must be the very frames a plain render gives
// whatever the order of the requests, with failures met as a plain render
// meets them.
#include "playback/frame_ahead.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "imaging/frame.h"
#include "imaging/tpl/image.h"
#include "playback/export_project.h"
#include "playback/frame_clock.h"
#include "support/pump_until.h"

namespace {

constexpr int64_t kTicksPerSecond = 27000000;
constexpr int kWidth = 64;
constexpr int kHeight = 36;

// The request times of an exporter making `frames` frames of a show of the
// length: frame f at f / frames of it, in float seconds or exact ticks.
std::vector<int64_t> RequestTimes(int64_t duration, int frames, bool floatSeconds) {
  std::vector<int64_t> times;
  const double seconds = double(duration) / kTicksPerSecond;
  for (int f = 0; f < frames; ++f) {
    if (floatSeconds) {
      const float t = static_cast<float>(double(f) / frames * seconds);
      times.push_back(static_cast<int64_t>(std::floor(t * double(kTicksPerSecond) + 0.5)));
    } else {
      times.push_back(static_cast<int64_t>(std::floor(double(f) * double(duration) / frames + 0.5)));
    }
  }
  return times;
}

TEST(FrameClock, ForeseesEveryRequestOnceTwoInARowFitAClock) {
  struct Case {
    const char* name;
    double seconds;
    double fps;
    bool floatSeconds;
  };
  const Case cases[] = {
      {"10 s at 30 fps, float seconds", 10.0, 30, true},
      {"the standard show at 25 fps, float seconds", 105.0, 25, true},
      {"an hour at 29.97 fps, float seconds", 3600.0, 29.97, true},
      {"17.3 s at 25 fps, exact ticks", 17.3, 25, false},
      {"ten minutes at 30 fps, exact ticks", 600.0, 30, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto duration = static_cast<int64_t>(c.seconds * kTicksPerSecond);
    const int frames = static_cast<int>(c.seconds * c.fps);
    const std::vector<int64_t> times = RequestTimes(duration, frames, c.floatSeconds);
    ClFrameClock clock(duration);
    EXPECT_EQ(clock.Observe(times[0]), -1);
    EXPECT_EQ(clock.TimeOf(1), -1);
    ASSERT_EQ(clock.Observe(times[1]), 1);
    // Early times fit both roundings: one request may come off the clock
    // first guessed, and the clock is right from then on.
    int missed = 0;
    for (int f = 2; f < frames; ++f) {
      missed += clock.TimeOf(f) != times[static_cast<size_t>(f)];
      ASSERT_EQ(clock.Observe(times[static_cast<size_t>(f)]), f);
    }
    EXPECT_LE(missed, 1);
    EXPECT_EQ(clock.GetFrameCount(), frames);
    int wrong = 0;
    for (int f = 0; f < frames; ++f) wrong += clock.TimeOf(f) != times[static_cast<size_t>(f)];
    EXPECT_EQ(wrong, 0);
    // A second pass starts again at the first frame, on the same clock.
    EXPECT_EQ(clock.Observe(times[0]), 0);
    EXPECT_EQ(clock.Observe(times[static_cast<size_t>(frames / 2)]), frames / 2);
  }
}

TEST(FrameClock, TimesThatFitNoClockStandForNoFrame) {
  ClFrameClock clock(10 * kTicksPerSecond);
  for (int64_t t : {0LL, 1000003LL, 2000017LL, 2999999LL, 4100000LL}) EXPECT_EQ(clock.Observe(t), -1) << t;
}

// A show whose frame at a time is a pattern of that time, drawn slowly, so
// that a request often comes while a worker still draws its frame.
class PatternProject : public ClExportProject {
 public:
  ClTime GetDuration() override { return ClTime(duration); }
  int GetAspectRatioIndex() override { return 1; }
  void GetFilePath(ClString& path) override { path = ""; }
  void BeginChangeBatch() override {}
  void EndChangeBatch() override {}
  void BeginExportMode(int, int) override {}
  void EndExportMode() override {}
  bool ServeFrameRequest(ClFieldFrame& frame) override {
    renders.fetch_add(1);
    const int64_t t = frame.GetTime().GetTicks();
    {
      std::lock_guard<std::mutex> guard(beganLock);
      began.insert(t);
    }
    if (t == throwAt) throw std::runtime_error("render");
    if (t == failAt) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(renderMicroseconds));
    Draw(frame.GetImage(), t, frame.GetKind());
    return true;
  }
  bool RendersConcurrently() override { return true; }
  bool HasSoundtrack() override { return false; }
  void MixBlock(ClSampleBlock&, int) override {}
  int GetSceneCount() override { return 0; }
  ClTime GetSceneStart(int) override { return ClTime(); }
  ClTime GetSceneDuration(int) override { return ClTime(); }
  bool GetSceneImagePath(int, ClString&) override { return false; }
  bool IsStyleTitlePage(int) override { return false; }
  bool OpenScenePicture(int, int, TPLImage*) override { return false; }
  void CloseScenePicture(int) override {}
  bool ReadSceneOriginalBytes(int, PLGBuffer*) override { return false; }

  static void Draw(TPLImage& image, int64_t t, int kind) {
    const int bytes = image.bitsPerPixel / 8;
    for (int y = 0; y < image.height; ++y) {
      uint8_t* row = image.pixels + static_cast<ptrdiff_t>(y) * image.stride;
      for (int x = 0; x < image.width * bytes; ++x)
        row[x] = static_cast<uint8_t>((uint64_t(t) * 2654435761u + uint64_t(x) * 40503u + uint64_t(y) * 977u) >> 7) ^
                 static_cast<uint8_t>(kind);
    }
  }

  int64_t duration = 4 * kTicksPerSecond;
  int64_t failAt = -1;
  int64_t throwAt = -1;
  int renderMicroseconds = 300;
  std::atomic<int> renders{0};
  std::mutex beganLock;
  std::set<int64_t> began;  // the times whose render has begun
};

// The exporter's own work on request i, between it and the next: it lasts
// until a worker has begun the next request's frame, where the clock
// foresees it (a later time, from the second request on), so that what is
// drawn ahead does not hang on how busy the machine is.
void EncodeWhileDrawnAhead(PatternProject& project, const std::vector<int64_t>& times, size_t i) {
  if (i == 0 || i + 1 >= times.size() || times[i + 1] <= times[i]) return;
  EXPECT_TRUE(vrtest::WaitUntil([&] {
    std::lock_guard<std::mutex> guard(project.beganLock);
    return project.began.count(times[i + 1]) > 0;
  })) << "request "
      << i + 1 << " was never drawn ahead";
}

// A picture as the exporter hands it over: fresh, full of leftovers.
class RequestPicture {
 public:
  explicit RequestPicture(int format) {
    EXPECT_EQ(TPLCreateImage(&m_image, kWidth, kHeight, format), TPL_OK);
    std::memset(m_image.pixels, 0xA5, static_cast<size_t>(m_image.stride) * kHeight);
  }
  ~RequestPicture() { (void)TPLFreeImage(&m_image); }
  RequestPicture(const RequestPicture&) = delete;
  RequestPicture& operator=(const RequestPicture&) = delete;
  TPLImage& Get() { return m_image; }
  std::vector<uint8_t> Bytes() const {
    return std::vector<uint8_t>(m_image.pixels, m_image.pixels + static_cast<size_t>(m_image.stride) * kHeight);
  }

 private:
  TPLImage m_image{};
};

PLGVideoRequest Request(TPLImage& image, int64_t time) {
  PLGVideoRequest request{};
  request.image = image;
  request.fieldKind = PLG_FIELD_FRAME;
  request.scale = 1.0;
  request.time = request.secondTime = time;
  return request;
}

TEST(FrameAhead, EveryAnswerIsThePlainRenderOfItsRequestInAnyOrderOfRequests) {
  const int64_t duration = 4 * kTicksPerSecond;
  const std::vector<int64_t> forward = RequestTimes(duration, 100, true);
  std::vector<int64_t> twoPasses = forward;
  twoPasses.insert(twoPasses.end(), forward.begin(), forward.end());
  std::vector<int64_t> skipping;
  for (size_t i = 0; i < forward.size(); ++i)
    if (i % 10 < 6) skipping.push_back(forward[i]);
  std::vector<int64_t> irregular;
  for (int64_t t = 0; t < duration; t += 1000003 + (t / 7) % 50000) irregular.push_back(t);
  std::vector<int64_t> backwards(forward.rbegin(), forward.rend());

  struct Case {
    const char* name;
    const std::vector<int64_t>& times;
    int format;
    // Least share of the answers drawn ahead: once the clock foresees the
    // requests (from the third of a pass on), each is drawn ahead while the
    // exporter works on the one before.
    double leastAhead;
  };
  const Case cases[] = {
      {"forward, 32-bit", forward, TPL_FORMAT_BGRA, 0.9},
      {"forward, 24-bit", forward, TPL_FORMAT_BGR, 0.9},
      {"an analysis pass, then the final pass", twoPasses, TPL_FORMAT_BGRA, 0.9},
      {"runs of frames with gaps", skipping, TPL_FORMAT_BGRA, 0.9},
      {"times on no clock", irregular, TPL_FORMAT_BGRA, 0.0},
      {"backwards", backwards, TPL_FORMAT_BGRA, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PatternProject project;
    ClFrameAhead ahead(project, duration, 3, 8);
    RequestPicture served(c.format), plain(c.format);
    int differing = 0;
    for (size_t i = 0; i < c.times.size(); ++i) {
      const int64_t t = c.times[i];
      ASSERT_TRUE(ahead.Serve(Request(served.Get(), t)));
      PatternProject::Draw(plain.Get(), t, FRAME_FULL);
      differing += served.Bytes() != plain.Bytes();
      if (c.leastAhead > 0) EncodeWhileDrawnAhead(project, c.times, i);
    }
    EXPECT_EQ(differing, 0);
    EXPECT_GE(ahead.GetServedAhead(), static_cast<int64_t>(c.leastAhead * double(c.times.size())));
    if (c.leastAhead == 0) {
      EXPECT_LE(ahead.GetServedAhead(), 1);
    }
  }
}

TEST(FrameAhead, AFrameThatFailsAheadFailsAsItsPlainRenderDoes) {
  const int64_t duration = 4 * kTicksPerSecond;
  const std::vector<int64_t> times = RequestTimes(duration, 100, true);
  PatternProject project;
  project.failAt = times[30];
  project.throwAt = times[60];
  ClFrameAhead ahead(project, duration, 2, 6);
  RequestPicture served(TPL_FORMAT_BGRA), plain(TPL_FORMAT_BGRA);
  for (size_t f = 0; f < times.size(); ++f) {
    SCOPED_TRACE(f);
    const PLGVideoRequest request = Request(served.Get(), times[f]);
    if (f == 30) {
      EXPECT_FALSE(ahead.Serve(request));
    } else if (f == 60) {
      EXPECT_THROW(ahead.Serve(request), std::runtime_error);
    } else {
      ASSERT_TRUE(ahead.Serve(request));
      PatternProject::Draw(plain.Get(), times[f], FRAME_FULL);
      ASSERT_EQ(served.Bytes(), plain.Bytes());
    }
    EncodeWhileDrawnAhead(project, times, f);
  }
  EXPECT_GT(ahead.GetServedAhead(), 0);
}

TEST(FrameAhead, RequestsOfAnotherKindOrShapeAreDrawnForThemselves) {
  const int64_t duration = 4 * kTicksPerSecond;
  const std::vector<int64_t> times = RequestTimes(duration, 100, true);
  PatternProject project;
  ClFrameAhead ahead(project, duration, 2, 6);
  RequestPicture frame(TPL_FORMAT_BGRA), plain(TPL_FORMAT_BGRA), small(TPL_FORMAT_BGRA);
  TPLImage smaller = small.Get();
  smaller.width = kWidth / 2;
  for (size_t f = 0; f < 40; ++f) {
    PLGVideoRequest request = Request(frame.Get(), times[f]);
    // Every fifth request is a field where a frame was foreseen.
    if (f % 5 == 4) request.fieldKind = PLG_FIELD_EVEN;
    ASSERT_TRUE(ahead.Serve(request));
    PatternProject::Draw(plain.Get(), times[f], f % 5 == 4 ? FRAME_EVEN_FIELD : FRAME_FULL);
    EXPECT_EQ(frame.Bytes(), plain.Bytes()) << f;
    EncodeWhileDrawnAhead(project, times, f);
  }
  // A narrower picture is never given one of the frames drawn ahead.
  ASSERT_TRUE(ahead.Serve(Request(smaller, times[40])));
  RequestPicture expected(TPL_FORMAT_BGRA);
  TPLImage narrower = expected.Get();
  narrower.width = kWidth / 2;
  PatternProject::Draw(narrower, times[40], FRAME_FULL);
  EXPECT_EQ(small.Bytes(), expected.Bytes());
}

}  // namespace
