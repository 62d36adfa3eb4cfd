// Sixteen pixels of two rows at a time: 16-bit channels multiplied by the
// fixed-point weights in pairs (B,G and R,X), the pairs of each pixel and
// then of each block's columns added; the same sums as the plain kernel.
// Chroma's 16-bit row sums reach 8 x 255.
#include <immintrin.h>

#include "platform/yuv_rows.h"

namespace vryuv {
namespace {

#define VR_AVX2 __attribute__((target("avx2")))

constexpr int kPixels = 16;
// The 3-byte load reads 4 bytes past its 8 pixels.
constexpr int kThreeByteOverread = 4;

VR_AVX2 inline __m256i WeightPairs(int blue, int green, int red) {
  return _mm256_setr_epi16(blue, green, red, 0, blue, green, red, 0, blue, green, red, 0, blue, green, red, 0);
}

// Eight pixels as B,G,R,X bytes, in order.
template <int kBytes>
VR_AVX2 inline __m256i LoadEight(const uint8_t* p) {
  if constexpr (kBytes == 4) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  } else {
    const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 12));
    const __m256i spread = _mm256_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1,  //
                                            0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    return _mm256_shuffle_epi8(_mm256_set_m128i(second, first), spread);
  }
}

// The low or high bytes of each lane as 16-bit channels.
template <bool kHigh>
VR_AVX2 inline __m256i Widen(__m256i v) {
  return kHigh ? _mm256_unpackhi_epi8(v, _mm256_setzero_si256()) : _mm256_unpacklo_epi8(v, _mm256_setzero_si256());
}

// Per pixel of the eight: the weighted sum of its channels (16-bit halves
// of the pixels given as low and high unpacks). Lanes hold pixels 0-3 | 4-7.
VR_AVX2 inline __m256i PixelSums(__m256i low, __m256i high, __m256i weights) {
  return _mm256_hadd_epi32(_mm256_madd_epi16(low, weights), _mm256_madd_epi16(high, weights));
}

template <int kShift>
VR_AVX2 inline __m256i Scaled(__m256i sums, __m256i offset) {
  return _mm256_srai_epi32(_mm256_add_epi32(sums, offset), kShift);
}

// Sixteen luma values of one row as 16-bit: pixels 0-3, 8-11 | 4-7, 12-15.
VR_AVX2 inline __m256i LumaRow(__m256i first, __m256i second, __m256i weights, __m256i offset) {
  const __m256i a = PixelSums(Widen<false>(first), Widen<true>(first), weights);
  const __m256i b = PixelSums(Widen<false>(second), Widen<true>(second), weights);
  return _mm256_packs_epi32(Scaled<kLumaShift>(a, offset), Scaled<kLumaShift>(b, offset));
}

// The rows' weighted sums down one column of chroma samples, 16-bit, for the
// pixels of one unpack (low or high bytes of each lane).
template <bool kHigh>
VR_AVX2 inline __m256i ColumnSums(__m256i above, __m256i top, __m256i bottom, __m256i below) {
  const __m256i pair = _mm256_add_epi16(Widen<kHigh>(top), Widen<kHigh>(bottom));
  const __m256i outer = _mm256_add_epi16(Widen<kHigh>(above), Widen<kHigh>(below));
  return _mm256_add_epi16(outer, _mm256_add_epi16(pair, _mm256_add_epi16(pair, pair)));
}

