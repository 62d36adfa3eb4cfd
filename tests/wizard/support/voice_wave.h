// A voice-like test sound: syllables of a voiced tone (a 140 Hz buzz with
// falling harmonics, swelling and fading over 200 ms) with short breaths of
// faint noise between them, 16-bit mono at 22,050 Hz. Every eighth of a
// second holds part of a syllable, so a level meter reading it never falls
// quiet; the samples are the same on every run.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "media/riff_wave_file.h"

namespace testvoice {

constexpr int kRate = 22050;

constexpr double kPi = 3.14159265358979323846;

inline std::vector<int16_t> Samples(double seconds) {
  constexpr double kPitch = 140.0;
  constexpr double kSyllable = 0.2;
  constexpr double kBreath = 0.06;
  constexpr double kPeak = 0.55 * 32767.0;
  constexpr double kNoise = 300.0;
  constexpr int kHarmonics = 8;
  const size_t count = static_cast<size_t>(seconds * kRate);
  std::vector<int16_t> samples(count);
  uint32_t noise = 12345;
  for (size_t n = 0; n < count; ++n) {
    const double t = static_cast<double>(n) / kRate;
    const double inCycle = std::fmod(t, kSyllable + kBreath);
    noise = noise * 1664525u + 1013904223u;
    double value = (static_cast<double>(noise >> 16) / 32768.0 - 1.0) * kNoise;
    if (inCycle < kSyllable) {
      // Each syllable a little higher or lower than the last.
      const int syllable = static_cast<int>(t / (kSyllable + kBreath));
      const double pitch = kPitch * (1.0 + 0.08 * ((syllable * 7) % 5 - 2) / 2.0);
      double buzz = 0;
      for (int h = 1; h <= kHarmonics; ++h) buzz += std::sin(2 * kPi * pitch * h * t) / h;
      const double envelope = std::sin(kPi * inCycle / kSyllable);
      value += kPeak * envelope * buzz / 2.2;
    }
    samples[n] = static_cast<int16_t>(std::lround(std::fmax(-32768.0, std::fmin(32767.0, value))));
  }
  return samples;
}

// False when the file cannot be written.
inline bool WriteWave(const std::string& path, double seconds) {
  const std::vector<int16_t> samples = Samples(seconds);
  const WAVEFORMATEX format{WAVE_FORMAT_PCM, 1, kRate, kRate * 2, 2, 16, 0};
  ClRiffWaveFile file;
  if (file.Open(path.c_str(), &format, WAVE_FILE_WRITE) != S_OK) return false;
  UINT written = 0;
  const bool ok = file.Write(static_cast<UINT>(samples.size() * 2), reinterpret_cast<const BYTE*>(samples.data()),
                             &written) == S_OK;
  return file.Close() == S_OK && ok;
}

}  // namespace testvoice
