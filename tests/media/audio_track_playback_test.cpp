/*
 * Plays and scrubs a ClAudioTrack in real time on the "null" sound mode and checks its clock
 * against the wall clock. The fixture writes ramp files and owns the resource manager, the project
 * stub and the track, while a SoundSink gathers the bytes that were played. Those bytes are
 * compared with blocks that MixBlock gives for the same positions. Time points are taken before
 * the call being timed, so elapsed time cannot come out shorter than the playing time.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/sample_block.h"
#include "media/audio_project.h"
#include "media/audio_track.h"
#include "media/support/clock_bounds.h"
#include "media/support/media_fixture.h"
#include "support/pump_until.h"
#include "support/sound_files.h"
#include "support/sound_sink.h"

namespace {

using Clock = std::chrono::steady_clock;
using testmedia::ExpectClockBetween;
using testmedia::kStopsAtOnce;

constexpr int64_t kSecond = ClTime::kTicksPerSecond;
// A frame is 4 bytes: two channels of 16 bits.
constexpr int kBlockFrames = ClSoundtrackPlayback::kPlaybackBlockBytes / 4;

// Has no scenes, so no voice-over joins the mix, and its position stays at 0 whatever is set.
class ShowOfThreeSeconds : public ClAudioProject {
 public:
  void Notify(int, intptr_t) override {}
  ClTime GetDuration() override { return ClTime(3 * kSecond); }
  ClTime GetPosition() override { return ClTime(0); }
  void SetPosition(ClTime) override {}
  int GetSceneCount() override { return 0; }
  ClTime GetSceneStart(int) override { return ClTime(0); }
  ClAudioScene* GetSceneVoiceOver(int) override { return nullptr; }
};

class AudioTrackPlaybackTest : public testmedia::MediaTest {
 protected:
  // The track was made with a raw pointer to the manager, so it has to go first; both go before
  // the base fixture tears down.
  void TearDown() override {
    m_track.reset();
    m_manager.reset();
    MediaTest::TearDown();
  }

  std::string RampFile(const std::string& name, int rate, double seconds) {
    const std::string path = Path(name);
    testsound::WriteWav(path, testsound::NumberedRamp(static_cast<int>(seconds * rate)), 2, rate);
    return path;
  }

  // The structure's size is filled in before the call, and it must read 24 afterwards.
  int OutputRate() {
    ClSampleFormat format{};
    format.size = sizeof(format);
    m_track->GetOutputFormat(&format);
    EXPECT_EQ(format.size, 24);
    EXPECT_EQ(format.channels, 2);
    EXPECT_EQ(format.bitsPerSample, 16);
    return format.samplesPerSecond;
  }

  // Declared first, so the sound mode is set before the manager and the track are built.
  SoundModeScope m_mode{"null"};
  std::unique_ptr<ClResourceManager> m_manager = std::make_unique<ClResourceManager>();
  ShowOfThreeSeconds m_project;
  std::unique_ptr<ClAudioTrack, void (*)(ClAudioTrack*)> m_track{new ClAudioTrack(m_manager.get(), &m_project),
                                                                 [](ClAudioTrack* t) { t->Release(); }};
};

TEST_F(AudioTrackPlaybackTest, TheOutputRateIsTheHighestSourceRateBetween22050And44100) {
  EXPECT_EQ(OutputRate(), 22050);
  m_track->AddClip(RampFile("low.wav", 11025, 1).c_str(), 0, nullptr, 0, false);
  EXPECT_EQ(OutputRate(), 22050);
  m_track->AddClip(RampFile("mid.wav", 32000, 1).c_str(), 1, nullptr, 0, false);
  EXPECT_EQ(OutputRate(), 32000);
  // 48000 is now the highest source rate, but the output stops at 44100, just as 11025 was raised
  // to 22050 above.
  m_track->AddClip(RampFile("high.wav", 48000, 1).c_str(), 2, nullptr, 0, false);
  EXPECT_EQ(OutputRate(), 44100);
}

TEST_F(AudioTrackPlaybackTest, PlaysTheMixersConsecutiveBlocksAndClocksThePlayedSound) {
  m_track->AddClip(RampFile("clip.wav", 44100, 3).c_str(), 0, nullptr, 0, false);
  // The clock starts with the first mixed block; the clip's first window is
  // decoded beforehand so that the wall time measures playback, not decoding.
  ClSampleBlock warm(kBlockFrames, ClSampleFormat::Pcm(2, 44100, 16), 0);
  m_track->MixBlock(&warm, 7);
  SoundSink sink;
  const Clock::time_point playing = Clock::now();
  m_track->Play(0.0, 7);
  // The clock runs from the first mixed block on; it and the sound reach
  // 1.5 s (later on a busy machine), neither ahead of real time.
  ASSERT_TRUE(vrtest::WaitUntil([&] { return m_track->GetClock() >= 1.5 && VrGetNullWaveOutPlayedSeconds() >= 1.5; }));
  ExpectClockBetween(m_track->GetClock(), 1.5, playing, 0.05);
  const Clock::time_point stopping = Clock::now();
  m_track->Stop();
  // Stop is called about halfway through a 3 s clip, so this fails if it waits for the remaining
  // sound.
  EXPECT_LT(std::chrono::duration<double>(Clock::now() - stopping).count(), kStopsAtOnce);
  EXPECT_EQ(m_track->GetClock(), 0.0);

  // What the mixer gives for the same blocks, one after the other.
  std::vector<uint8_t> expected;
  // Each block's position is counted in frames, so block k starts at k × kBlockFrames, directly
  // after the one before it.
  for (int k = 0; k < 2; ++k) {
    ClSampleBlock block(kBlockFrames, ClSampleFormat::Pcm(2, 44100, 16), static_cast<int64_t>(k) * kBlockFrames);
    m_track->MixBlock(&block, 7);
    expected.insert(expected.end(), block.GetData(), block.GetData() + ClSoundtrackPlayback::kPlaybackBlockBytes);
  }
  const std::vector<uint8_t> played = sink.GetBytes();
  ExpectClockBetween(static_cast<double>(played.size()) / (44100 * 4), 1.5, playing, 0.06);
  // Playback may have stopped inside a block, so only the played part is compared. The size check
  // comes first because std::equal would otherwise read past the end of the expected bytes.
  ASSERT_LE(played.size(), expected.size());
  EXPECT_TRUE(std::equal(played.begin(), played.end(), expected.begin()));
}

TEST_F(AudioTrackPlaybackTest, ScrubbingPastTheSoundtrackOnlyRunsTheClock) {
  m_track->AddClip(RampFile("clip.wav", 22050, 1).c_str(), 0, nullptr, 0, false);
  SoundSink sink;
  // 1.5 s lies after the 1 s clip but inside the 3 s show. This first call only arms the gate; the
  // second, following at once, starts the clock, which is why the time point is taken between
  // them.
  EXPECT_TRUE(m_track->Scrub(1.5, 0, 1, 1));
  const Clock::time_point scrubbing = Clock::now();
  EXPECT_TRUE(m_track->Scrub(1.5, 0, 1, 1));
  ASSERT_TRUE(vrtest::WaitUntil([&] { return m_track->GetClock() >= 0.1; }));
  ExpectClockBetween(m_track->GetClock(), 0.1, scrubbing, 0.04);
  m_track->Stop();
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_TRUE(m_track->Scrub(0.5, 0, 1, 1));  // more than 150 ms later: arms the gate again
  EXPECT_EQ(m_track->GetClock(), 0.0);
  // The last scrub was at 0.5 s, inside the clip, yet the sink stays empty because that call only
  // armed the gate.
  EXPECT_EQ(sink.GetSize(), 0u);
}

}  // namespace
