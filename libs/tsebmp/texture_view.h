// A texture as the polygon mapper samples it: the picture rows of a record
// (only the rows of its own parity for a field), and the fixed-point bilinear
// positions of four pixels at a time.
#pragma once

#include <emmintrin.h>

#include <cstdint>

#include "plugin_api/compositor_bitmap_record.h"

namespace tsebmp {

// Bilinear weights are in steps of 1/128: every product of two weights and a
// byte fits the 16-bit multiply-add of the SIMD path.
inline constexpr int32_t kWeightBits = 7;
inline constexpr int32_t kWeightOne = 1 << kWeightBits;
inline constexpr int32_t kBilinearShift = 2 * kWeightBits;
inline constexpr int32_t kBilinearRound = 1 << (kBilinearShift - 1);

struct TextureView {
  const uint8_t* firstRow;  // picture row 0
  intptr_t rowStep;         // bytes from one picture row to the next
  intptr_t nextRowStep;     // rowStep, or 0 for a single-row picture
  int32_t bytesPerPixel;
  int32_t width;
  int32_t rows;            // picture rows
  int32_t lastLeftColumn;  // the rightmost column a 2×2 block may start at
  int32_t lastTopRow;      // the lowest picture row a 2×2 block may start at
  float vOrigin;           // v of the centre of picture row 0
  float vScale;            // picture rows per unit of v
};

// Describes a record's picture rows for sampling; false when there are none.
bool MakeTextureView(const ClCompositorBitmapRecord& texture, TextureView* view);

// Fixed-point sample positions of four consecutive pixels of a span: the
// 2×2 block's top-left column and picture row and the weights of the right
// column and the lower row (0 to kWeightOne).
struct alignas(16) SamplePositions {
  int32_t column[4];
  int32_t row[4];
  int32_t columnWeight[4];
  int32_t rowWeight[4];
};

// Texture coordinates clamped into the picture: a centred sample position
// that is NaN or outside the picture lands on its nearest border.
inline __m128i ClampedFixed(__m128 position, float last) {
  position = _mm_max_ps(position, _mm_setzero_ps());  // also turns NaN into 0
  position = _mm_min_ps(position, _mm_set1_ps(last));
  return _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(position, _mm_set1_ps(float(kWeightOne))), _mm_set1_ps(0.5f)));
}

inline __m128i MinEpi32(__m128i a, __m128i b) {
  const __m128i aGreater = _mm_cmpgt_epi32(a, b);
  return _mm_or_si128(_mm_and_si128(aGreater, b), _mm_andnot_si128(aGreater, a));
}

// Splits fixed-point positions into block starts (at most last) and weights.
inline void SplitFixed(__m128i fixed, int32_t last, int32_t* starts, int32_t* weights) {
  const __m128i start = MinEpi32(_mm_srai_epi32(fixed, kWeightBits), _mm_set1_epi32(last));
  _mm_store_si128(reinterpret_cast<__m128i*>(starts), start);
  _mm_store_si128(reinterpret_cast<__m128i*>(weights), _mm_sub_epi32(fixed, _mm_slli_epi32(start, kWeightBits)));
}

// Samples at (u − 0.5, v − 0.5) in texture pixels, clamped to the picture.
inline void ComputeSamplePositions(__m128 u, __m128 v, const TextureView& texture, SamplePositions* out) {
  const __m128 x = _mm_sub_ps(u, _mm_set1_ps(0.5f));
  const __m128 y = _mm_mul_ps(_mm_sub_ps(v, _mm_set1_ps(texture.vOrigin)), _mm_set1_ps(texture.vScale));
  SplitFixed(ClampedFixed(x, float(texture.width - 1)), texture.lastLeftColumn, out->column, out->columnWeight);
  SplitFixed(ClampedFixed(y, float(texture.rows - 1)), texture.lastTopRow, out->row, out->rowWeight);
}

// Bilinear blend of four bytes with the weights of the right column and the
// lower row; exactly what the SIMD path computes.
inline int32_t Bilinear(int32_t topLeft, int32_t topRight, int32_t bottomLeft, int32_t bottomRight,
                        int32_t columnWeight, int32_t rowWeight) {
  const int32_t top = topLeft * (kWeightOne - columnWeight) + topRight * columnWeight;
  const int32_t bottom = bottomLeft * (kWeightOne - columnWeight) + bottomRight * columnWeight;
  return (top * (kWeightOne - rowWeight) + bottom * rowWeight + kBilinearRound) >> kBilinearShift;
}

// Bilinear sample of the byte at offset `channel` of the pixels in a block
// whose top-left pixel starts at `topLeft`; `rightStep` is the byte distance
// to the block's right column (0 for a one-column picture).
inline int32_t SampleByte(const uint8_t* topLeft, intptr_t rightStep, intptr_t downStep, int32_t columnWeight,
                          int32_t rowWeight) {
  return Bilinear(topLeft[0], topLeft[rightStep], topLeft[downStep], topLeft[downStep + rightStep], columnWeight,
                  rowWeight);
}

}  // namespace tsebmp
