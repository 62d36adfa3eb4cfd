/*
 * Scales PCM samples in place. Both public functions go through Apply, which picks the sample
 * width; ForEachSample then works out one gain for each frame and hands it, with each sample's
 * address, to a small function that does the arithmetic.
 */
#include "media/sample_gain.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

constexpr int kUnsignedSilence = 128;

template <typename Sample>
Sample Scaled(Sample v, double gain) {
  double product = v * gain;
  // Clamped as a double, since converting a value outside the sample range to an integer is
  // undefined: 30000 times 2 gives 32767.
  product = std::clamp(product, static_cast<double>(std::numeric_limits<Sample>::min()),
                       static_cast<double>(std::numeric_limits<Sample>::max()));
  return static_cast<Sample>(product);
}

// Calls apply(sampleAddress, gain) for each sample of each frame.
template <typename Apply>
void ForEachSample(uint8_t* frames, int64_t count, int channels, int bytes, double from, double to, bool clampGain,
                   Apply apply) {
  // Dividing by count, not count - 1, leaves the end value to the frame after the last: from 0 to
  // 1 over 4 frames gives 0, 0.25, 0.5 and 0.75.
  const double step = count > 0 ? (to - from) / static_cast<double>(count) : 0;
  for (int64_t f = 0; f < count; ++f) {
    double gain = from + static_cast<double>(f) * step;
    if (clampGain) gain = std::clamp(gain, 0.0, 1.0);
    uint8_t* frame = frames + f * channels * bytes;
    for (int c = 0; c < channels; ++c) apply(frame + c * bytes, gain);
  }
}

void Apply(uint8_t* frames, int64_t count, int channels, int bits, double from, double to, bool clampGain) {
  switch (bits) {
    case 8:
      ForEachSample(frames, count, channels, 1, from, to, clampGain, [](uint8_t* p, double gain) {
        // Scaled around the silence level: 200 at gain 0.5 is 72 * 0.5 + 128 = 164.
        int v = static_cast<int>((*p - kUnsignedSilence) * gain) + kUnsignedSilence;
        *p = static_cast<uint8_t>(std::clamp(v, 0, 255));
      });
      break;
    case 16:
      if (!clampGain && from == to) {
        // The volume alone: one factor for every sample.
        auto* s = reinterpret_cast<int16_t*>(frames);
        const int64_t n = count * channels;
        for (int64_t i = 0; i < n; ++i) {
          int16_t v;
          std::memcpy(&v, s + i, 2);
          v = Scaled<int16_t>(v, from);
          std::memcpy(s + i, &v, 2);
        }
        break;
      }
      ForEachSample(frames, count, channels, 2, from, to, clampGain, [](uint8_t* p, double gain) {
        int16_t v;
        // memcpy reads the sample whatever the alignment of the frames.
        std::memcpy(&v, p, 2);
        v = Scaled<int16_t>(v, gain);
        std::memcpy(p, &v, 2);
      });
      break;
    case 32:
      ForEachSample(frames, count, channels, 4, from, to, clampGain, [](uint8_t* p, double gain) {
        int32_t v;
        std::memcpy(&v, p, 4);
        v = Scaled<int32_t>(v, gain);
        std::memcpy(p, &v, 4);
      });
      break;
    default:
      break;
  }
}

}  // namespace

void ApplyGainRamp(uint8_t* frames, int64_t count, int channels, int bitsPerSample, double from, double to) {
  Apply(frames, count, channels, bitsPerSample, from, to, true);
}

void ApplyVolume(uint8_t* frames, int64_t count, int channels, int bitsPerSample, double factor) {
  // Equal ends make the step 0. The factor is not clamped, so above 1 it amplifies.
  Apply(frames, count, channels, bitsPerSample, factor, factor, false);
}
