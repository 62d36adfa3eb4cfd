// SSE2 blur passes. Every output byte is (t0·c + Σ t_k·(a_k + b_k)) >> 8 over
// 16-bit lanes: a kernel summing to 256 keeps every partial sum at or below
// 256 × 255 = 65,280, so the unsigned 16-bit arithmetic is exact and the
// bytes equal the plain passes'.
#include <emmintrin.h>

#include "imaging/tpl/blur_passes.h"

namespace {

// Bounds the arrays on the stack. Both passes send h >= 1024 to the plain code, so index k - 1
// stays inside them.
constexpr int kMaxSideTaps = 1024;

// Each tap is copied into all eight 16-bit lanes once per pass, so the span loops only multiply.
// sideTaps[k - 1] belongs to distance k.
struct SpanKernel {
  __m128i centreTap;
  __m128i sideTaps[kMaxSideTaps];
  int sideCount;
  __m128i alphaMask;  // bytes copied from the centre instead of filtered
  bool keepAlpha;
};

// Writes tapCount - 1 side taps without a bounds check, so the caller must compare the count with
// kMaxSideTaps first.
void PrepareKernel(const TPLBlurPassArgs& args, SpanKernel* kernel) {
  kernel->centreTap = _mm_set1_epi16(args.taps[0]);
  kernel->sideCount = args.tapCount - 1;
  for (int k = 1; k < args.tapCount; ++k) kernel->sideTaps[k - 1] = _mm_set1_epi16(args.taps[k]);
  kernel->keepAlpha = args.keepAlpha;
  // The top byte of a little-endian 32-bit lane is byte 3 of a pixel, so the mask fits only
  // vectors that start on a 4-byte pixel boundary.
  kernel->alphaMask = args.keepAlpha ? _mm_set1_epi32(static_cast<int>(0xFF000000u)) : _mm_setzero_si128();
}

inline __m128i Filter16(const SpanKernel& kernel, const uint8_t* centre, const uint8_t* const* minus,
                        const uint8_t* const* plus, size_t j) {
  const __m128i zero = _mm_setzero_si128();
  __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(centre + j));
  __m128i accLo = _mm_mullo_epi16(_mm_unpacklo_epi8(c, zero), kernel.centreTap);
  __m128i accHi = _mm_mullo_epi16(_mm_unpackhi_epi8(c, zero), kernel.centreTap);
  for (int k = 0; k < kernel.sideCount; ++k) {
    __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(minus[k] + j));
    __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(plus[k] + j));
    // Adding the pair first saves one multiplication per distance; the sum is at most 510 and fits
    // its lane.
    __m128i sumLo = _mm_add_epi16(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero));
    __m128i sumHi = _mm_add_epi16(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero));
    accLo = _mm_add_epi16(accLo, _mm_mullo_epi16(sumLo, kernel.sideTaps[k]));
    accHi = _mm_add_epi16(accHi, _mm_mullo_epi16(sumHi, kernel.sideTaps[k]));
  }
  // After the shift a lane holds at most 255, so the pack never saturates.
  __m128i result = _mm_packus_epi16(_mm_srli_epi16(accLo, 8), _mm_srli_epi16(accHi, 8));
  if (kernel.keepAlpha)
    result = _mm_or_si128(_mm_andnot_si128(kernel.alphaMask, result), _mm_and_si128(kernel.alphaMask, c));
  return result;
}

// Filters n bytes; byte j's neighbours at distance k are minus[k-1][j] and
// plus[k-1][j]. The span starts on a pixel boundary and out never overlaps
// the inputs.
void FilterSpan(const SpanKernel& kernel, const TPLBlurPassArgs& args, uint8_t* out, const uint8_t* centre,
                const uint8_t* const* minus, const uint8_t* const* plus, size_t n) {
  size_t j = 0;
  if (n >= 16) {
    for (; j + 16 <= n; j += 16)
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + j), Filter16(kernel, centre, minus, plus, j));
    if (j < n) {  // the last bytes again as one overlapping vector
      // With n = 20 the loop writes bytes 0 to 15 and this vector bytes 4 to 19. Bytes 4 to 15 get
      // the same values again because the inputs are untouched. With 4-byte pixels n - 16 is still
      // a pixel boundary, which the alpha mask needs.
      j = n - 16;
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + j), Filter16(kernel, centre, minus, plus, j));
    }
    return;
  }
  // Spans under 16 bytes cannot fill a vector and are done bytewise with the same sum and shift.
  const int bpp = args.bytesPerPixel;
  for (; j < n; ++j) {
    unsigned v = centre[j];
    if (args.keepAlpha && j % bpp == 3) {
      out[j] = static_cast<uint8_t>(v);
      continue;
    }
    unsigned sum = args.taps[0] * v;
    for (int k = 0; k < kernel.sideCount; ++k) sum += args.taps[k + 1] * unsigned(minus[k][j] + plus[k][j]);
    out[j] = static_cast<uint8_t>(sum >> 8);
  }
}

