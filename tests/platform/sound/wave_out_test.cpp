/*
 * Drives the waveOut calls against the "null" and "none" sound modes and checks what a real sound
 * card would show: timing, callbacks, header flags and positions. A test opens a device with
 * RecordDone as its callback, queues buffers from Buffers, and then compares the bytes that
 * reached a SoundSink and the entries in a DoneLog with what was queued. The DoneLog is shared
 * with the thread that makes the callbacks, so it is read under its lock. Log and buffers must
 * outlive their use by the device, which holds plain pointers to both.
 */
#include "platform/wave_out.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/sound_device.h"
#include "platform/thread.h"
#include "support/pump_until.h"
#include "support/sound_sink.h"

namespace {

constexpr DWORD kRate = 22050;
constexpr int kBufferBytes = 2205 * 2;  // 0.1 s of mono 16-bit

// The last two fields follow from the others: one channel of 16 bits makes a block of 2 bytes, and
// 22,050 blocks a second make 44,100 bytes.
WAVEFORMATEX MonoFormat() {
  WAVEFORMATEX format{};
  format.wFormatTag = WAVE_FORMAT_PCM;
  format.nChannels = 1;
  format.nSamplesPerSec = kRate;
  format.wBitsPerSample = 16;
  format.nBlockAlign = 2;
  format.nAvgBytesPerSec = kRate * 2;
  return format;
}

struct DoneLog {
  std::mutex lock;
  std::vector<WAVEHDR*> done;
  std::vector<std::thread::id> threads;
  int opens = 0;
  int closes = 0;
};

// The address of the DoneLog travels through waveOutOpen as the instance value and comes back
// here. Only a done message carries a header in param1, so the open and close messages are counted
// and leave before the cast.
void RecordDone(HWAVEOUT, UINT message, DWORD_PTR instance, DWORD_PTR param1, DWORD_PTR) {
  DoneLog* log = reinterpret_cast<DoneLog*>(instance);
  std::lock_guard<std::mutex> guard(log->lock);
  if (message == MM_WOM_OPEN) ++log->opens;
  if (message == MM_WOM_CLOSE) ++log->closes;
  if (message != MM_WOM_DONE) return;
  log->done.push_back(reinterpret_cast<WAVEHDR*>(param1));
  log->threads.push_back(std::this_thread::get_id());
}

struct Buffers {
  std::vector<std::vector<char>> memory;
  std::vector<WAVEHDR> headers;
  explicit Buffers(int count) : memory(count, std::vector<char>(kBufferBytes)), headers(count) {
    for (int i = 0; i < count; ++i) {
      // The offset of 7 per buffer makes buffers 0, 1 and 2 start with 0, 7 and 14, so buffers
      // played in the wrong order change the byte stream.
      for (int b = 0; b < kBufferBytes; ++b) memory[i][b] = static_cast<char>(i * 7 + b);
      headers[i].lpData = memory[i].data();
      headers[i].dwBufferLength = kBufferBytes;
    }
  }
};

DWORD PositionSamples(HWAVEOUT device) {
  MMTIME time{};
  time.wType = TIME_SAMPLES;
  EXPECT_EQ(waveOutGetPosition(device, &time, sizeof(time)), MMSYSERR_NOERROR);
  return time.u.sample;
}

TEST(NullWaveOut, PlaysBuffersInRealTimeAndReportsEachInOrderOnItsOwnThread) {
  SoundModeScope mode("null");
  SoundSink sink;
  DoneLog log;
  const WAVEFORMATEX format = MonoFormat();
  HWAVEOUT device = nullptr;
  ASSERT_EQ(waveOutOpen(&device, WAVE_MAPPER, &format, reinterpret_cast<DWORD_PTR>(&RecordDone),
                        reinterpret_cast<DWORD_PTR>(&log), CALLBACK_FUNCTION),
            MMSYSERR_NOERROR);
  Buffers buffers(3);
  // Taken before the first write, so playing cannot have begun earlier and the lower bounds on
  // elapsed time hold.
  const auto start = std::chrono::steady_clock::now();
  for (WAVEHDR& header : buffers.headers) {
    ASSERT_EQ(waveOutPrepareHeader(device, &header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    ASSERT_EQ(waveOutWrite(device, &header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
  }
  EXPECT_EQ(waveOutClose(device), WAVERR_STILLPLAYING);
  // The last header is the one furthest from being played, so it is still queued here.
  EXPECT_EQ(waveOutUnprepareHeader(device, &buffers.headers[2], sizeof(WAVEHDR)), WAVERR_STILLPLAYING);
  // Real time: the head reaches half-way through the second buffer, the
  // sink has all three, never sooner than their length.
  auto secondsSinceStart = [&] {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  // In whole numbers 22050 * 15 / 100 is 3307 samples, one and a half buffers of 2205.
  ASSERT_TRUE(vrtest::WaitUntil([&] { return PositionSamples(device) >= kRate * 15 / 100; }));
  EXPECT_GE(secondsSinceStart(), 0.15);
  ASSERT_TRUE(vrtest::WaitUntil([&] { return sink.GetSize() >= 3u * kBufferBytes; }));
  EXPECT_GE(secondsSinceStart(), 0.3);
  // Bytes in the sink do not prove that the callbacks have run, so they are awaited separately.
  // The lock is taken anew for each look, which lets RecordDone in between.
  ASSERT_TRUE(vrtest::WaitUntil([&] {
    std::lock_guard<std::mutex> guard(log.lock);
    return log.done.size() >= 3;
  }));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));  // a spell in which the head must not move on
  EXPECT_EQ(PositionSamples(device), 3 * kRate / 10);          // the head stops where the data ends
  {
    std::lock_guard<std::mutex> guard(log.lock);
    ASSERT_EQ(log.done.size(), 3u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(log.done[i], &buffers.headers[i]);
    EXPECT_NE(log.threads[0], std::this_thread::get_id());
    EXPECT_EQ(log.threads[0], log.threads[2]);
  }
  for (WAVEHDR& header : buffers.headers) {
    // The mask leaves out the prepared flag, which is still set until the call below.
    EXPECT_EQ(header.dwFlags & (WHDR_DONE | WHDR_INQUEUE), WHDR_DONE);
    EXPECT_EQ(waveOutUnprepareHeader(device, &header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
  }
  std::vector<uint8_t> expected;
  for (auto& memory : buffers.memory) expected.insert(expected.end(), memory.begin(), memory.end());
  EXPECT_EQ(sink.GetBytes(), expected);
  // Must be called without holding log.lock: the close message goes through RecordDone, which
  // takes the same lock.
  EXPECT_EQ(waveOutClose(device), MMSYSERR_NOERROR);
  std::lock_guard<std::mutex> guard(log.lock);
  EXPECT_EQ(log.opens, 1);
  EXPECT_EQ(log.closes, 1);
}

TEST(NullWaveOut, ResetFinishesEveryQueuedBufferAndZeroesThePositionBeforeReturning) {
  SoundModeScope mode("null");
  SoundSink sink;
  DoneLog log;
  const WAVEFORMATEX format = MonoFormat();
  HWAVEOUT device = nullptr;
  ASSERT_EQ(waveOutOpen(&device, WAVE_MAPPER, &format, reinterpret_cast<DWORD_PTR>(&RecordDone),
                        reinterpret_cast<DWORD_PTR>(&log), CALLBACK_FUNCTION),
            MMSYSERR_NOERROR);
  Buffers buffers(5);
  for (WAVEHDR& header : buffers.headers) {
    waveOutPrepareHeader(device, &header, sizeof(WAVEHDR));
    waveOutWrite(device, &header, sizeof(WAVEHDR));
  }
  ASSERT_TRUE(vrtest::WaitUntil([&] { return PositionSamples(device) > 0u; }));
  // The log is read below without any waiting, so all five callbacks must have been made by the
  // time this returns.
  EXPECT_EQ(waveOutReset(device), MMSYSERR_NOERROR);
  // Cut short, not played out.
  EXPECT_LT(sink.GetSize(), 5u * kBufferBytes);
  EXPECT_EQ(PositionSamples(device), 0u);
  {
    std::lock_guard<std::mutex> guard(log.lock);
    ASSERT_EQ(log.done.size(), 5u);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(log.done[i], &buffers.headers[i]);
  }
  for (WAVEHDR& header : buffers.headers) EXPECT_EQ(header.dwFlags & (WHDR_DONE | WHDR_INQUEUE), WHDR_DONE);
  // The device plays again after a reset, from position 0.
  waveOutWrite(device, &buffers.headers[0], sizeof(WAVEHDR));
  // Five entries come from the reset, the sixth from the replay. The header was not prepared
  // again, as a reset leaves it prepared.
  ASSERT_TRUE(vrtest::WaitUntil([&] {
    std::lock_guard<std::mutex> guard(log.lock);
    return log.done.size() >= 6;
  }));
  EXPECT_EQ(PositionSamples(device), kRate / 10);
  EXPECT_EQ(waveOutClose(device), MMSYSERR_NOERROR);
}

TEST(WaveOutDevices, NoneModeFailsToOpenAndBadCallsAreRefused) {
  const WAVEFORMATEX format = MonoFormat();
  // Starts as a non-null value, so the null found below must have been written by the failed open.
  HWAVEOUT device = reinterpret_cast<HWAVEOUT>(1);
  {
    SoundModeScope mode("none");
    EXPECT_EQ(waveOutGetNumDevs(), 0u);
    EXPECT_EQ(waveOutOpen(&device, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL), MMSYSERR_NODRIVER);
    EXPECT_EQ(device, nullptr);
  }
  SoundModeScope mode("null");
  EXPECT_EQ(waveOutGetNumDevs(), 1u);
  WAVEFORMATEX bad = format;
  bad.wBitsPerSample = 24;
  EXPECT_EQ(waveOutOpen(&device, WAVE_MAPPER, &bad, 0, 0, CALLBACK_NULL), WAVERR_BADFORMAT);
  ASSERT_EQ(waveOutOpen(&device, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
  Buffers buffers(1);
  EXPECT_EQ(waveOutWrite(device, &buffers.headers[0], sizeof(WAVEHDR)), WAVERR_UNPREPARED);
  EXPECT_EQ(waveOutClose(device), MMSYSERR_NOERROR);
  // The handle is dead once closed, and using it gives an error code.
  EXPECT_EQ(waveOutReset(device), MMSYSERR_INVALHANDLE);
}

}  // namespace
