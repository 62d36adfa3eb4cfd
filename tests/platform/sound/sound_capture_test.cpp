/*
 * Tests sound capture with invented sources in place of microphones. A source is added, found by
 * enumeration or as the default, opened, and recorded into a buffer whose samples are compared
 * with VrFakeToneSample, which computes the expected tone for any sample number. One buffer test
 * runs in real time and one on a clock the test moves. The last two tests cover the modes without
 * capture devices or mixer.
 */
#include "platform/sound_capture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/audio_mixer.h"
#include "platform/clock.h"
#include "platform/sync.h"
#include "support/driven_clock.h"
#include "support/pump_until.h"
#include "support/sound_sink.h"

namespace {

constexpr DWORD kRate = 22050;
constexpr DWORD kChunk = 2205 * 2;  // 0.1 s of mono 16-bit
constexpr DWORD kChunkMs = 100;
// Sixteen chunks of 4410 bytes make a buffer of 70560 bytes, or 1.6 s.
constexpr int kChunks = 16;

// The default entry comes without a GUID, so hasGuid tells it apart from an entry whose GUID is
// all zero.
struct Listed {
  bool hasGuid;
  GUID guid;
  std::string description;
};

// The context is the vector passed in by List. Returning TRUE asks for the next device; FALSE
// would end the enumeration early.
BOOL Collect(GUID* guid, LPCSTR description, LPCSTR, LPVOID context) {
  static_cast<std::vector<Listed>*>(context)->push_back({guid != nullptr, guid ? *guid : GUID{}, description});
  return TRUE;
}

std::vector<Listed> List() {
  std::vector<Listed> devices;
  EXPECT_EQ(DirectSoundCaptureEnumerateA(&Collect, &devices), DS_OK);
  return devices;
}

class FakeCaptureTest : public ::testing::Test {
 protected:
  // Sources are shared by the whole process. They are removed here while m_mode is still in force,
  // as members are destroyed only after TearDown.
  void TearDown() override { VrRemoveFakeCaptureSources(); }
  SoundModeScope m_mode{"null"};
};

WAVEFORMATEX MonoFormat() {
  // One channel of 16 bits gives 2 bytes per sample and 44100 bytes per second.
  WAVEFORMATEX format{WAVE_FORMAT_PCM, 1, kRate, kRate * 2, 2, 16, 0};
  return format;
}

TEST_F(FakeCaptureTest, SourcesAreListedAfterTheDefaultEntryWithGuidsMadeFromTheirNames) {
  // Without a source there is no default entry either, so the list is empty and not one long.
  EXPECT_TRUE(List().empty());
  VrAddFakeCaptureSource({VR_FAKE_SILENCE, "Quiet room", 0, 0, nullptr});
  VrAddFakeCaptureSource({VR_FAKE_TONE, "Tone box", 440, 0.5, nullptr});
  std::vector<Listed> devices = List();
  ASSERT_EQ(devices.size(), 3u);
  EXPECT_FALSE(devices[0].hasGuid);
  EXPECT_EQ(devices[0].description, "default");
  EXPECT_EQ(devices[1].description, "Quiet room");
  EXPECT_EQ(devices[2].description, "Tone box");
  EXPECT_FALSE(devices[1].guid == devices[2].guid);
  // Tone box comes back alone and moves from place 2 to place 1, so an equal GUID cannot have been
  // made from its position.
  VrRemoveFakeCaptureSources();
  VrAddFakeCaptureSource({VR_FAKE_TONE, "Tone box", 440, 0.5, nullptr});
  EXPECT_TRUE(List()[1].guid == devices[2].guid);  // the same name, the same GUID

  IDirectSoundCapture* capture = nullptr;
  EXPECT_EQ(DirectSoundCaptureCreate(&devices[1].guid, &capture, nullptr), DSERR_NODRIVER);  // removed
  EXPECT_EQ(capture, nullptr);
  ASSERT_EQ(DirectSoundCaptureCreate(&devices[2].guid, &capture, nullptr), DS_OK);
  capture->Release();
}

TEST_F(FakeCaptureTest, ABufferFillsInRealTimeSignallingEachChunkAndLocksAcrossItsEnd) {
  VrAddFakeCaptureSource({VR_FAKE_TONE, "Tone box", 440, 0.5, nullptr});
  IDirectSoundCapture* capture = nullptr;
  ASSERT_EQ(DirectSoundCaptureCreate(nullptr, &capture, nullptr), DS_OK);  // the default: the first source
  WAVEFORMATEX format = MonoFormat();
  DSCBUFFERDESC description{sizeof(DSCBUFFERDESC), 0, kChunk * kChunks, 0, &format, 0, nullptr};
  IDirectSoundCaptureBuffer* buffer = nullptr;
  ASSERT_EQ(capture->CreateCaptureBuffer(&description, &buffer, nullptr), DS_OK);
  WAVEFORMATEX actual{};
  DWORD written = 0;
  EXPECT_EQ(buffer->GetFormat(&actual, sizeof(actual), &written), DS_OK);
  // The structure is packed, so its size is 18 bytes and not a padded 20.
  EXPECT_EQ(written, 18u);
  EXPECT_EQ(std::memcmp(&actual, &format, sizeof(format)), 0);

  // An auto-reset event: each successful wait uses up one signal, so the loop below can count
  // chunks although all positions share it.
  HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  std::vector<DSBPOSITIONNOTIFY> positions(kChunks);
  // A position is the last byte of its chunk, 4409 for the first, so the signal means the chunk is
  // complete.
  for (int i = 0; i < kChunks; ++i) positions[i] = {kChunk * (i + 1) - 1, event};
  IDirectSoundNotify* notify = nullptr;
  ASSERT_EQ(buffer->GetNotify(&notify), DS_OK);
  ASSERT_EQ(notify->SetNotificationPositions(kChunks, positions.data()), DS_OK);
  const DWORD start = timeGetTime();
  ASSERT_EQ(buffer->Start(DSCBSTART_LOOPING), DS_OK);
  EXPECT_EQ(notify->SetNotificationPositions(kChunks, positions.data()), DSERR_INVALIDPARAM);  // while capturing
  // Eighteen chunks: the capture has wrapped around the 16-chunk buffer.
  const auto patience = static_cast<DWORD>(vrtest::kPatience.count());
  for (int i = 0; i < 18; ++i) ASSERT_EQ(WaitForSingleObject(event, patience), WAIT_OBJECT_0);
  // Eighteen chunks last 1800 ms, and one chunk of tolerance lowers the bound to 1700.
  EXPECT_GE(timeGetTime() - start, 1800u - kChunkMs);  // in real time: never sooner
  DWORD position = 0;
  buffer->GetCurrentPosition(nullptr, &position);
  const DWORD captured = timeGetTime() - start;
  // Eighteen chunks less the sixteen of one full round leave the position at least two chunks in.
  EXPECT_GE(position, 2 * kChunk);
  // No further than the time since the start allows (a busy machine may
  // have let the capture run on, round the buffer once more).
  if (captured < (2 * kChunks - 1) * kChunkMs) {
    // After 1850 ms, for example, the bound is 18 + 1 - 16 = 3 chunks. From 3100 ms on the
    // position may be close to wrapping again, so the check is left out.
    EXPECT_LT(position, (captured / kChunkMs + 1 - kChunks) * kChunk);
  }
  // Stopped before the samples are compared, so the capture does not write over them meanwhile.
  buffer->Stop();

  // The last 3 chunks, from chunk 15 on: one region to the end, one from the start.
  void* first = nullptr;
  void* second = nullptr;
  DWORD firstBytes = 0, secondBytes = 0;
  // The request starts at byte 66150 and wants 13230. Only 4410 fit before the end at 70560, and
  // the other 8820 come from the start.
  ASSERT_EQ(buffer->Lock(15 * kChunk, 3 * kChunk, &first, &firstBytes, &second, &secondBytes, 0), DS_OK);
  EXPECT_EQ(firstBytes, kChunk);
  EXPECT_EQ(secondBytes, 2 * kChunk);
  const int16_t* samples = static_cast<const int16_t*>(first);
  for (DWORD n = 0; n < firstBytes / 2; n += 97)
    EXPECT_EQ(samples[n], VrFakeToneSample(440, 0.5, kRate, 15 * kChunk / 2 + n)) << n;
  samples = static_cast<const int16_t*>(second);
  // The sample number runs on from 35280, so the tone must continue across the wrap without
  // starting over. Every 97th sample is enough to show a shift.
  for (DWORD n = 0; n < secondBytes / 2; n += 97)
    EXPECT_EQ(samples[n], VrFakeToneSample(440, 0.5, kRate, 16 * kChunk / 2 + n)) << n;
  buffer->Unlock(first, firstBytes, second, secondBytes);
  ASSERT_EQ(buffer->Lock(0, kChunk, &first, &firstBytes, &second, &secondBytes, 0), DS_OK);
  // A range that does not cross the end is a single region, and the second comes back null and
  // empty.
  EXPECT_EQ(second, nullptr);
  EXPECT_EQ(secondBytes, 0u);
  notify->Release();
  buffer->Release();
  capture->Release();
  CloseHandle(event);
  EXPECT_EQ(VrFakeToneSample(440, 0.5, kRate, 0), 0);
}

// On the clock the test drives, a buffer holds exactly the whole 10-ms
// pieces the clock has reached; one that does not loop stops full, its
// first samples kept.
TEST_F(FakeCaptureTest, OnADrivenClockABufferHoldsWhatTheClockReachedAndOneThatDoesNotLoopStopsFull) {
  // Integer division gives 220 samples per piece, so 440 bytes.
  constexpr DWORD kPieceBytes = kRate / 100 * 2;
  vrtest::DrivenClock clock;
  VrAddFakeCaptureSource({VR_FAKE_TONE, "Tone box", 440, 0.5, nullptr});
  IDirectSoundCapture* capture = nullptr;
  ASSERT_EQ(DirectSoundCaptureCreate(nullptr, &capture, nullptr), DS_OK);
  WAVEFORMATEX format = MonoFormat();
  DSCBUFFERDESC description{sizeof(DSCBUFFERDESC), 0, kChunk * kChunks, 0, &format, 0, nullptr};
  IDirectSoundCaptureBuffer* buffer = nullptr;
  ASSERT_EQ(capture->CreateCaptureBuffer(&description, &buffer, nullptr), DS_OK);
  ASSERT_EQ(buffer->Start(0), DS_OK);
  auto position = [buffer] {
    // Starts at a value no position can have, so a call that writes nothing is not mistaken for
    // position 0.
    DWORD at = ~0u;
    buffer->GetCurrentPosition(nullptr, &at);
    return at;
  };
  ASSERT_TRUE(VrWaitForFakeCapture());
  EXPECT_EQ(position(), 0u);
  for (DWORD reached : {250u, 1000u}) {
    SCOPED_TRACE(reached);
    // The clock moves by steps, not to a time: 250 first, then 750 to reach 1000.
    ASSERT_TRUE(vrtest::DrivenClock::Advance(reached - (reached == 250u ? 0u : 250u)));
    const DWORD bytes = reached * kRate / 1000 * 2;
    // At 250 ms the rate gives 11024 bytes, and whole pieces of 440 make 11000. At 1000 ms, 44100
    // becomes 44000.
    EXPECT_EQ(position(), bytes - bytes % kPieceBytes);
  }
  // Past the 1.6 s it holds: full, and the capture ends by itself.
  ASSERT_TRUE(vrtest::DrivenClock::Advance(1000));
  // Two seconds have passed and the buffer holds 1.6, so the position has returned to the start.
  EXPECT_EQ(position(), 0u);
  void* first = nullptr;
  DWORD firstBytes = 0;
  // With this flag the length of 0 is ignored and the whole buffer is locked.
  ASSERT_EQ(buffer->Lock(0, 0, &first, &firstBytes, nullptr, nullptr, DSCBLOCK_ENTIREBUFFER), DS_OK);
  ASSERT_EQ(firstBytes, kChunk * kChunks);
  const int16_t* samples = static_cast<const int16_t*>(first);
  // Sample numbers count from 0, so a capture that had run on past the end would have replaced
  // these.
  for (DWORD n = 0; n < firstBytes / 2; n += 97) ASSERT_EQ(samples[n], VrFakeToneSample(440, 0.5, kRate, n)) << n;
  // Steps of 97 do not land on the last sample, so it is checked separately to show the buffer was
  // filled to its end.
  EXPECT_EQ(samples[firstBytes / 2 - 1], VrFakeToneSample(440, 0.5, kRate, firstBytes / 2 - 1));
  buffer->Unlock(first, firstBytes, nullptr, 0);
  buffer->Stop();
  buffer->Release();
  capture->Release();
}

TEST(CaptureWithoutDevices, NoneModeListsNothingAndOpensNothing) {
  SoundModeScope mode("none");
  // The source is added on purpose: in this mode it must stay hidden. No fixture is used here, so
  // the test removes it itself.
  VrAddFakeCaptureSource({VR_FAKE_SILENCE, "Quiet room", 0, 0, nullptr});
  EXPECT_TRUE(List().empty());
  IDirectSoundCapture* capture = nullptr;
  EXPECT_EQ(DirectSoundCaptureCreate(nullptr, &capture, nullptr), DSERR_NODRIVER);
  VrRemoveFakeCaptureSources();
}

TEST(MixerWithoutCard, EveryCallFails) {
  SoundModeScope mode("null");
  EXPECT_EQ(mixerGetNumDevs(), 0u);
  MIXERCAPSA caps{};
  EXPECT_EQ(mixerGetDevCapsA(0, &caps, sizeof(caps)), MMSYSERR_BADDEVICEID);
  HMIXER mixer = nullptr;
  EXPECT_EQ(mixerOpen(&mixer, 0, 0, 0, MIXER_OBJECTF_MIXER), MMSYSERR_BADDEVICEID);
  MIXERLINEA line{};
  // The structure's size must be filled in before the call, as the mixer interface requires.
  line.cbStruct = sizeof(line);
  line.dwComponentType = MIXERLINE_COMPONENTTYPE_DST_SPEAKERS;
  // The failed open left the handle null, so the error is about the handle and no longer about the
  // device number.
  EXPECT_EQ(mixerGetLineInfoA(mixer, &line, MIXER_GETLINEINFOF_COMPONENTTYPE), MMSYSERR_INVALHANDLE);
}

}  // namespace
