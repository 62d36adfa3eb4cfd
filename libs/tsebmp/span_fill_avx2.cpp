#include "libs/tsebmp/span_fill_avx2.h"

#include <immintrin.h>

#include <cstdlib>
#include <cstring>

namespace tsebmp {
namespace {

#define TSEBMP_AVX2 __attribute__((target("avx2")))

// Two 8-byte blocks (two neighbouring texels each) in one 128-bit lane.
TSEBMP_AVX2 inline __m128i LoadTwoBlocks(const uint8_t* first, const uint8_t* second) {
  return _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(first)),
                            _mm_loadl_epi64(reinterpret_cast<const __m128i*>(second)));
}

// Bilinear blend of two pixels, one per 128-bit lane: each lane holds the
// top and bottom texel pairs byte by byte interleaved; `spread` picks each
// lane's pixel from the eight weight pairs. Four 32-bit channels per lane.
TSEBMP_AVX2 inline __m256i BlendTwoPixels(__m256i interleaved, __m256i spread, __m256i rowPairs, __m256i columnPairs) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i rowWeights = _mm256_permutevar8x32_epi32(rowPairs, spread);
  const __m256i left = _mm256_madd_epi16(_mm256_unpacklo_epi8(interleaved, zero), rowWeights);
  const __m256i right = _mm256_madd_epi16(_mm256_unpackhi_epi8(interleaved, zero), rowWeights);
  const __m256i both = _mm256_packs_epi32(left, right);
  const __m256i pairs = _mm256_unpacklo_epi16(both, _mm256_unpackhi_epi64(both, both));
  const __m256i columnWeights = _mm256_permutevar8x32_epi32(columnPairs, spread);
  const __m256i sum = _mm256_add_epi32(_mm256_madd_epi16(pairs, columnWeights), _mm256_set1_epi32(kBilinearRound));
  return _mm256_srai_epi32(sum, kBilinearShift);
}

// Positions split as in texture_view.h: block starts and weights.
TSEBMP_AVX2 inline void Split(__m256 position, float last, int32_t lastStart, __m256i* start, __m256i* weight) {
  position = _mm256_max_ps(position, _mm256_setzero_ps());  // also turns NaN into 0
  position = _mm256_min_ps(position, _mm256_set1_ps(last));
  const __m256i fixed = _mm256_cvttps_epi32(
      _mm256_add_ps(_mm256_mul_ps(position, _mm256_set1_ps(float(kWeightOne))), _mm256_set1_ps(0.5f)));
  *start = _mm256_min_epi32(_mm256_srai_epi32(fixed, kWeightBits), _mm256_set1_epi32(lastStart));
  *weight = _mm256_sub_epi32(fixed, _mm256_slli_epi32(*start, kWeightBits));
}

// The first one to seven of eight pixels.
TSEBMP_AVX2 inline void StoreFirstPixels(uint8_t* target, int32_t count, __m256i pixels) {
  __m128i rest = _mm256_castsi256_si128(pixels);
  if (count >= 4) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(target), rest);
    rest = _mm256_extracti128_si256(pixels, 1);
    target += 16;
    count -= 4;
  }
  if (count >= 2) {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(target), rest);
    rest = _mm_unpackhi_epi64(rest, rest);
    target += 8;
    count -= 2;
  }
  if (count == 1) {
    const int32_t pixel = _mm_cvtsi128_si32(rest);
    std::memcpy(target, &pixel, 4);
  }
}

TSEBMP_AVX2 inline __m256i WeightPairs(__m256i weight) {
  return _mm256_or_si256(_mm256_slli_epi32(weight, 16), _mm256_sub_epi32(_mm256_set1_epi32(kWeightOne), weight));
}

}  // namespace

bool CanFillBgraEightAtATime(const TextureView& texture) {
  if (!__builtin_cpu_supports("avx2")) return false;
  const int64_t reach = std::llabs(int64_t{texture.rowStep}) * texture.rows + int64_t{texture.width} * 4;
  return reach < (int64_t{1} << 31);
}