// Splits each row into a plain left edge, a vector interior and a plain right edge. For width 10
// and four taps, h is 3: pixels 0 to 2 and 7 to 9 are plain, 3 to 6 are filtered as one span.
void BlurRowsSse2(const TPLBlurPassArgs& args, uint8_t* dst, ptrdiff_t dstStride, const uint8_t* src,
                  ptrdiff_t srcStride) {
  const int h = args.tapCount - 1;
  if (args.width <= 0 || h == 0 || h >= kMaxSideTaps) {
    kTPLPlainBlurPasses.rows(args, dst, dstStride, src, srcStride);
    return;
  }
  SpanKernel kernel;
  PrepareKernel(args, &kernel);
  const int bpp = args.bytesPerPixel;
  const int interiorEnd = args.width - h;  // pixels [h, width - h) see no edge
  const uint8_t* minus[kMaxSideTaps];
  const uint8_t* plus[kMaxSideTaps];
  for (int y = 0; y < args.height; ++y) {
    const uint8_t* srcRow = src + y * srcStride;
    uint8_t* dstRow = dst + y * dstStride;
    // No pixel has all its neighbours here. Going on would turn a negative interiorEnd - h into a
    // huge size_t length.
    if (interiorEnd <= h) {
      TPLBlurRowSpanPlain(args, dstRow, srcRow, 0, args.width);
      continue;
    }
    TPLBlurRowSpanPlain(args, dstRow, srcRow, 0, h);
    const uint8_t* centre = srcRow + ptrdiff_t(h) * bpp;
    // Stepping by whole pixels makes byte j meet the same channel in every neighbour.
    for (int k = 1; k <= h; ++k) {
      minus[k - 1] = centre - ptrdiff_t(k) * bpp;
      plus[k - 1] = centre + ptrdiff_t(k) * bpp;
    }
    FilterSpan(kernel, args, dstRow + ptrdiff_t(h) * bpp, centre, minus, plus, size_t(interiorEnd - h) * bpp);
    TPLBlurRowSpanPlain(args, dstRow, srcRow, interiorEnd, args.width);
  }
}

// src points at image row 0, while dst receives row firstRow as its own row 0.
void BlurColumnsSse2(const TPLBlurPassArgs& args, uint8_t* dst, ptrdiff_t dstStride, const uint8_t* src,
                     ptrdiff_t srcStride, int firstRow, int rowCount) {
  const int h = args.tapCount - 1;
  if (args.width <= 0 || h == 0 || h >= kMaxSideTaps) {
    kTPLPlainBlurPasses.columns(args, dst, dstStride, src, srcStride, firstRow, rowCount);
    return;
  }
  SpanKernel kernel;
  PrepareKernel(args, &kernel);
  const size_t rowBytes = size_t(args.width) * args.bytesPerPixel;
  const uint8_t* minus[kMaxSideTaps];
  const uint8_t* plus[kMaxSideTaps];
  for (int row = 0; row < rowCount; ++row) {
    const int y = firstRow + row;
    const uint8_t* centre = src + y * srcStride;
    for (int k = 1; k <= h; ++k) {
      // A neighbour row outside the image is replaced by the centre row, not by the nearest edge
      // row: for y = 1 and k = 2 the upper tap weighs row 1. The total weight is unchanged.
      minus[k - 1] = y - k >= 0 ? src + (y - k) * srcStride : centre;
      plus[k - 1] = y + k < args.height ? src + (y + k) * srcStride : centre;
    }
    FilterSpan(kernel, args, dst + row * dstStride, centre, minus, plus, rowBytes);
  }
}

}  // namespace

const TPLBlurPasses kTPLSse2BlurPasses = {BlurRowsSse2, BlurColumnsSse2};
