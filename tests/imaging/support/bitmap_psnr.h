// How close two 32-bit pictures are: the peak signal-to-noise ratio of their
// colour bytes (alpha left out) over a rectangle (the whole of the first
// picture unless given), 99 dB when they are equal.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "imaging/tpl/image.h"

namespace testimg {

inline double Psnr(const TPLImage& a, const TPLImage& b, int left = 0, int top = 0, int right = -1, int bottom = -1) {
  if (right < 0) right = a.width;
  if (bottom < 0) bottom = a.height;
  double sum = 0;
  int64_t count = 0;
  for (int y = top; y < bottom; ++y) {
    for (int x = left; x < right; ++x) {
      for (int c = 0; c < 3; ++c) {
        const double d = a.pixels[static_cast<ptrdiff_t>(y) * a.stride + x * 4 + c] -
                         b.pixels[static_cast<ptrdiff_t>(y) * b.stride + x * 4 + c];
        sum += d * d;
        ++count;
      }
    }
  }
  return sum == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / (sum / count));
}

}  // namespace testimg
