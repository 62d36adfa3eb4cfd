// Argument checks and packed-arithmetic helpers shared by the pixel operations.
#pragma once

#include <emmintrin.h>

#include <cstddef>
#include <cstdint>

#include "imaging/tpl/image.h"

namespace pixelops {

// A picture with pixels, of the format, with a size that is not negative.
inline bool IsPicture(const TPLImage* image, int format) {
  return image && image->pixels && image->format == format && image->width >= 0 && image->height >= 0;
}
inline bool SameSize(const TPLImage* a, const TPLImage* b) { return a->width == b->width && a->height == b->height; }
// Two pictures of the format and of one size.
inline bool IsPair(const TPLImage* a, const TPLImage* b, int format) {
  return IsPicture(a, format) && IsPicture(b, format) && SameSize(a, b);
}
inline bool Covers(const TPLImage* big, const TPLImage* small) {
  return big->width >= small->width && big->height >= small->height;
}

inline uint8_t* Row(const TPLImage* image, int y) { return image->pixels + static_cast<ptrdiff_t>(y) * image->stride; }

inline int Widen(int byte) { return byte + (byte >> 7); }

// The colour as the four bytes of a format-1 pixel (B, G, R, A).
inline uint32_t PixelOf(uint32_t value, int kind) {
  uint8_t bytes[4] = {0, 0, 0, 0};
  (void)TPLConvertColor(bytes, TPL_FORMAT_BGRA, value, kind);  // an unknown kind leaves 0
  return bytes[0] | (uint32_t{bytes[1]} << 8) | (uint32_t{bytes[2]} << 16) | (uint32_t{bytes[3]} << 24);
}

// Four 32-bit weights (one per pixel) as two vectors of 16-bit lanes, each
// weight repeated over its pixel's four bytes: pixels 0-1 and 2-3.
inline void SpreadWeights(__m128i weights32, __m128i* low, __m128i* high) {
  const __m128i pairs = _mm_or_si128(weights32, _mm_slli_epi32(weights32, 16));
  *low = _mm_unpacklo_epi32(pairs, pairs);
  *high = _mm_unpackhi_epi32(pairs, pairs);
}

// (p x (256 - w) + q x w) >> 8 on 16-bit lanes, w at most 256 and bytes at
// most 255. Computed as ((p << 8) + (q - p) x w) >> 8 in wrapping 16-bit
// lanes: the true value lies in 0..65,280, so the wrapped sum is exactly it,
// with one multiply instead of two.
inline __m128i Lerp16(__m128i p, __m128i q, __m128i w) {
  return _mm_srli_epi16(_mm_add_epi16(_mm_slli_epi16(p, 8), _mm_mullo_epi16(_mm_sub_epi16(q, p), w)), 8);
}

// Four pixels blended with one weight each.
inline __m128i Lerp4(__m128i p, __m128i q, __m128i weights32) {
  const __m128i zero = _mm_setzero_si128();
  __m128i wLow, wHigh;
  SpreadWeights(weights32, &wLow, &wHigh);
  const __m128i low = Lerp16(_mm_unpacklo_epi8(p, zero), _mm_unpacklo_epi8(q, zero), wLow);
  const __m128i high = Lerp16(_mm_unpackhi_epi8(p, zero), _mm_unpackhi_epi8(q, zero), wHigh);
  return _mm_packus_epi16(low, high);
}

// One pixel blended with one weight, the same formula.
inline uint32_t Lerp1(uint32_t p, uint32_t q, int w) {
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const int a = (p >> shift) & 0xFF;
    const int b = (q >> shift) & 0xFF;
    out |= static_cast<uint32_t>((a * (256 - w) + b * w) >> 8) << shift;
  }
  return out;
}

inline __m128i Load4(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline void Store4(uint8_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
inline uint32_t Load1(const uint8_t* p) {
  uint32_t v;
  __builtin_memcpy(&v, p, 4);
  return v;
}
inline void Store1(uint8_t* p, uint32_t v) { __builtin_memcpy(p, &v, 4); }

// Four weights looked up by four bytes.
inline __m128i LookUp4(const int32_t* table, const uint8_t* bytes) {
  return _mm_setr_epi32(table[bytes[0]], table[bytes[1]], table[bytes[2]], table[bytes[3]]);
}

}  // namespace pixelops
