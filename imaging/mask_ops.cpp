// Operations with 8-bit masks: subtract, tint, composite, sub-pixel shift.
#include "imaging/pixel_ops.h"
#include "imaging/pixel_ops_support.h"

using namespace pixelops;

// Combines 8-bit masks with each other and with 32-bit pictures, row by row. The entry points
// check formats and sizes before they write a byte and return 0 when refused, 1 otherwise. The
// tints and the composite turn mask bytes into blend weights from 0 to 256, so that a full mask
// byte replaces the pixel completely. Except in the shift, a vector loop takes the bulk of a row
// and a scalar loop its last columns; the two must use the same arithmetic, or a seam would show
// where they meet.
int MaskSubtract(TPLImage* destination, const TPLImage* source) {
  if (!IsPair(destination, source, TPL_FORMAT_GRAY)) return 0;
  const int width = destination->width;
  for (int y = 0; y < destination->height; ++y) {
    uint8_t* d = Row(destination, y);
    const uint8_t* s = Row(source, y);
    int x = 0;
    // The subtraction saturates, so 10 - 20 gives 0 instead of wrapping to 246; the scalar tail
    // gets the same by comparing first.
    for (; x + 16 <= width; x += 16) Store4(d + x, _mm_subs_epu8(Load4(d + x), Load4(s + x)));
    for (; x < width; ++x) d[x] = d[x] > s[x] ? static_cast<uint8_t>(d[x] - s[x]) : 0;
  }
  return 1;
}

namespace {

// Sixteen mask bytes fill one register, and their pixels fill four.
constexpr int kTintPixelsPerStep = 16;

// Sixteen pixels with the opaque weights m + (m >> 7) of their mask bytes.
inline void TintSixteenOpaque(uint8_t* out, const uint8_t* in, const uint8_t* m, __m128i colour16) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i mask = Load4(m);
  for (int half = 0; half < 2; ++half) {
    const __m128i bytes = half == 0 ? _mm_unpacklo_epi8(mask, zero) : _mm_unpackhi_epi8(mask, zero);
    // The added top bit stretches 0..255 to 0..256: 127 stays 127, 128 becomes 129 and 255 becomes
    // 256.
    const __m128i weights = _mm_add_epi16(bytes, _mm_srli_epi16(bytes, 7));  // eight pixels
    // Each weight is doubled here and doubled again by the 32-bit unpacks below, so that all four
    // bytes of a pixel get its weight: w0 w0 w0 w0 w1 w1 w1 w1.
    const __m128i pairs[2] = {_mm_unpacklo_epi16(weights, weights), _mm_unpackhi_epi16(weights, weights)};
    for (int quarter = 0; quarter < 2; ++quarter) {
      // In bytes: a half is eight pixels of 4 bytes, a quarter is four.
      const int offset = 32 * half + 16 * quarter;
      const __m128i pixels = Load4(in + offset);
      const __m128i low =
          Lerp16(_mm_unpacklo_epi8(pixels, zero), colour16, _mm_unpacklo_epi32(pairs[quarter], pairs[quarter]));
      const __m128i high =
          Lerp16(_mm_unpackhi_epi8(pixels, zero), colour16, _mm_unpackhi_epi32(pairs[quarter], pairs[quarter]));
      Store4(out + offset, _mm_packus_epi16(low, high));
    }
  }
}

// Blends each pixel of `source` toward the colour with the weight its mask
// byte selects, into `picture` (which may be the source).
void TintRows(TPLImage* picture, const TPLImage* source, const TPLImage* mask, uint32_t color,
              const int32_t* weightOfMask) {
  const __m128i colors = _mm_set1_epi32(static_cast<int>(color));
  const int width = picture->width;
  for (int y = 0; y < picture->height; ++y) {
    uint8_t* p = Row(picture, y);
    const uint8_t* s = Row(source, y);
    const uint8_t* m = Row(mask, y);
    int x = 0;
    for (; x + 4 <= width; x += 4) Store4(p + 4 * x, Lerp4(Load4(s + 4 * x), colors, LookUp4(weightOfMask, m + x)));
    for (; x < width; ++x) Store1(p + 4 * x, Lerp1(Load1(s + 4 * x), color, weightOfMask[m[x]]));
  }
}

// TintRows with the opaque weights, computed instead of looked up.
void TintRowsOpaque(TPLImage* picture, const TPLImage* source, const TPLImage* mask, uint32_t color) {
  // The colour as 16-bit channels, twice over, to match the two pixels that each blend takes.
  const __m128i colour16 = _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(color)), _mm_setzero_si128());
  const int width = picture->width;
  for (int y = 0; y < picture->height; ++y) {
    uint8_t* p = Row(picture, y);
    const uint8_t* s = Row(source, y);
    const uint8_t* m = Row(mask, y);
    int x = 0;
    for (; x + kTintPixelsPerStep <= width; x += kTintPixelsPerStep)
      TintSixteenOpaque(p + 4 * x, s + 4 * x, m + x, colour16);
    for (; x < width; ++x) Store1(p + 4 * x, Lerp1(Load1(s + 4 * x), color, Widen(m[x])));
  }
}

bool TintArguments(const TPLImage* picture, const TPLImage* mask) {
  return IsPicture(picture, TPL_FORMAT_BGRA) && IsPicture(mask, TPL_FORMAT_GRAY) && SameSize(picture, mask);
}

}  // namespace

// Tints in place: every pixel is loaded before its own position is stored, so source and output
// can be one picture.
int TintThroughMaskOpaque(TPLImage* picture, const TPLImage* mask, ClRgb color) {
  return TintThroughMaskOpaqueFrom(picture, picture, mask, color);
}

