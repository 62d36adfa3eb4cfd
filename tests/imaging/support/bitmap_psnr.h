// How close two 32-bit pictures of one size are: the peak signal-to-noise
// ratio of their colour bytes (alpha left out), 99 dB when they are equal.
#pragma once

#include <cmath>
#include <cstdint>

#include "imaging/bitmap.h"

namespace testimg {

inline double Psnr(const ClBitmap& a, const ClBitmap& b) {
  double sum = 0;
  int64_t count = 0;
  for (int y = 0; y < a.height; ++y) {
    for (int x = 0; x < a.width * 4; ++x) {
      if (x % 4 == 3) continue;
      const double d = a.pixels[y * a.stride + x] - b.pixels[y * b.stride + x];
      sum += d * d;
      ++count;
    }
  }
  return sum == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / (sum / count));
}

}  // namespace testimg
