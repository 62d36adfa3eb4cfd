/*
 * Drives the voice recorder with scripted capture sources under a clock the tests move by hand,
 * and checks the wave files it writes. A test adds its sources before it makes the recorder, picks
 * a device, starts, advances the clock and waits until all captured sound is taken, then stops and
 * reads the file back byte by byte. The sources are registered through free functions rather than
 * on a recorder, so the fixture removes them after each test. Starting without devices is tested
 * apart, outside the fixture.
 */
#include "media/voice_recorder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "media/riff_wave_file.h"
#include "support/driven_clock.h"
#include "support/file_contents.h"
#include "support/pump_until.h"
#include "support/sound_sink.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr DWORD kRate = 22050;
// One second is 44,100 bytes, so an eighth is 5512.5; cut to 5512 it is still even and holds 2756
// whole 2-byte frames.
constexpr uint32_t kChunk = 5512;  // 1/8 s of 22,050 Hz mono 16-bit, whole frames
constexpr size_t kHeaderBytes = 44;

// The top byte is widened before its shift: as a plain int, a value of 0x80 or more shifted by 24
// would reach the sign bit.
uint32_t Le32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }

// Builds the 44 bytes expected before the samples of a mono 16-bit file at 22,050 Hz; only the two
// sizes vary. The RIFF size counts the 36 header bytes after itself, the data and a pad byte when
// the data is odd. For 44,100 data bytes it is 44,136 (0xAC68), stored low byte first as 68 AC 00
// 00.
std::vector<uint8_t> ExpectedHeader(uint32_t dataBytes) {
  const uint8_t fixed[kHeaderBytes] = {'R', 'I', 'F', 'F', 0,  0, 0,   0,   'W', 'A',  'V',  'E', 'f', 'm',  't',
                                       ' ', 16,  0,   0,   0,  1, 0,   1,   0,   0x22, 0x56, 0,   0,   0x44, 0xAC,
                                       0,   0,   2,   0,   16, 0, 'd', 'a', 't', 'a',  0,    0,   0,   0};
  std::vector<uint8_t> header(fixed, fixed + kHeaderBytes);
  const uint32_t riff = 36 + dataBytes + (dataBytes & 1);
  for (int i = 0; i < 4; ++i) {
    header[4 + i] = static_cast<uint8_t>(riff >> (8 * i));
    header[40 + i] = static_cast<uint8_t>(dataBytes >> (8 * i));
  }
  return header;
}

// The fake sources capture as the test moves the clock on.
class VoiceRecorderTest : public ::testing::Test {
 protected:
  void TearDown() override { VrRemoveFakeCaptureSources(); }
  // Moves the clock on and waits until the recorder has taken what the
  // device captured meanwhile.
  static void Capture(ClVoiceRecorder& recorder, DWORD milliseconds) {
    // A failed ASSERT here leaves only this helper, not the test that called it; the test runs on
    // with the failure recorded.
    ASSERT_TRUE(vrtest::DrivenClock::Advance(milliseconds));
    ASSERT_TRUE(vrtest::WaitUntil([&] { return recorder.HasTakenAllCaptured(); }));
  }
  // Members are built in declaration order and destroyed in reverse, so the sound mode is set
  // before the clock exists and outlasts it.
  SoundModeScope m_mode{"null"};
  vrtest::DrivenClock m_clock;
};

