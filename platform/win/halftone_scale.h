// The scaling of StretchDIBits in HALFTONE mode: each target pixel is the
// mean of the source pixels it covers (fractions of edge pixels weighted)
// when shrinking, and the source pixel under its centre when enlarging;
// each axis on its own. Rows of 24- or 32-bit B,G,R(,X) pixels are read in
// place; target pixels are 32-bit B,G,R with an opaque fourth byte.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vrwin {

struct HalftoneSource {
  const uint8_t* first;  // the rectangle's first pixel
  ptrdiff_t stride;      // bytes from one of its rows to the next
  int bytesPerPixel;     // 3 or 4
  int width, height;     // the rectangle's size
};

// The target rectangle's size and which way it runs, and the part of it to
// write: columns [left, right) and rows [top, bottom) of the rectangle,
// written from `out` (that part's first pixel) with `outStride`.
struct HalftoneTarget {
  int width, height;
  bool mirrorX, mirrorY;
  int left, top, right, bottom;
  uint8_t* out;
  ptrdiff_t outStride;
};

void HalftoneStretch(const HalftoneSource& source, const HalftoneTarget& target);

}  // namespace vrwin
