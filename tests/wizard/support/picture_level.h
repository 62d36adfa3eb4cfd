// The mean level of a picture's colour channels, to tell a brighter picture
// from a darker one.
#pragma once

#include <cstddef>
#include <cstdint>

#include "imaging/bitmap.h"

namespace testpicture {

// The mean of B, G and R over a 24- or 32-bit picture.
inline double MeanLevel(const ClBitmap& picture) {
  const int step = picture.bitsPerPixel / 8;
  double sum = 0;
  for (int y = 0; y < picture.height; ++y) {
    const uint8_t* row = picture.pixels + static_cast<ptrdiff_t>(y) * picture.stride;
    for (int x = 0; x < picture.width; ++x) sum += row[x * step] + row[x * step + 1] + row[x * step + 2];
  }
  return sum / (3.0 * picture.width * picture.height);
}

}  // namespace testpicture