TEST_F(VoiceRecorderTest, RecordsTheFedToneIntoAWaveFileAndReportsItsPeak) {
  VrAddFakeCaptureSource({VR_FAKE_SILENCE, "Quiet room", 0, 0, nullptr});
  VrAddFakeCaptureSource({VR_FAKE_TONE, "Tone box", 440, 0.5, nullptr});
  const std::string path = (std::filesystem::temp_directory_path() / "voice_recorder_tone.wav").string();
  ClVoiceRecorder recorder;
  // The two added sources sit behind one more device at index 0, which puts "Tone box" at index 2.
  ASSERT_EQ(recorder.GetDeviceCount(), 3);
  char name[MAX_PATH];
  recorder.GetDeviceName(2, name);
  EXPECT_STREQ(name, "Tone box");
  ASSERT_TRUE(recorder.SelectDeviceByGuid(recorder.GetDeviceGuid(2)));
  recorder.SetOutputPath(path.c_str());
  recorder.Start();
  // Capturing from the clock's reading at the start: no time has passed.
  ASSERT_TRUE(vrtest::WaitUntil([&] { return recorder.HasTakenAllCaptured(); }));
  // Starts at 1 so that reading 0 proves the call wrote the value.
  DWORD delay = 1;
  ASSERT_TRUE(recorder.GetStartDelay(&delay));
  EXPECT_EQ(delay, 0u);
  EXPECT_EQ(recorder.GetLevel(), 0.0);
  // A second in quarters: each reading is the tone's peak.
  for (int quarter = 0; quarter < 4; ++quarter) {
    // The wait inside matters: without it the level could still be that of sound taken before the
    // clock moved.
    Capture(recorder, 250);
    EXPECT_NEAR(recorder.GetLevel(), 0.5, 0.001) << quarter;
  }
  recorder.Stop();
  EXPECT_EQ(recorder.GetLevel(), 0.0);
  EXPECT_EQ(recorder.GetDeviceCount(), 0);  // spent

  const std::vector<uint8_t> file = vrtest::ReadFileBytes(path);
  ASSERT_GE(file.size(), kHeaderBytes);
  const uint32_t dataBytes = Le32(file.data() + 40);
  // Every frame captured in the second up to the stop, the last part of a
  // chunk too: the source's whole 10-ms pieces.
  EXPECT_EQ(dataBytes % 2, 0u) << dataBytes << " " << file.size();
  // The source delivers whole 10-ms pieces, so up to one piece may be missing at the stop. With
  // kRate / 100 = 220, the count must lie from 21,831 to 22,050 frames.
  EXPECT_LE(dataBytes / 2, kRate);
  EXPECT_GT(dataBytes / 2, kRate - kRate / 100);
  EXPECT_EQ(std::vector<uint8_t>(file.begin(), file.begin() + kHeaderBytes), ExpectedHeader(dataBytes));
  ASSERT_EQ(file.size(), kHeaderBytes + dataBytes);
  // Sample n is compared with the source's own value for n, counted from zero, so a lost, repeated
  // or shifted frame anywhere in the recording fails.
  for (uint32_t n = 0; n < dataBytes / 2; ++n) {
    const int16_t sample = static_cast<int16_t>(file[kHeaderBytes + 2 * n] | (file[kHeaderBytes + 2 * n + 1] << 8));
    ASSERT_EQ(sample, VrFakeToneSample(440, 0.5, kRate, n)) << "sample " << n;
  }
  std::remove(path.c_str());
}

