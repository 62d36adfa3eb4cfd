// SSE2 byte mix and row copy.
#include <emmintrin.h>

#include <cstring>

#include "imaging/tpl/kernels_plain.h"
#include "imaging/tpl/kernels_sse2.h"

namespace tpl {
namespace {

inline __m128i Load(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

// (a × (4096 − w) + b × w) >> 12 on 16 bytes: each (a, b) pair is one
// _mm_madd_epi16 against (4096 − w, w), exact in 32 bits.
inline __m128i Mix16(__m128i a, __m128i b, __m128i coef) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i alo = _mm_unpacklo_epi8(a, zero), ahi = _mm_unpackhi_epi8(a, zero);
  const __m128i blo = _mm_unpacklo_epi8(b, zero), bhi = _mm_unpackhi_epi8(b, zero);
  // Interleaving puts a in the low and b in the high half of each 32-bit lane, the order coef
  // uses. For a = 100, b = 200 and w = 1024 a lane holds 100 × 3072 + 200 × 1024 = 512000, and the
  // shift gives 125.
  const __m128i m0 = _mm_srli_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(alo, blo), coef), 12);
  const __m128i m1 = _mm_srli_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(alo, blo), coef), 12);
  const __m128i m2 = _mm_srli_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(ahi, bhi), coef), 12);
  const __m128i m3 = _mm_srli_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(ahi, bhi), coef), 12);
  // Each lane is at most 255, so neither saturating pack alters a value, and packing in the order
  // of the unpacking puts every byte back in its place.
  return _mm_packus_epi16(_mm_packs_epi32(m0, m1), _mm_packs_epi32(m2, m3));
}

}  // namespace

int ByteMixSse2(int bytesPerRow, int rows, uint8_t* out, int outStride, const uint8_t* a, int aStride, const uint8_t* b,
                int bStride, int weight) {
  if (bytesPerRow <= 0 || rows <= 0) return 0;
  // Outside 0..4096 the 16-bit coefficients would not hold the weights.
  if (weight < 0 || weight > 4096)
    return ByteMixPlain(bytesPerRow, rows, out, outStride, a, aStride, b, bStride, weight);
  // The low half of each lane weights a, the high half b; even 4096 fits a signed 16-bit half.
  const __m128i coef =
      _mm_set1_epi32(static_cast<int>(static_cast<uint32_t>(4096 - weight) | (static_cast<uint32_t>(weight) << 16)));
  const int whole = bytesPerRow & ~15;
  for (int y = 0; y < rows; ++y) {
    uint8_t* o = RowAt(out, outStride, y);
    const uint8_t* pa = RowAt(a, aStride, y);
    const uint8_t* pb = RowAt(b, bStride, y);
    for (int i = 0; i < whole; i += 16)
      _mm_storeu_si128(reinterpret_cast<__m128i*>(o + i), Mix16(Load(pa + i), Load(pb + i), coef));
    // The last 0 to 15 bytes use the same formula one at a time, so nothing past the row is read
    // or written: for 37 bytes, 32 go through the vectors and 5 through here.
    ByteMixRow(o + whole, pa + whole, pb + whole, bytesPerRow - whole, weight);
  }
  return 0;
}

// Large blocks are copied with streaming stores, which keep a whole frame
// from flushing the cache; small ones through memcpy.
int CopyRowsSse2(uint8_t* dst, int dstStride, const uint8_t* src, int srcStride, int bytesPerRow, int rows) {
  if (bytesPerRow <= 0 || rows <= 0) return 0;
  // Without padding in either image the rows form a single run. Otherwise each row is copied
  // alone, which leaves the destination's padding untouched.
  const bool contiguous = dstStride == bytesPerRow && srcStride == bytesPerRow;
  const size_t runBytes = contiguous ? static_cast<size_t>(bytesPerRow) * static_cast<size_t>(rows) : bytesPerRow;
  const int runs = contiguous ? 1 : rows;
  constexpr size_t kStreamThreshold = size_t{1} << 20;
  for (int y = 0; y < runs; ++y) {
    uint8_t* d = RowAt(dst, dstStride, y);
    const uint8_t* s = RowAt(src, srcStride, y);
    // The threshold is compared with one run, not the whole image, so a padded image with rows
    // under 1 MiB goes through memcpy however many rows it has.
    if (runBytes < kStreamThreshold) {
      std::memcpy(d, s, runBytes);
      continue;
    }
    // _mm_stream_si128 needs a 16-byte aligned destination, so up to 15 bytes are copied first: an
    // address ending in 5 gives 11, an aligned one 0. The source may stay unaligned, as Load
    // accepts that.
    const size_t head = (16 - (reinterpret_cast<uintptr_t>(d) & 15)) & 15;
    std::memcpy(d, s, head);
    size_t i = head;
    for (; i + 64 <= runBytes; i += 64) {
      const __m128i x0 = Load(s + i), x1 = Load(s + i + 16), x2 = Load(s + i + 32), x3 = Load(s + i + 48);
      _mm_stream_si128(reinterpret_cast<__m128i*>(d + i), x0);
      _mm_stream_si128(reinterpret_cast<__m128i*>(d + i + 16), x1);
      _mm_stream_si128(reinterpret_cast<__m128i*>(d + i + 32), x2);
      _mm_stream_si128(reinterpret_cast<__m128i*>(d + i + 48), x3);
    }
    std::memcpy(d + i, s + i, runBytes - i);
  }
  // Streaming stores are weakly ordered; the fence makes them visible before any store that
  // follows the copy.
  _mm_sfence();
  return 0;
}

}  // namespace tpl
