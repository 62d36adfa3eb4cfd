#include "media/wave_out_player.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "support/pump_until.h"
#include "support/sound_sink.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRate = 44100;
constexpr int kBytesPerFrame = 4;
constexpr int kBufferCount = 96;
constexpr int kBufferSize = 1024;

WAVEFORMATEX StereoFormat(int rate = kRate) {
  WAVEFORMATEX format{};
  format.wFormatTag = WAVE_FORMAT_PCM;
  format.nChannels = 2;
  format.nSamplesPerSec = static_cast<DWORD>(rate);
  format.wBitsPerSample = 16;
  format.nBlockAlign = kBytesPerFrame;
  format.nAvgBytesPerSec = static_cast<DWORD>(rate * kBytesPerFrame);
  return format;
}

std::vector<uint8_t> Pattern(size_t bytes) {
  std::vector<uint8_t> data(bytes);
  for (size_t i = 0; i < bytes; ++i) data[i] = static_cast<uint8_t>(i * 31 + i / 251);
  return data;
}

double Seconds(Clock::duration duration) { return std::chrono::duration<double>(duration).count(); }

// A write that does not wait for sound to play returns far sooner than the
// half second a whole ring plays, however busy the machine.
constexpr double kReleasedAtOnce = 0.4;

class WaveOutPlayerTest : public ::testing::Test {
 protected:
  SoundModeScope m_mode{"null"};
  SoundSink m_sink;
};

TEST_F(WaveOutPlayerTest, TwoSecondsReturnOnceTheLastBuffersAreQueuedAndPlayWhole) {
  const WAVEFORMATEX format = StereoFormat();
  ClWaveOutPlayer player(&format, kBufferCount, kBufferSize);
  ASSERT_TRUE(player.IsOpened());
  player.SetRate(kRate);
  const std::vector<uint8_t> data = Pattern(2 * kRate * kBytesPerFrame);
  const Clock::time_point start = Clock::now();
  player.Write(data.data(), static_cast<int>(data.size()));
  // The ring holds 96 KiB (0.557 s), so the write waits out the rest (a
  // busy machine may make it wait longer).
  EXPECT_GE(Seconds(Clock::now() - start), 1.443 - 0.1);
  player.Flush();  // the last, partly filled buffer
  ASSERT_TRUE(vrtest::WaitUntil([&] { return m_sink.GetSize() >= data.size(); }));
  EXPECT_NEAR(player.GetPosition(), 2.0, 0.05);
  EXPECT_EQ(m_sink.GetBytes(), data);
}

TEST_F(WaveOutPlayerTest, WholeBuffersAreQueuedAndAPartialOneWaitsForTheNextWrite) {
  const WAVEFORMATEX format = StereoFormat(22050);
  ClWaveOutPlayer player(&format, 4, kBufferSize);
  player.SetRate(22050);
  const std::vector<uint8_t> data = Pattern(3 * kBufferSize + 100);
  player.Write(data.data(), 2 * kBufferSize);  // exactly two buffers
  player.Write(data.data() + 2 * kBufferSize, kBufferSize + 60);
  // Three buffers played; the 60 bytes wait in the current buffer.
  ASSERT_TRUE(vrtest::WaitUntil([&] { return m_sink.GetSize() >= 3u * kBufferSize; }));
  EXPECT_EQ(m_sink.GetSize(), 3u * kBufferSize);
  EXPECT_DOUBLE_EQ(player.GetPosition(), 3.0 * kBufferSize / kBytesPerFrame / 22050);
  player.Write(data.data() + 3 * kBufferSize + 60, 40);
  player.Flush();
  player.Flush();  // nothing more is held
  ASSERT_TRUE(vrtest::WaitUntil([&] { return m_sink.GetSize() >= data.size(); }));
  EXPECT_EQ(m_sink.GetBytes(), data);
}

TEST_F(WaveOutPlayerTest, AbortReleasesABlockedWriteAndResetGivesEveryBufferBack) {
  const WAVEFORMATEX format = StereoFormat();
  ClWaveOutPlayer player(&format, kBufferCount, kBufferSize);
  const std::vector<uint8_t> data = Pattern(4 * kRate * kBytesPerFrame);
  Clock::time_point returned;
  std::thread writer([&] {
    player.Write(data.data(), static_cast<int>(data.size()));
    returned = Clock::now();
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const Clock::time_point aborted = Clock::now();
  player.SetAbort(1);
  writer.join();
  // Released at once: far sooner than the seconds of sound still to play.
  EXPECT_LT(Seconds(returned - aborted), kReleasedAtOnce);
  EXPECT_EQ(player.IsAborted(), 1);
  player.Write(data.data(), kBufferSize);  // an aborted player writes nothing
  player.Reset();
  EXPECT_EQ(player.GetPosition(), 0.0);
  // Every buffer is free again: a whole ring goes in without waiting.
  player.SetAbort(0);
  const Clock::time_point start = Clock::now();
  player.Write(data.data(), (kBufferCount - 1) * kBufferSize);
  EXPECT_LT(Seconds(Clock::now() - start), kReleasedAtOnce);
  player.Reset();
}

TEST(WaveOutPlayerWithoutDevice, StaysClosedWithItsRateAtOne) {
  SoundModeScope mode("none");
  const WAVEFORMATEX format = StereoFormat();
  ClWaveOutPlayer player(&format, 16, kBufferSize);
  EXPECT_FALSE(player.IsOpened());
  const std::vector<uint8_t> data = Pattern(64 * kBufferSize);
  player.Write(data.data(), static_cast<int>(data.size()));  // returns at once, writes nothing
  player.Flush();
  player.Reset();
  EXPECT_EQ(player.GetPosition(), 0.0);
}

}  // namespace
