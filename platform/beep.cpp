/*
 * Plays a sine tone and blocks until the output has finished it. The samples are built in memory,
 * handed to a wave output as one buffer, and the output's callback sets an event that the caller
 * waits on. Buffer, header and event belong to the call, so the device must be done with them
 * before it returns.
 */
#include "platform/beep.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/last_error.h"
#include "platform/sync.h"
#include "platform/wave_out.h"

namespace {

constexpr DWORD kLowestHertz = 37;
constexpr DWORD kHighestHertz = 32767;
constexpr DWORD kSampleRate = 44100;
constexpr double kAmplitude = 12000.0;
// Short ramps at both ends keep the tone from clicking.
constexpr DWORD kRampFrames = kSampleRate / 500;

// The instance value is the event handle given to waveOutOpen; messages other than the finished
// buffer are ignored.
void ToneDone(HWAVEOUT, UINT message, DWORD_PTR instance, DWORD_PTR, DWORD_PTR) {
  if (message == MM_WOM_DONE) SetEvent(reinterpret_cast<HANDLE>(instance));
}

std::vector<int16_t> Tone(DWORD hertz, DWORD frames) {
  std::vector<int16_t> samples(frames);
  const double step = 2.0 * M_PI * hertz / kSampleRate;
  for (DWORD i = 0; i < frames; ++i) {
    // Distance to the nearer end, so the first and last samples are zero. With 88 ramp frames,
    // frame 44 plays at half amplitude.
    const DWORD edge = std::min(i, frames - 1 - i);
    const double ramp = edge < kRampFrames ? static_cast<double>(edge) / kRampFrames : 1.0;
    samples[i] = static_cast<int16_t>(std::lround(kAmplitude * ramp * std::sin(step * i)));
  }
  return samples;
}

}  // namespace

BOOL Beep(DWORD hertz, DWORD milliseconds) {
  if (hertz < kLowestHertz || hertz > kHighestHertz) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Widened to 64 bits because the product passes 32 bits beyond about 97 seconds. One millisecond
  // gives 44 frames; zero gives none and succeeds without opening a device.
  const DWORD frames = static_cast<DWORD>(static_cast<uint64_t>(milliseconds) * kSampleRate / 1000);
  if (frames == 0) return TRUE;
  std::vector<int16_t> samples = Tone(hertz, frames);
  HANDLE done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  if (!done) return FALSE;
  WAVEFORMATEX format{};
  format.wFormatTag = WAVE_FORMAT_PCM;
  format.nChannels = 1;
  format.nSamplesPerSec = kSampleRate;
  format.wBitsPerSample = 16;
  format.nBlockAlign = 2;
  format.nAvgBytesPerSec = kSampleRate * 2;
  HWAVEOUT device = nullptr;
  if (waveOutOpen(&device, WAVE_MAPPER, &format, reinterpret_cast<DWORD_PTR>(&ToneDone),
                  reinterpret_cast<DWORD_PTR>(done), CALLBACK_FUNCTION) != MMSYSERR_NOERROR) {
    CloseHandle(done);
    return FALSE;
  }
  WAVEHDR header{};
  header.lpData = reinterpret_cast<LPSTR>(samples.data());
  header.dwBufferLength = frames * 2;
  bool played = waveOutPrepareHeader(device, &header, sizeof header) == MMSYSERR_NOERROR &&
                waveOutWrite(device, &header, sizeof header) == MMSYSERR_NOERROR;
  // Waiting after a failed prepare or write would never end, since no buffer was queued to set the
  // event.
  if (played) WaitForSingleObject(done, INFINITE);
  // The reset takes back any queued buffer, which must happen before it can be unprepared. The
  // event is closed last, as the callback uses it until the device is closed.
  waveOutReset(device);
  waveOutUnprepareHeader(device, &header, sizeof header);
  waveOutClose(device);
  CloseHandle(done);
  return played ? TRUE : FALSE;
}
