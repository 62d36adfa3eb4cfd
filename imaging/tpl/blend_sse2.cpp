// SSE2 alpha-weighted blend, exact: per pixel the same integers as the plain
// blend. The weight k = g / h comes from a multiply by a reciprocal that is
// exact for these operands; groups where k exceeds 4096 (a colour result
// that would saturate) go through the plain row.
#include <emmintrin.h>

#include "imaging/tpl/kernels_plain.h"
#include "imaging/tpl/kernels_sse2.h"

namespace tpl {
namespace {

// ceil(2^28 / h): for g below 2^20, g × m >> 28 = g / h exactly, because
// g × (m × h − 2^28) < 2^20 × 255 < 2^28.
struct Reciprocals {
  uint32_t magic[256] = {};
  constexpr Reciprocals() {
    for (uint32_t h = 1; h < 256; ++h) magic[h] = ((uint32_t{1} << 28) + h - 1) / h;
  }
};
constexpr Reciprocals kReciprocals;

inline __m128i Load(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

// Blends 4 pixels; false (nothing written) when some k exceeds 4096.
inline bool Blend4(uint8_t* t, const uint8_t* s, __m128i weight) {
  const __m128i tv = Load(t), sv = Load(s);
  const __m128i g = _mm_madd_epi16(_mm_srli_epi32(sv, 24), weight);
  const __m128i h = _mm_min_epi16(_mm_add_epi32(_mm_srli_epi32(tv, 24), _mm_srli_epi32(g, 12)), _mm_set1_epi32(255));
  alignas(16) uint32_t hs[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(hs), h);
  const __m128i magic = _mm_set_epi32(static_cast<int>(kReciprocals.magic[hs[3]]),
                                      static_cast<int>(kReciprocals.magic[hs[2]]),
                                      static_cast<int>(kReciprocals.magic[hs[1]]),
                                      static_cast<int>(kReciprocals.magic[hs[0]]));
  const __m128i even = _mm_srli_epi64(_mm_mul_epu32(g, magic), 28);
  const __m128i odd = _mm_srli_epi64(_mm_mul_epu32(_mm_srli_epi64(g, 32), _mm_srli_epi64(magic, 32)), 28);
  __m128i k = _mm_or_si128(even, _mm_slli_epi64(odd, 32));
  // h = 0: k = 4096 (the table's 0 entry gives k = 0 there).
  const __m128i full = _mm_set1_epi32(4096);
  const __m128i none = _mm_cmpeq_epi32(h, _mm_setzero_si128());
  k = _mm_or_si128(_mm_and_si128(none, full), _mm_andnot_si128(none, k));
  if (_mm_movemask_epi8(_mm_cmpgt_epi32(k, full))) return false;
  // Per pixel the coefficient pair (4096 − k, k) against (t, s) per channel.
  const __m128i coef = _mm_or_si128(_mm_sub_epi32(full, k), _mm_slli_epi32(k, 16));
  const __m128i zero = _mm_setzero_si128();
  const __m128i tlo = _mm_unpacklo_epi8(tv, zero), thi = _mm_unpackhi_epi8(tv, zero);
  const __m128i slo = _mm_unpacklo_epi8(sv, zero), shi = _mm_unpackhi_epi8(sv, zero);
  const __m128i p0 = _mm_srai_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(tlo, slo), _mm_shuffle_epi32(coef, 0x00)), 12);
  const __m128i p1 = _mm_srai_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(tlo, slo), _mm_shuffle_epi32(coef, 0x55)), 12);
  const __m128i p2 = _mm_srai_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(thi, shi), _mm_shuffle_epi32(coef, 0xAA)), 12);
  const __m128i p3 = _mm_srai_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(thi, shi), _mm_shuffle_epi32(coef, 0xFF)), 12);
  const __m128i colours = _mm_packus_epi16(_mm_packs_epi32(p0, p1), _mm_packs_epi32(p2, p3));
  const __m128i result =
      _mm_or_si128(_mm_and_si128(colours, _mm_set1_epi32(0x00FFFFFF)), _mm_slli_epi32(h, 24));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(t), result);
  return true;
}

}  // namespace

int BlendSse2(int width, int height, uint8_t* dst, int dstStride, const uint8_t* src, int srcStride, int weight) {
  if (width <= 0 || height <= 0 || weight == 0) return 0;
  // The reciprocals are exact for weights up to full.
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
