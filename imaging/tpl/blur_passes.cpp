/*
 * Holds the byte-at-a-time form of both blur passes and picks the pass set to run. Each output
 * byte is a weighted sum of a centre and its neighbours at equal distances on both sides, divided
 * by 256. One-tap kernels leave early as row copies.
 */
#include "imaging/tpl/blur_passes.h"

#include <cstring>

#include "imaging/tpl/cpu_detect.h"

namespace {

void CopyRows(uint8_t* dst, ptrdiff_t dstStride, const uint8_t* src, ptrdiff_t srcStride, size_t rowBytes, int rows) {
  for (int y = 0; y < rows; ++y) std::memcpy(dst + y * dstStride, src + y * srcStride, rowBytes);
}

// A lone tap of 255 must not be multiplied: 200 × 255 >> 8 would give 199, darkening the picture.
bool IsCopy(const TPLBlurPassArgs& args) { return args.tapCount <= 1; }

void BlurRowsPlain(const TPLBlurPassArgs& args, uint8_t* dst, ptrdiff_t dstStride, const uint8_t* src,
                   ptrdiff_t srcStride) {
  if (args.width <= 0) return;
  if (IsCopy(args)) {
    CopyRows(dst, dstStride, src, srcStride, size_t(args.width) * args.bytesPerPixel, args.height);
    return;
  }
  for (int y = 0; y < args.height; ++y)
    TPLBlurRowSpanPlain(args, dst + y * dstStride, src + y * srcStride, 0, args.width);
}

void BlurColumnsPlain(const TPLBlurPassArgs& args, uint8_t* dst, ptrdiff_t dstStride, const uint8_t* src,
                      ptrdiff_t srcStride, int firstRow, int rowCount) {
  if (args.width <= 0) return;
  size_t rowBytes = size_t(args.width) * args.bytesPerPixel;
  if (IsCopy(args)) {
    CopyRows(dst, dstStride, src + firstRow * srcStride, srcStride, rowBytes, rowCount);
    return;
  }
  const int h = args.tapCount - 1;
  const int bpp = args.bytesPerPixel;
  for (int row = 0; row < rowCount; ++row) {
    const int y = firstRow + row;
    const uint8_t* centre = src + y * srcStride;
    uint8_t* out = dst + row * dstStride;
    for (size_t i = 0; i < rowBytes; ++i) {
      unsigned v = centre[i];
      if (args.keepAlpha && i % bpp == 3) {
        out[i] = static_cast<uint8_t>(v);
        continue;
      }
      unsigned sum = args.taps[0] * v;
      for (int k = 1; k <= h; ++k) {
        // Bounds are those of the whole input, not the requested band, so a band's first row still
        // uses the rows above it.
        unsigned above = y - k >= 0 ? src[(y - k) * srcStride + ptrdiff_t(i)] : v;
        unsigned below = y + k < args.height ? src[(y + k) * srcStride + ptrdiff_t(i)] : v;
        sum += args.taps[k] * (above + below);
      }
      // Taps totalling 256 keep the sum at or below 256 × 255, so the shift fits a byte. It rounds
      // down: taps {128, 64} over 50, 100, 200 give 28800 >> 8 = 112.
      out[i] = static_cast<uint8_t>(sum >> 8);
    }
  }
}

}  // namespace

// The rows must not overlap: filtering in place would read left neighbours that were already
// blurred. Neighbours are limited by the full width, not the span, so adjoining spans join without
// a seam.
void TPLBlurRowSpanPlain(const TPLBlurPassArgs& args, uint8_t* dstRow, const uint8_t* srcRow, int xBegin, int xEnd) {
  const int h = args.tapCount - 1;
  const int bpp = args.bytesPerPixel;
  const int width = args.width;
  for (int x = xBegin; x < xEnd; ++x) {
    for (int c = 0; c < bpp; ++c) {
      unsigned v = srcRow[x * bpp + c];
      if (args.keepAlpha && c == 3) {
        dstRow[x * bpp + c] = static_cast<uint8_t>(v);
        continue;
      }
      unsigned sum = args.taps[0] * v;
      for (int k = 1; k <= h; ++k) {
        unsigned left = x - k >= 0 ? srcRow[(x - k) * bpp + c] : v;
        unsigned right = x + k < width ? srcRow[(x + k) * bpp + c] : v;
        sum += args.taps[k] * (left + right);
      }
      dstRow[x * bpp + c] = static_cast<uint8_t>(sum >> 8);
    }
  }
}

// The AVX2 passes also call these for one-tap kernels, and for columns when rows are under 32
// bytes.
const TPLBlurPasses kTPLPlainBlurPasses = {BlurRowsPlain, BlurColumnsPlain};

const TPLBlurPasses& TPLChooseBlurPasses() {
  const int level = TPLGetCPULevel();
  if (level >= TPL_CPU_SSE2 && TPLHasAvx2()) return kTPLAvx2BlurPasses;
  return level > TPL_CPU_PLAIN ? kTPLSse2BlurPasses : kTPLPlainBlurPasses;
}