int TintThroughMaskOpaqueFrom(TPLImage* output, const TPLImage* source, const TPLImage* mask, ClRgb color) {
  if (!TintArguments(output, mask) || !IsPair(output, source, TPL_FORMAT_BGRA)) return 0;
  TintRowsOpaque(output, source, mask, PixelOf(color.GetValue(), color.kind));
  return 1;
}

int TintThroughMask(TPLImage* picture, const TPLImage* mask, ClRgb color, int opacity) {
  if (!TintArguments(picture, mask)) return 0;
  // Nothing to blend, which counts as success; unsuitable pictures have already been refused.
  if (opacity <= 0) return 1;
  if (opacity >= 255) return TintThroughMaskOpaque(picture, mask, color);
  const int widenedOpacity = Widen(opacity);
  int32_t weights[256];
  // Opacity is folded into the table once, so the pixel loop only looks weights up. With opacity
  // 128 (widened to 129), mask byte 255 gives (129 * 256 + 128) >> 8 = 129 and mask byte 128 gives
  // 65.
  for (int m = 0; m < 256; ++m) weights[m] = (widenedOpacity * Widen(m) + 128) >> 8;
  TintRows(picture, picture, mask, PixelOf(color.GetValue(), color.kind), weights);
  return 1;
}

int CompositeThroughMask(TPLImage* destination, const TPLImage* mask, const TPLImage* source, TPLImage* output) {
  // Without an output the result replaces the destination. The output's size sets the area worked
  // on, so the other three pictures must reach at least as far.
  if (!output) output = destination;
  if (!IsPicture(output, TPL_FORMAT_BGRA) || !IsPicture(destination, TPL_FORMAT_BGRA) ||
      !IsPicture(source, TPL_FORMAT_BGRA) || !IsPicture(mask, TPL_FORMAT_GRAY) || !Covers(destination, output) ||
      !Covers(source, output) || !Covers(mask, output)) {
    return 0;
  }
  const int width = output->width;
  const __m128i zero = _mm_setzero_si128();
  const __m128i round = _mm_set1_epi32(255);
  for (int y = 0; y < output->height; ++y) {
    uint8_t* o = Row(output, y);
    const uint8_t* d = Row(destination, y);
    const uint8_t* s = Row(source, y);
    const uint8_t* m = Row(mask, y);
    int x = 0;
    for (; x + 4 <= width; x += 4) {
      const __m128i src = Load4(s + 4 * x);
      const __m128i alpha = _mm_srli_epi32(src, 24);
      // Four mask bytes, each widened to a 32-bit lane to line up with the alpha of its pixel.
      const __m128i maskBytes =
          _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(Load1(m + x))), zero), zero);
      // Adding 255 before the shift rounds up: 255 * 255 gives 255, and even 1 * 1 gives 1, so the
      // level is 0 only where alpha or mask is 0. The upper 16 bits of each lane are zero, so the
      // multiply-add yields the plain product.
      const __m128i level = _mm_srli_epi32(_mm_add_epi32(_mm_madd_epi16(alpha, maskBytes), round), 8);
      const __m128i under = Load4(d + 4 * x);
      // Level 0 everywhere (a transparent or unmasked run) keeps the destination.
      if (_mm_movemask_epi8(_mm_cmpeq_epi32(level, zero)) == 0xFFFF) {
        // Still stored, because the output may be another picture than the destination.
        Store4(o + 4 * x, under);
        continue;
      }
      const __m128i weight = _mm_add_epi32(level, _mm_srli_epi32(level, 7));
      Store4(o + 4 * x, Lerp4(under, src, weight));
    }
    for (; x < width; ++x) {
      const uint32_t src = Load1(s + 4 * x);
      const int level = (static_cast<int>(src >> 24) * m[x] + 255) >> 8;
      Store1(o + 4 * x, Lerp1(Load1(d + 4 * x), src, Widen(level)));
    }
  }
  return 1;
}

// Moves the mask right by dx/256 and down by dy/256 of a pixel, sharing each source byte among up
// to four neighbours. The destination must be at least one column and one row larger, to take what
// spills over the edges; whatever lies beyond that extra row and column is left untouched.
int ShiftMask(TPLImage* destination, const TPLImage* source, int dx, int dy) {
  if (!IsPicture(destination, TPL_FORMAT_GRAY) || !IsPicture(source, TPL_FORMAT_GRAY) ||
      source->width >= destination->width || source->height >= destination->height || dx < 0 || dx > 255 || dy < 0 ||
      dy > 255) {
    return 0;
  }
  const int fx = 256 - dx;
  const int fy = 256 - dy;
  const int width = source->width;
  const int height = source->height;
  // One pass more than the source has rows: the last has no current row and writes only the share
  // that the bottom row passes down.
  for (int k = 0; k <= height; ++k) {
    const uint8_t* current = k < height ? Row(source, k) : nullptr;
    const uint8_t* above = k > 0 ? Row(source, k - 1) : nullptr;
    uint8_t* out = Row(destination, k);
    int previous = 0;  // v(i - 1); columns outside the source count as 0
    for (int i = 0; i <= width; ++i) {
      int v = 0;
      // At most 255 * 256, since fy and dy add up to 256.
      if (i < width) v = (current ? current[i] * fy : 0) + (above ? above[i] * dy : 0);
      // The two horizontal weights also add up to 256, so the shift by 16 removes both scales and
      // the result fits a byte, rounded down. A lone 255 with dx 64 and dy 0 becomes 191 in its
      // own column and 63 in the next.
      out[i] = static_cast<uint8_t>((dx * previous + fx * v) >> 16);
      previous = v;
    }
  }
  return 1;
}
