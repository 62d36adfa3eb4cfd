// Operations with 8-bit masks: subtract, tint, composite, sub-pixel shift.
#include "imaging/pixel_ops.h"
#include "imaging/pixel_ops_support.h"

using namespace pixelops;

int MaskSubtract(TPLImage* destination, const TPLImage* source) {
  if (!IsPair(destination, source, TPL_FORMAT_GRAY)) return 0;
  const int width = destination->width;
  for (int y = 0; y < destination->height; ++y) {
    uint8_t* d = Row(destination, y);
    const uint8_t* s = Row(source, y);
    int x = 0;
    for (; x + 16 <= width; x += 16) Store4(d + x, _mm_subs_epu8(Load4(d + x), Load4(s + x)));
    for (; x < width; ++x) d[x] = d[x] > s[x] ? static_cast<uint8_t>(d[x] - s[x]) : 0;
  }
  return 1;
}

namespace {

// Blends each pixel toward the colour with the weight its mask byte selects.
void TintRows(TPLImage* picture, const TPLImage* mask, uint32_t color, const int32_t* weightOfMask) {
  const __m128i colors = _mm_set1_epi32(static_cast<int>(color));
  const int width = picture->width;
  for (int y = 0; y < picture->height; ++y) {
    uint8_t* p = Row(picture, y);
    const uint8_t* m = Row(mask, y);
    int x = 0;
    for (; x + 4 <= width; x += 4) Store4(p + 4 * x, Lerp4(Load4(p + 4 * x), colors, LookUp4(weightOfMask, m + x)));
    for (; x < width; ++x) Store1(p + 4 * x, Lerp1(Load1(p + 4 * x), color, weightOfMask[m[x]]));
  }
}

bool TintArguments(const TPLImage* picture, const TPLImage* mask) {
  return IsPicture(picture, TPL_FORMAT_BGRA) && IsPicture(mask, TPL_FORMAT_GRAY) && SameSize(picture, mask);
}

}  // namespace

int TintThroughMaskOpaque(TPLImage* picture, const TPLImage* mask, ClRgb color) {
  if (!TintArguments(picture, mask)) return 0;
  int32_t weights[256];
  for (int m = 0; m < 256; ++m) weights[m] = Widen(m);
  TintRows(picture, mask, PixelOf(color.GetValue(), color.kind), weights);
  return 1;
}

int TintThroughMask(TPLImage* picture, const TPLImage* mask, ClRgb color, int opacity) {
  if (!TintArguments(picture, mask)) return 0;
  if (opacity <= 0) return 1;
  if (opacity >= 255) return TintThroughMaskOpaque(picture, mask, color);
  const int widenedOpacity = Widen(opacity);
  int32_t weights[256];
  for (int m = 0; m < 256; ++m) weights[m] = (widenedOpacity * Widen(m) + 128) >> 8;
  TintRows(picture, mask, PixelOf(color.GetValue(), color.kind), weights);
  return 1;
}

int CompositeThroughMask(TPLImage* destination, const TPLImage* mask, const TPLImage* source, TPLImage* output) {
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
      const __m128i maskBytes =
          _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(Load1(m + x))), zero), zero);
      const __m128i level = _mm_srli_epi32(_mm_add_epi32(_mm_madd_epi16(alpha, maskBytes), round), 8);
      const __m128i weight = _mm_add_epi32(level, _mm_srli_epi32(level, 7));
      Store4(o + 4 * x, Lerp4(Load4(d + 4 * x), src, weight));
    }
    for (; x < width; ++x) {
      const uint32_t src = Load1(s + 4 * x);
      const int level = (static_cast<int>(src >> 24) * m[x] + 255) >> 8;
      Store1(o + 4 * x, Lerp1(Load1(d + 4 * x), src, Widen(level)));
    }
  }
  return 1;
}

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
  for (int k = 0; k <= height; ++k) {
    const uint8_t* current = k < height ? Row(source, k) : nullptr;
    const uint8_t* above = k > 0 ? Row(source, k - 1) : nullptr;
    uint8_t* out = Row(destination, k);
    int previous = 0;  // v(i - 1); columns outside the source count as 0
    for (int i = 0; i <= width; ++i) {
      int v = 0;
      if (i < width) v = (current ? current[i] * fy : 0) + (above ? above[i] * dy : 0);
      out[i] = static_cast<uint8_t>((dx * previous + fx * v) >> 16);
      previous = v;
    }
  }
  return 1;
}