TSEBMP_AVX2 void FillBgraEightAtATime(uint8_t* row, const Span& span, const TextureView& texture) {
  uint8_t* out = row + intptr_t{span.first} * 4;
  const __m256 lanes = _mm256_setr_ps(0, 1, 2, 3, 4, 5, 6, 7);
  const __m256 w = _mm256_set1_ps(span.w), uw = _mm256_set1_ps(span.uw), vw = _mm256_set1_ps(span.vw);
  const __m256 dw = _mm256_set1_ps(span.dw), duw = _mm256_set1_ps(span.duw), dvw = _mm256_set1_ps(span.dvw);
  const __m256i rowStep = _mm256_set1_epi32(int32_t(texture.rowStep));
  // Which of the eight weight pairs each lane of a two-pixel blend takes.
  const __m256i spread[4] = {_mm256_setr_epi32(0, 0, 0, 0, 2, 2, 2, 2), _mm256_setr_epi32(1, 1, 1, 1, 3, 3, 3, 3),
                             _mm256_setr_epi32(4, 4, 4, 4, 6, 6, 6, 6), _mm256_setr_epi32(5, 5, 5, 5, 7, 7, 7, 7)};
  const uint8_t* top = texture.firstRow;
  const uint8_t* bottom = texture.firstRow + texture.nextRowStep;
  for (int32_t index = 0; index < span.count; index += 8) {
    const __m256 steps = _mm256_add_ps(_mm256_set1_ps(float(index)), lanes);
    const __m256 reciprocal = _mm256_div_ps(_mm256_set1_ps(1.0f), _mm256_add_ps(w, _mm256_mul_ps(steps, dw)));
    const __m256 u = _mm256_mul_ps(_mm256_add_ps(uw, _mm256_mul_ps(steps, duw)), reciprocal);
    const __m256 v = _mm256_mul_ps(_mm256_add_ps(vw, _mm256_mul_ps(steps, dvw)), reciprocal);
    __m256i column, columnWeight, pictureRow, rowWeight;
    Split(_mm256_sub_ps(u, _mm256_set1_ps(0.5f)), float(texture.width - 1), texture.lastLeftColumn, &column,
          &columnWeight);
    Split(_mm256_mul_ps(_mm256_sub_ps(v, _mm256_set1_ps(texture.vOrigin)), _mm256_set1_ps(texture.vScale)),
          float(texture.rows - 1), texture.lastTopRow, &pictureRow, &rowWeight);
    const __m256i columnPairs = WeightPairs(columnWeight);
    const __m256i rowPairs = WeightPairs(rowWeight);
    alignas(32) int32_t offset[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(offset),
                       _mm256_add_epi32(_mm256_mullo_epi32(pictureRow, rowStep), _mm256_slli_epi32(column, 2)));
    __m256i fours[2];
    for (int half = 0; half < 2; ++half) {
      const int32_t* o = offset + half * 4;
      // Lane 0 holds pixels 0 and 1 of the four, lane 1 pixels 2 and 3.
      const __m256i upper =
          _mm256_set_m128i(LoadTwoBlocks(top + o[2], top + o[3]), LoadTwoBlocks(top + o[0], top + o[1]));
      const __m256i lower =
          _mm256_set_m128i(LoadTwoBlocks(bottom + o[2], bottom + o[3]), LoadTwoBlocks(bottom + o[0], bottom + o[1]));
      const __m256i evenPixels = BlendTwoPixels(_mm256_unpacklo_epi8(upper, lower), spread[half * 2], rowPairs,
                                                columnPairs);  // pixels 0 | 2
      const __m256i oddPixels = BlendTwoPixels(_mm256_unpackhi_epi8(upper, lower), spread[half * 2 + 1], rowPairs,
                                               columnPairs);    // pixels 1 | 3
      fours[half] = _mm256_packs_epi32(evenPixels, oddPixels);  // lane 0: pixels 0, 1; lane 1: pixels 2, 3
    }
    // Bytes of pixels 0 1 4 5 | 2 3 6 7, put in order.
    const __m256i pixels = _mm256_permute4x64_epi64(_mm256_packus_epi16(fours[0], fours[1]), 0xD8);
    uint8_t* target = out + intptr_t{index} * 4;
    if (span.count - index >= 8) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(target), pixels);
    } else {
      StoreFirstPixels(target, span.count - index, pixels);
    }
  }
}

}  // namespace tsebmp