TEST_F(VoiceRecorderTest, AFedWaveFileIsRecordedAsItIs) {
  const std::string source = (std::filesystem::temp_directory_path() / "voice_recorder_source.wav").string();
  const std::string target = (std::filesystem::temp_directory_path() / "voice_recorder_copy.wav").string();
  std::vector<int16_t> samples(kRate / 2);
  // The ramp wraps through the whole 16-bit range: n = 885 gives 32,745 and n = 886 gives 32,782,
  // stored as -32,754. Neighbouring samples differ, so a shift would show.
  for (size_t n = 0; n < samples.size(); ++n) samples[n] = static_cast<int16_t>(n * 37);
  {
    const WAVEFORMATEX format{WAVE_FORMAT_PCM, 1, kRate, kRate * 2, 2, 16, 0};
    ClRiffWaveFile file;
    ASSERT_EQ(file.Open(source.c_str(), &format, WAVE_FILE_WRITE), S_OK);
    UINT written = 0;
    file.Write(static_cast<UINT>(samples.size() * 2), reinterpret_cast<const BYTE*>(samples.data()), &written);
    file.Close();
  }
  VrAddFakeCaptureSource({VR_FAKE_WAVE_FILE, "Tape", 0, 0, source.c_str()});
  ClVoiceRecorder recorder;
  ASSERT_EQ(recorder.GetDeviceCount(), 2);
  // Nothing was selected yet: with a source present, the recorder starts out on device 1.
  EXPECT_EQ(recorder.GetSelectedDevice(), 1);
  recorder.SetOutputPath(target.c_str());
  recorder.Start();
  // The recording runs past the tape's end (0.5 s) from the capture's start.
  ASSERT_TRUE(vrtest::WaitUntil([&] { return recorder.HasTakenAllCaptured(); }));
  Capture(recorder, 700);
  recorder.Stop();
  ClRiffWaveFile file;
  ASSERT_EQ(file.Open(target.c_str(), nullptr, WAVE_FILE_READ), S_OK);
  // Four chunks are 22,048 bytes, two short of the tape's 22,050, so nearly the whole tape must be
  // there before the samples are compared.
  ASSERT_GE(file.GetDataSize(), 4 * kChunk);
  std::vector<int16_t> back(file.GetDataSize() / 2);
  UINT read = 0;
  ASSERT_EQ(file.Read(file.GetDataSize(), reinterpret_cast<BYTE*>(back.data()), &read), S_OK);
  // The first 11,025 samples are the tape's; whatever was recorded in the 200 ms after its end
  // must be silence.
  for (size_t n = 0; n < back.size(); ++n) ASSERT_EQ(back[n], n < samples.size() ? samples[n] : 0) << n;
  file.Close();
  std::remove(source.c_str());
  std::remove(target.c_str());
}

TEST_F(VoiceRecorderTest, ABadIndexSelectsDeviceOneAndDoesNotStartACapture) {
  VrAddFakeCaptureSource({VR_FAKE_SILENCE, "Quiet room", 0, 0, nullptr});
  ClVoiceRecorder recorder;
  recorder.SelectDevice(0);
  EXPECT_EQ(recorder.GetSelectedDevice(), 0);
  // One added source makes two devices, 0 and 1, so 5 is out of range and falls back to 1, while 0
  // above is taken as given.
  recorder.SelectDevice(5);
  EXPECT_EQ(recorder.GetSelectedDevice(), 1);
  EXPECT_FALSE(recorder.IsRunning());
  EXPECT_EQ(recorder.GetDeviceGuid(7), GUID{});
  // Filled beforehand so that the empty result shows the call cleared the buffer for a bad index.
  char name[MAX_PATH] = "x";
  recorder.GetDeviceName(-1, name);
  EXPECT_STREQ(name, "");
  EXPECT_FALSE(recorder.SelectDeviceByGuid(GUID{1, 2, 3, {4}}));
}

// Without capture devices (or when a spent recorder starts again) the
// thread ends at once, stopped, and Stop returns promptly.
TEST(VoiceRecorderWithoutDevices, StartThenStopEndsCleanly) {
  for (const char* mode : {"none", "null"}) {
    SoundModeScope scope(mode);
    ClVoiceRecorder recorder;
    EXPECT_EQ(recorder.GetDeviceCount(), 0);
    const Clock::time_point start = Clock::now();
    recorder.Start();
    // Expected to hold even if the thread has already ended for want of a device: IsStopped tells
    // of the thread's end, and IsRunning is false again after Stop.
    EXPECT_TRUE(recorder.IsRunning());
    EXPECT_TRUE(vrtest::WaitUntil([&] { return recorder.IsStopped() != 0; }));
    EXPECT_EQ(recorder.GetLevel(), 0.0);
    recorder.Stop();
    EXPECT_LT(Clock::now() - start, vrtest::kPatience);
    recorder.Start();  // spent: ends stopped as well
    recorder.Stop();
    EXPECT_FALSE(recorder.IsRunning());
  }
}

}  // namespace
