// Sound files the tests make for themselves: wave files written byte
// by byte, MP3 files encoded through the platform layer.
#pragma once

#include <cmath>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "platform/sound_decoder.h"

namespace testsound {

// The generators return interleaved 16-bit samples, one value per channel for each frame, and the
// writers turn such a vector into a file. NumberedRamp gives sound whose position can be read back
// from its values, while Tone and Music give sound made of sines. WriteWav builds the whole file
// in memory through PutLe before writing it, and WriteMp3 hands the samples to VrWriteSoundFile. A
// file reads back as intended only when the writer gets the channel count and rate the samples
// were made with.
constexpr double kPi = 3.14159265358979323846;

// Appends the lowest `bytes` bytes of the value, least significant first, whatever the byte order
// of the machine: 0x1234 in 2 bytes gives 34 12. At most 4 bytes make sense, as the value has 32
// bits.
inline void PutLe(std::vector<uint8_t>& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// A canonical 16-bit PCM wave file.
inline void WriteWav(const std::string& path, const std::vector<int16_t>& samples, int channels, int rate) {
  std::vector<uint8_t> file;
  // The vector counts every channel's value, so the channel count plays no part here: 100 stereo
  // frames are 200 values and 400 bytes.
  const uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
  for (char c : std::string("RIFF")) file.push_back(static_cast<uint8_t>(c));
  // The RIFF size leaves out its own 8-byte header: 4 bytes of "WAVE", 24 of the format chunk and
  // 8 of the data chunk's header make 36. With 400 data bytes the field holds 436 and the file has
  // 444 bytes.
  PutLe(file, 36 + dataBytes, 4);
  for (char c : std::string("WAVEfmt ")) file.push_back(static_cast<uint8_t>(c));
  PutLe(file, 16, 4);
  PutLe(file, 1, 2);
  PutLe(file, static_cast<uint32_t>(channels), 2);
  PutLe(file, static_cast<uint32_t>(rate), 4);
  // Bytes per second, then bytes per frame: 44100 Hz stereo gives 176400 and 4.
  PutLe(file, static_cast<uint32_t>(rate * channels * 2), 4);
  PutLe(file, static_cast<uint32_t>(channels * 2), 2);
  PutLe(file, 16, 2);
  for (char c : std::string("data")) file.push_back(static_cast<uint8_t>(c));
  PutLe(file, dataBytes, 4);
  for (int16_t s : samples) PutLe(file, static_cast<uint16_t>(s), 2);
  // The temporary stream closes at the end of the statement, so the file is complete when the
  // function returns.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), file.size());
}

// Stereo frames whose samples number them: frame f holds f mod 32768 on
// the left and its negation on the right.
inline std::vector<int16_t> NumberedRamp(int frames) {
  std::vector<int16_t> s(static_cast<size_t>(frames) * 2);
  for (int f = 0; f < frames; ++f) {
    s[2 * f] = static_cast<int16_t>(f % 32768);
    // The remainder is at most 32767, so its negation fits 16 bits too. Frame 32768 starts again
    // at 0.
    s[2 * f + 1] = static_cast<int16_t>(-(f % 32768));
  }
  return s;
}

// The same sine in every channel, with `amplitude` as a fraction of full scale; above 1 the peaks
// no longer fit 16 bits. For 441 Hz at 44100 Hz a period is 100 frames, and the first peak falls
// on frame 25.
inline std::vector<int16_t> Tone(double frequency, int rate, int frames, int channels, double amplitude) {
  std::vector<int16_t> s(static_cast<size_t>(frames) * channels);
  for (int f = 0; f < frames; ++f) {
    auto v = static_cast<int16_t>(std::lround(amplitude * 32767 * std::sin(2 * kPi * frequency * f / rate)));
    for (int c = 0; c < channels; ++c) s[static_cast<size_t>(f) * channels + c] = v;
  }
  return s;
}

// A few seconds of music-like stereo sound.
inline std::vector<int16_t> Music(int rate, int frames) {
  std::vector<int16_t> s(static_cast<size_t>(frames) * 2);
  for (int f = 0; f < frames; ++f) {
    double t = static_cast<double>(f) / rate;
    double left = 0.4 * std::sin(2 * kPi * 440 * t) + 0.2 * std::sin(2 * kPi * 1234 * t);
    // The 3 Hz factor swings between 0.2 and 1, so the right side's loudness pulses. The left
    // peaks at no more than 0.6 of full scale and the right at 0.3, so neither overflows.
    double right = 0.3 * std::sin(2 * kPi * 660 * t) * (0.6 + 0.4 * std::sin(2 * kPi * 3 * t));
    s[2 * f] = static_cast<int16_t>(left * 32767);
    s[2 * f + 1] = static_cast<int16_t>(right * 32767);
  }
  return s;
}

inline bool WriteMp3(const std::string& path, const std::vector<int16_t>& samples, int channels, int rate) {
  // The encoder is given frames, not values: 88200 stereo values are 44100 frames. `channels` must
  // not be 0.
  return VrWriteSoundFile(path.c_str(), samples.data(), static_cast<int64_t>(samples.size() / channels), channels, rate,
                          128000);
}

}  // namespace testsound
