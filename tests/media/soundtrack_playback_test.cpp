#include "media/soundtrack_playback.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "core/exception.h"
#include "media/support/clock_bounds.h"
#include "support/pump_until.h"
#include "support/sound_sink.h"

namespace {

using Clock = std::chrono::steady_clock;
using testmedia::ExpectClockBetween;
using testmedia::kStopsAtOnce;

constexpr int kBytesPerFrame = 4;
constexpr size_t kPatternSeconds = 10;

// A soundtrack whose every frame tells its own position: left = low 16
// bits, right = high 16 bits of the frame index.
class PatternSoundtrack : public ClSoundtrackSource {
 public:
  explicit PatternSoundtrack(int rate, double endSeconds = 60.0) : m_rate(rate), m_end(endSeconds) {
    Extend(static_cast<size_t>(rate) * kPatternSeconds);
  }
  void Extend(size_t frames) {
    const size_t old = m_pattern.size();
    m_pattern.resize(frames);
    for (size_t frame = old; frame < frames; ++frame)
      m_pattern[frame] = static_cast<uint32_t>(frame);  // little-endian: left = low half, right = high half
  }

  void Layout() override { ++m_layouts; }
  void MixBlock(ClSampleBlock* block, int flags) override {
    if (m_failAfter >= 0 && m_mixes >= m_failAfter) throw ClErrSoundLoad();
    if (m_mixes.load() == 0) m_firstMix = Clock::now();
    ++m_mixes;
    m_flags = flags;
    // Copied from a table made once, so that mixing is quick in every build.
    const size_t first = static_cast<size_t>(block->GetPosition());
    const size_t count = static_cast<size_t>(block->GetCount());
    if (m_pattern.size() < first + count) Extend(first + count);
    std::memcpy(block->GetData(), m_pattern.data() + first, count * kBytesPerFrame);
  }
  void GetOutputFormat(ClSampleFormat* format) override { *format = ClSampleFormat::Pcm(2, m_rate, 16); }
  ClTime GetEnd(int) override { return ClTime(m_end); }
  void ResetSampleCaches() override { ++m_cacheResets; }

