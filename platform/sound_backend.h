// Internal to the platform layer: the output backends behind the wave
// output calls, and the ALSA helpers the output, capture and mixer share.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>

#include "platform/sound_device.h"
#include "platform/wave_format.h"

// Plays PCM in the order it is given. Called from one device thread, except
// Interrupt and GetPlayedFrames, which any thread may call.
class VrWaveOutBackend {
 public:
  virtual ~VrWaveOutBackend() = default;
  // Plays (null) or hands over (ALSA) the bytes, queued by the program at
  // the time given; returns early when Interrupt is called. The number of
  // bytes that were taken.
  virtual size_t Play(const uint8_t* data, size_t bytes, std::chrono::steady_clock::time_point queued) = 0;
  // Called when the queue has run empty: start what is held back.
  virtual void Drain() {}
  // Makes a running Play return soon; cleared by the next Reset.
  virtual void Interrupt() = 0;
  // Drops everything not yet heard and sets the play head to 0.
  virtual void Reset() = 0;
  // Frames heard since the open or the last reset.
  virtual uint64_t GetPlayedFrames() = 0;
};

std::unique_ptr<VrWaveOutBackend> VrCreateNullWaveOut(const WAVEFORMATEX& format);
// Null when the ALSA device does not open with the format.
std::unique_ptr<VrWaveOutBackend> VrCreateAlsaWaveOut(const WAVEFORMATEX& format);

// Silences ALSA's own error printing (once per process).
void VrQuietAlsa();
