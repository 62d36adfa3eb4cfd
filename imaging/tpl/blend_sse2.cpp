// SSE2 alpha-weighted blend, exact: per pixel the same integers as the plain
// blend. Groups where k exceeds 4096 (a colour result that would saturate)
// go through the plain row.
#include <emmintrin.h>

#include "imaging/tpl/kernels_plain.h"
#include "imaging/tpl/kernels_sse2.h"

namespace tpl {
namespace {

inline __m128i Load(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

// Blends 4 pixels; false (nothing written) when some k exceeds 4096.
inline bool Blend4(uint8_t* t, const uint8_t* s, __m128i weight) {
  const __m128i tv = Load(t), sv = Load(s);
  const __m128i g = _mm_madd_epi16(_mm_srli_epi32(sv, 24), weight);
  const __m128i h = _mm_min_epi16(_mm_add_epi32(_mm_srli_epi32(tv, 24), _mm_srli_epi32(g, 12)), _mm_set1_epi32(255));
  // k = g / h: the single-precision quotient of these integers (g below 2^20)
  // rounds to the true quotient's floor or to the next integer up; one
  // multiply-back takes off the extra unit. Lanes whose k cannot fit 16 bits
  // go to the plain row anyway.
  __m128i k = _mm_cvttps_epi32(_mm_div_ps(_mm_cvtepi32_ps(g), _mm_cvtepi32_ps(h)));
  k = _mm_add_epi32(k, _mm_cmpgt_epi32(_mm_madd_epi16(k, h), g));
  // h = 0: k = 4096 (the quotient is undefined there).
  const __m128i full = _mm_set1_epi32(4096);
  const __m128i none = _mm_cmpeq_epi32(h, _mm_setzero_si128());
  k = _mm_or_si128(_mm_and_si128(none, full), _mm_andnot_si128(none, k));
  if (_mm_movemask_epi8(_mm_cmpgt_epi32(k, full))) return false;
  // Each colour is t + ((k (s − t)) >> 12), the same integer as
  // (t (4096 − k) + s k) >> 12 since 4096 t has no fraction; the product
  // comes from a 16-bit multiply-high of 16 (s − t) by k, k spread over the
  // four bytes of its pixel.
  const __m128i k16 = _mm_packs_epi32(k, k);
  const __m128i kPairs = _mm_unpacklo_epi16(k16, k16);
  const __m128i kLo = _mm_unpacklo_epi32(kPairs, kPairs), kHi = _mm_unpackhi_epi32(kPairs, kPairs);
  const __m128i zero = _mm_setzero_si128();
  const __m128i tlo = _mm_unpacklo_epi8(tv, zero), thi = _mm_unpackhi_epi8(tv, zero);
  const __m128i slo = _mm_unpacklo_epi8(sv, zero), shi = _mm_unpackhi_epi8(sv, zero);
  const __m128i lo = _mm_add_epi16(tlo, _mm_mulhi_epi16(_mm_slli_epi16(_mm_sub_epi16(slo, tlo), 4), kLo));
  const __m128i hi = _mm_add_epi16(thi, _mm_mulhi_epi16(_mm_slli_epi16(_mm_sub_epi16(shi, thi), 4), kHi));
  const __m128i colours = _mm_packus_epi16(lo, hi);
  const __m128i result = _mm_or_si128(_mm_and_si128(colours, _mm_set1_epi32(0x00FFFFFF)), _mm_slli_epi32(h, 24));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(t), result);
  return true;
}

}  // namespace

int BlendSse2(int width, int height, uint8_t* dst, int dstStride, const uint8_t* src, int srcStride, int weight) {
  if (width <= 0 || height <= 0 || weight == 0) return 0;
  // The quotients are exact for weights up to full.
  if (weight < 0 || weight > 4096) return BlendPlain(width, height, dst, dstStride, src, srcStride, weight);
  const __m128i w = _mm_set1_epi32(weight);
  const int whole = width & ~3;
  for (int y = 0; y < height; ++y) {
    uint8_t* t = RowAt(dst, dstStride, y);
    const uint8_t* s = RowAt(src, srcStride, y);
    for (int x = 0; x < whole; x += 4)
      if (!Blend4(t + x * 4, s + x * 4, w)) BlendRow(t + x * 4, s + x * 4, 4, weight);
    BlendRow(t + whole * 4, s + whole * 4, width - whole, weight);
  }
  return 0;
}

}  // namespace tpl