  int m_rate;
  double m_end;
  std::atomic<int> m_layouts{0};
  std::atomic<int> m_mixes{0};
  std::atomic<int> m_flags{0};
  std::atomic<int> m_cacheResets{0};
  std::atomic<int> m_failAfter{-1};
  std::vector<uint32_t> m_pattern;
  Clock::time_point m_firstMix;  // written by the playback thread before its first write
};

uint32_t FrameAt(const std::vector<uint8_t>& bytes, size_t frame) {
  const uint8_t* p = bytes.data() + frame * kBytesPerFrame;
  return static_cast<uint32_t>(p[0] | (p[1] << 8)) | (static_cast<uint32_t>(p[2] | (p[3] << 8)) << 16);
}

// The played frames run on from the first without a gap or a repeat.
void ExpectConsecutive(const std::vector<uint8_t>& bytes, uint32_t first, size_t count) {
  ASSERT_EQ(bytes.size() % kBytesPerFrame, 0u);
  ASSERT_EQ(bytes.size() / kBytesPerFrame, count);
  for (size_t i = 0; i < count; ++i) ASSERT_EQ(FrameAt(bytes, i), first + i) << "frame " << i;
}

double Seconds(Clock::duration duration) { return std::chrono::duration<double>(duration).count(); }

void WaitUntilEnded(ClSoundtrackPlayback& playback) {
  EXPECT_TRUE(vrtest::WaitUntil([&] { return !playback.IsThreadAlive(); }));
}

class SoundtrackPlaybackTest : public ::testing::Test {
 protected:
  SoundModeScope m_mode{"null"};
  SoundSink m_sink;
};

TEST_F(SoundtrackPlaybackTest, PlaysConsecutiveBlocksAndItsClockFollowsThePlayedSound) {
  PatternSoundtrack track(44100, 3.0);
  ClSoundtrackPlayback playback(&track);
  playback.Play(0.0, 7);
  EXPECT_TRUE(playback.IsThreadAlive());
  // The sound (and the clock) start with the first mixed block; both reach
  // 1.5 s (later on a busy machine, whose mixing may fall behind), neither
  // ahead of real time.
  ASSERT_TRUE(vrtest::WaitUntil([&] { return track.m_mixes.load() > 0; }));
  ASSERT_TRUE(vrtest::WaitUntil([&] { return playback.GetClock() >= 1.5 && VrGetNullWaveOutPlayedSeconds() >= 1.5; }));
  ExpectClockBetween(playback.GetClock(), 1.5, track.m_firstMix, 0.05);
  ExpectClockBetween(VrGetNullWaveOutPlayedSeconds(), 1.5, track.m_firstMix, 0.05);
  const Clock::time_point stopping = Clock::now();
  playback.Stop();
  EXPECT_LT(Seconds(Clock::now() - stopping), kStopsAtOnce);
  EXPECT_FALSE(playback.IsThreadAlive());
  EXPECT_EQ(playback.GetClock(), 0.0);
  EXPECT_EQ(track.m_flags.load(), 7);
  EXPECT_EQ(track.m_layouts.load(), 1);
  EXPECT_EQ(track.m_cacheResets.load(), 1);
  const std::vector<uint8_t> played = m_sink.GetBytes();
  ExpectClockBetween(static_cast<double>(played.size()) / (44100 * kBytesPerFrame), 1.5, track.m_firstMix, 0.06);
  ExpectConsecutive(played, 0, played.size() / kBytesPerFrame);
}

TEST_F(SoundtrackPlaybackTest, PlaysFromTheStartPositionWithNearestSampleSteppingAtTheLowestRate) {
  PatternSoundtrack track(22050);
  ClSoundtrackPlayback playback(&track);
  playback.Play(2.0, 3);
  ASSERT_TRUE(vrtest::WaitUntil([&] { return track.m_mixes.load() > 0; }));
  ASSERT_TRUE(vrtest::WaitUntil([&] { return playback.GetClock() >= 0.3; }));
  // Seconds since the start, not the show position.
  ExpectClockBetween(playback.GetClock(), 0.3, track.m_firstMix, 0.05);
  playback.Stop();
  EXPECT_EQ(track.m_flags.load(), 7);
  const std::vector<uint8_t> played = m_sink.GetBytes();
  ASSERT_FALSE(played.empty());
  ExpectConsecutive(played, 44100, played.size() / kBytesPerFrame);
  playback.Stop();  // nothing runs: returns at once
  EXPECT_EQ(track.m_cacheResets.load(), 2);
}

TEST(SoundtrackPlaybackWithoutDevice, StartsNoThreadAndTheClockStillRuns) {
  SoundModeScope mode("none");
  PatternSoundtrack track(44100);
  ClSoundtrackPlayback playback(&track);
  const Clock::time_point playing = Clock::now();
  playback.Play(5.0, 7);
  EXPECT_FALSE(playback.IsThreadAlive());
  // The clock reaches 0.2 s, and not sooner than real time lets it.
  EXPECT_TRUE(vrtest::WaitUntil([&] { return playback.GetClock() >= 0.2; }));
  ExpectClockBetween(playback.GetClock(), 0.2, playing, 0.04);
  EXPECT_EQ(track.m_mixes.load(), 0);
  playback.Stop();
  EXPECT_EQ(playback.GetClock(), 0.0);
  EXPECT_TRUE(playback.Scrub(1.0, 0, 1, 1));   // arms the gate
  EXPECT_FALSE(playback.Scrub(1.0, 0, 1, 1));  // no player can be made
}

TEST_F(SoundtrackPlaybackTest, AMixingErrorLeavesASilentClockFromThePlayedPosition) {
  PatternSoundtrack track(44100);
  track.m_failAfter = 2;
  ClSoundtrackPlayback playback(&track);
  playback.Play(0.0, 7);
  WaitUntilEnded(playback);
  EXPECT_FALSE(playback.IsThreadAlive());
  const Clock::time_point read = Clock::now();
  const double clock = playback.GetClock();
  EXPECT_GT(clock, 0.5);  // two blocks went out before the error
  // The clock runs on from there: past it by 0.1 s, and not sooner than
  // real time lets it.
  EXPECT_TRUE(vrtest::WaitUntil([&] { return playback.GetClock() - clock >= 0.1; }));
  ExpectClockBetween(playback.GetClock() - clock, 0.1, read, 0.04);
  const Clock::time_point stopping = Clock::now();
  playback.Stop();
  EXPECT_LT(Seconds(Clock::now() - stopping), kStopsAtOnce);
  EXPECT_EQ(playback.GetClock(), 0.0);
}

TEST_F(SoundtrackPlaybackTest, ASecondScrubRequestWithinTheGatePlaysTwoSnippetBlocksFromItsPosition) {
  PatternSoundtrack track(44100, 10.0);
  ClSoundtrackPlayback playback(&track);
  EXPECT_TRUE(playback.Scrub(3.0, 0, 0, 0));  // arms the gate only
  EXPECT_FALSE(playback.IsThreadAlive());
  EXPECT_EQ(playback.GetClock(), 0.0);
  EXPECT_TRUE(playback.Scrub(4.0, 0, 1, 1));
  EXPECT_TRUE(playback.IsThreadAlive());
  WaitUntilEnded(playback);
  EXPECT_EQ(track.m_flags.load(), 15);
  EXPECT_EQ(track.m_mixes.load(), 2);
  const int32_t blockFrames = static_cast<int32_t>(44100 * 0.15f);
  ExpectConsecutive(m_sink.GetBytes(), 4 * 44100, 2 * static_cast<size_t>(blockFrames));
  EXPECT_GT(playback.GetClock(), 0.25);  // the clock runs on until Stop
  playback.Stop();
}

TEST_F(SoundtrackPlaybackTest, ATargetSetWhileTheScrubRunsPlaysTwoMoreBlocksFromThere) {
  PatternSoundtrack track(22050, 10.0);
  ClSoundtrackPlayback playback(&track);
  playback.Scrub(1.0, 0, 0, 0);
  playback.Scrub(1.0, 0, 0, 0);
  ASSERT_TRUE(playback.IsThreadAlive());
  EXPECT_TRUE(playback.Scrub(6.0, 0, 0, 0));
  WaitUntilEnded(playback);
  const int32_t blockFrames = static_cast<int32_t>(22050 * 0.15f);
  const std::vector<uint8_t> played = m_sink.GetBytes();
  ASSERT_GE(played.size(), 3u * blockFrames * kBytesPerFrame);
  EXPECT_EQ(FrameAt(played, 0), 22050u);
  const size_t tail = played.size() / kBytesPerFrame - 2 * static_cast<size_t>(blockFrames);
  EXPECT_EQ(FrameAt(played, tail), 6u * 22050);
  EXPECT_EQ(FrameAt(played, played.size() / kBytesPerFrame - 1), 6u * 22050 + 2 * blockFrames - 1);
  playback.Stop();
}

TEST_F(SoundtrackPlaybackTest, ScrubbingAtTheEndOnlyStartsTheClock) {
  PatternSoundtrack track(44100, 2.0);
  ClSoundtrackPlayback playback(&track);
  playback.Scrub(2.0, 0, 0, 0);
  const Clock::time_point scrubbing = Clock::now();
  EXPECT_TRUE(playback.Scrub(2.0, 0, 0, 0));
  EXPECT_FALSE(playback.IsThreadAlive());
  EXPECT_TRUE(vrtest::WaitUntil([&] { return playback.GetClock() >= 0.1; }));
  ExpectClockBetween(playback.GetClock(), 0.1, scrubbing, 0.04);
  EXPECT_EQ(track.m_mixes.load(), 0);
  playback.Stop();
}

TEST_F(SoundtrackPlaybackTest, PlayWhilePlayingStartsOverFromTheNewPosition) {
  PatternSoundtrack track(44100);
  ClSoundtrackPlayback playback(&track);
  playback.Play(0.0, 7);
  constexpr double kFirstPlay = 0.1;
  EXPECT_TRUE(vrtest::WaitUntil([&] { return playback.GetClock() >= kFirstPlay; }));
  const Clock::time_point again = Clock::now();
  playback.Play(1.0, 7);
  // Counted from the second start (whose sound may begin late on a busy
  // machine), not the first: it runs, and never ahead of real time since.
  EXPECT_TRUE(vrtest::WaitUntil([&] { return playback.GetClock() > 0.0; }));
  const double clock = playback.GetClock();
  EXPECT_LE(clock, Seconds(Clock::now() - again) + 0.04);
  playback.Stop();
  EXPECT_EQ(track.m_layouts.load(), 2);
}

}  // namespace