template <int kBytes>
VR_AVX2 int ConvertGroups(const RowPair& rows, int x, int width) {
  constexpr int kReach = kBytes == 4 ? kPixels : kPixels + (kThreeByteOverread + kBytes - 1) / kBytes;
  const __m256i luma = WeightPairs(kLumaBlue, kLumaGreen, kLumaRed);
  const __m256i blue = WeightPairs(kChromaHalf, kBlueGreen, kBlueRed);
  const __m256i red = WeightPairs(kRedBlue, kRedGreen, kChromaHalf);
  const __m256i lumaOffset = _mm256_set1_epi32(kLumaOffset);
  const __m256i chromaOffset = _mm256_set1_epi32(kChromaOffset);
  const __m256i lumaOrder = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
  const __m256i chromaBytes = _mm256_setr_epi8(0, 1, 4, 5, 2, 3, 6, 7, 8, 9, 12, 13, 10, 11, 14, 15,  //
                                               0, 1, 4, 5, 2, 3, 6, 7, 8, 9, 12, 13, 10, 11, 14, 15);
  for (; x + kReach <= width; x += kPixels) {
    const __m256i above0 = LoadEight<kBytes>(rows.above + x * kBytes);
    const __m256i above1 = LoadEight<kBytes>(rows.above + (x + 8) * kBytes);
    const __m256i below0 = LoadEight<kBytes>(rows.below + x * kBytes);
    const __m256i below1 = LoadEight<kBytes>(rows.below + (x + 8) * kBytes);
    const __m256i top0 = LoadEight<kBytes>(rows.top + x * kBytes);
    const __m256i top1 = LoadEight<kBytes>(rows.top + (x + 8) * kBytes);
    const __m256i bottom0 = LoadEight<kBytes>(rows.bottom + x * kBytes);
    const __m256i bottom1 = LoadEight<kBytes>(rows.bottom + (x + 8) * kBytes);

    // Luma: both rows packed, then put in order (top row | bottom row).
    const __m256i lumaBytes = _mm256_permutevar8x32_epi32(
        _mm256_packus_epi16(LumaRow(top0, top1, luma, lumaOffset), LumaRow(bottom0, bottom1, luma, lumaOffset)),
        lumaOrder);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(rows.topLuma + x), _mm256_castsi256_si128(lumaBytes));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(rows.bottomLuma + x), _mm256_extracti128_si256(lumaBytes, 1));

    // Chroma: each column's rows added first (16-bit), weighted per pixel,
    // then the block's two columns added.
    const __m256i low0 = ColumnSums<false>(above0, top0, bottom0, below0);
    const __m256i high0 = ColumnSums<true>(above0, top0, bottom0, below0);
    const __m256i low1 = ColumnSums<false>(above1, top1, bottom1, below1);
    const __m256i high1 = ColumnSums<true>(above1, top1, bottom1, below1);
    // Blocks 0, 1, 4, 5 | 2, 3, 6, 7.
    const __m256i cb = _mm256_hadd_epi32(PixelSums(low0, high0, blue), PixelSums(low1, high1, blue));
    const __m256i cr = _mm256_hadd_epi32(PixelSums(low0, high0, red), PixelSums(low1, high1, red));
    const __m256i packed =
        _mm256_packs_epi32(Scaled<kChromaShift>(cb, chromaOffset), Scaled<kChromaShift>(cr, chromaOffset));
    // Cb 0145 Cr 0145 .. | Cb 2367 Cr 2367 .. -> Cb 0-7, Cr 0-7 in the low lane.
    const __m128i chroma = _mm256_castsi256_si128(
        _mm256_shuffle_epi8(_mm256_permutevar8x32_epi32(_mm256_packus_epi16(packed, packed), lumaOrder), chromaBytes));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(rows.blue + x / 2), chroma);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(rows.red + x / 2), _mm_unpackhi_epi64(chroma, chroma));
  }
  return x;
}

void ConvertRowPairAvx2(const RowPair& rows, int first, int width, int bytesPerPixel) {
  const int rest = bytesPerPixel == 4 ? ConvertGroups<4>(rows, first, width) : ConvertGroups<3>(rows, first, width);
  ConvertRowPairPlain(rows, rest, width, bytesPerPixel);
}

}  // namespace

RowPairKernel Avx2RowPairKernel() { return __builtin_cpu_supports("avx2") ? ConvertRowPairAvx2 : nullptr; }

RowPairKernel BestRowPairKernel() {
  static const RowPairKernel best = Avx2RowPairKernel() ? Avx2RowPairKernel() : ConvertRowPairPlain;
  return best;
}

}  // namespace vryuv
