#include "libs/tsebmp/span_fill_avx2.h"

#include <immintrin.h>

#include <cstdlib>
#include <cstring>

namespace tsebmp {
namespace {

#define TSEBMP_AVX2 __attribute__((target("avx2")))

// The blend, exact in integers as Bilinear computes it, in two multiply-adds
// with negated weights, so that they fit the signed operands:
// - rows: an unsigned-by-signed byte multiply-add of the top and bottom texel
//   with (r − 128, −r) gives −(top·(128 − r) + bottom·r), at most 255·128
//   in size, which fits 16 bits;
// - columns: a 16-bit multiply-add of the left and right results with
//   (c − 128, −c) gives Bilinear's sum before its rounding.

// Row weights as bytes (r − 128, −r, r − 128, −r) in each 32-bit lane.
TSEBMP_AVX2 inline __m256i RowWeightBytes(__m256i weight) {
  const __m256i byte = _mm256_set1_epi32(0xFF);
  const __m256i low = _mm256_and_si256(_mm256_sub_epi32(weight, _mm256_set1_epi32(kWeightOne)), byte);
  const __m256i high = _mm256_and_si256(_mm256_sub_epi32(_mm256_setzero_si256(), weight), byte);
  const __m256i pair = _mm256_or_si256(low, _mm256_slli_epi32(high, 8));
  return _mm256_or_si256(pair, _mm256_slli_epi32(pair, 16));
}

// Column weights as 16-bit pairs (c − 128, −c) in each 32-bit lane.
TSEBMP_AVX2 inline __m256i ColumnWeightPairs(__m256i weight) {
  const __m256i low =
      _mm256_and_si256(_mm256_sub_epi32(weight, _mm256_set1_epi32(kWeightOne)), _mm256_set1_epi32(0xFFFF));
  return _mm256_or_si256(low, _mm256_slli_epi32(_mm256_sub_epi32(_mm256_setzero_si256(), weight), 16));
}

// One pixel in each 128-bit lane: its top block in the low 8 bytes, its
// bottom block in the high ones; the weights are those of the two pixels.
// Four 32-bit channels per lane.
TSEBMP_AVX2 inline __m256i BlendPixelPair(__m256i blocks, __m256i rowBytes, __m256i columnPairs) {
  // Each texel byte beside the one below it, the left column's beside the
  // right one's: top-left, bottom-left, top-right, bottom-right, channel by
  // channel.
  const __m256i square =
      _mm256_shuffle_epi8(blocks, _mm256_setr_epi8(0, 8, 4, 12, 1, 9, 5, 13, 2, 10, 6, 14, 3, 11, 7, 15, 0, 8, 4, 12, 1,
                                                   9, 5, 13, 2, 10, 6, 14, 3, 11, 7, 15));
  const __m256i columns = _mm256_maddubs_epi16(square, rowBytes);  // left, right by channel
  const __m256i sum = _mm256_add_epi32(_mm256_madd_epi16(columns, columnPairs), _mm256_set1_epi32(kBilinearRound));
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

TSEBMP_AVX2 inline void SplitColumns(__m256 u, const TextureView& texture, __m256i* column, __m256i* weight) {
  Split(_mm256_sub_ps(u, _mm256_set1_ps(0.5f)), float(texture.width - 1), texture.lastLeftColumn, column, weight);
}

TSEBMP_AVX2 inline void SplitRows(__m256 v, const TextureView& texture, __m256i* row, __m256i* weight) {
  Split(_mm256_mul_ps(_mm256_sub_ps(v, _mm256_set1_ps(texture.vOrigin)), _mm256_set1_ps(texture.vScale)),
        float(texture.rows - 1), texture.lastTopRow, row, weight);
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

TSEBMP_AVX2 inline void StorePixels(uint8_t* target, int32_t count, __m256i pixels) {
  if (count >= 8) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(target), pixels);
  } else {
    StoreFirstPixels(target, count, pixels);
  }
}

// The span is filled in chunks: first the blocks and weights of all the
// chunk's pixels, then their blends, so that the long chain of the position
// arithmetic does not hold up the loads and blends of the pixels before.
inline constexpr int32_t kChunkPixels = 64;

struct alignas(32) ChunkPositions {
  int32_t offset[kChunkPixels];       // the block's byte offset from the top row
  int32_t columnPairs[kChunkPixels];  // see ColumnWeightPairs
  int32_t rowBytes[kChunkPixels];     // see RowWeightBytes; unused for one row
};

// The top and bottom blocks (8 bytes each: the texel a 2×2 block starts at
// and its right neighbour) of pixel `low` in the low lane and of `high` in
// the high one.
TSEBMP_AVX2 inline __m256i LoadBlocks(const uint8_t* top, const uint8_t* bottom, const int32_t* offset, int low,
                                      int high) {
  const auto blocks = [top, bottom, offset](int pixel) {
    const __m128i upper = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(top + offset[pixel]));
    return _mm_castpd_si128(
        _mm_loadh_pd(_mm_castsi128_pd(upper), reinterpret_cast<const double*>(bottom + offset[pixel])));
  };
  return _mm256_set_m128i(blocks(high), blocks(low));
}

// Eight pixels of a chunk, in order. `rowBytes` holds one vector for each
// pair of pixels k | k + 4, its weights in every 32-bit lane.
TSEBMP_AVX2 inline __m256i BlendEight(const uint8_t* top, const uint8_t* bottom, const int32_t* offset,
                                      const __m256i rowBytes[4], __m256i columnPairs) {
  // Pixel pair k | k + 4 takes lane k of each half of the column weights.
  const __m256i p04 =
      BlendPixelPair(LoadBlocks(top, bottom, offset, 0, 4), rowBytes[0], _mm256_shuffle_epi32(columnPairs, 0x00));
  const __m256i p15 =
      BlendPixelPair(LoadBlocks(top, bottom, offset, 1, 5), rowBytes[1], _mm256_shuffle_epi32(columnPairs, 0x55));
  const __m256i p26 =
      BlendPixelPair(LoadBlocks(top, bottom, offset, 2, 6), rowBytes[2], _mm256_shuffle_epi32(columnPairs, 0xAA));
  const __m256i p37 =
      BlendPixelPair(LoadBlocks(top, bottom, offset, 3, 7), rowBytes[3], _mm256_shuffle_epi32(columnPairs, 0xFF));
  // Pixels 0 1 2 3 | 4 5 6 7.
  return _mm256_packus_epi16(_mm256_packs_epi32(p04, p15), _mm256_packs_epi32(p26, p37));
}

// How w and v change along a span.
enum class SpanKind {
  kPerspective,  // w changes: a division for every pixel
  kSameW,        // w stays (dw is ±0): one reciprocal for the span
  kOneRow,       // w and v stay (dvw is ±0 too): one texture row pair as well
};

// The texture coordinates of a span's pixels: u = (u·w + steps·du·w) / w and
// the same for v, as the four-pixel loop computes them.
struct SpanSteps {
  __m256 lanes, w, uw, vw, dw, duw, dvw;
  // 1 / w for every pixel when dw is ±0: steps · dw is then dw itself for
  // every lane, so this is the very reciprocal the per-lane division gives.
  __m256 sameReciprocal;

  TSEBMP_AVX2 explicit SpanSteps(const Span& span)
      : lanes(_mm256_setr_ps(0, 1, 2, 3, 4, 5, 6, 7)),
        w(_mm256_set1_ps(span.w)),
        uw(_mm256_set1_ps(span.uw)),
        vw(_mm256_set1_ps(span.vw)),
        dw(_mm256_set1_ps(span.dw)),
        duw(_mm256_set1_ps(span.duw)),
        dvw(_mm256_set1_ps(span.dvw)),
        sameReciprocal(_mm256_div_ps(_mm256_set1_ps(1.0f), _mm256_add_ps(w, dw))) {}

  TSEBMP_AVX2 __m256 Steps(int32_t index) const { return _mm256_add_ps(_mm256_set1_ps(float(index)), lanes); }
  TSEBMP_AVX2 __m256 Reciprocal(__m256 steps) const {
    return _mm256_div_ps(_mm256_set1_ps(1.0f), _mm256_add_ps(w, _mm256_mul_ps(steps, dw)));
  }
  TSEBMP_AVX2 __m256 U(__m256 steps, __m256 reciprocal) const {
    return _mm256_mul_ps(_mm256_add_ps(uw, _mm256_mul_ps(steps, duw)), reciprocal);
  }
  TSEBMP_AVX2 __m256 V(__m256 steps, __m256 reciprocal) const {
    return _mm256_mul_ps(_mm256_add_ps(vw, _mm256_mul_ps(steps, dvw)), reciprocal);
  }
};

// Blocks and weights of pixels first .. first + count − 1 (rounded up to
// eight; the extra pixels are clamped into the texture like any other).
template <SpanKind kKind>
TSEBMP_AVX2 inline void ComputeChunk(const SpanSteps& at, const TextureView& texture, int32_t first, int32_t count,
                                     ChunkPositions* positions) {
  const __m256i rowStep = _mm256_set1_epi32(int32_t(texture.rowStep));
  for (int32_t index = 0; index < count; index += 8) {
    const __m256 steps = at.Steps(first + index);
    const __m256 reciprocal = kKind == SpanKind::kPerspective ? at.Reciprocal(steps) : at.sameReciprocal;
    __m256i column, columnWeight;
    SplitColumns(at.U(steps, reciprocal), texture, &column, &columnWeight);
    __m256i offset = _mm256_slli_epi32(column, 2);
    if constexpr (kKind != SpanKind::kOneRow) {
      __m256i pictureRow, rowWeight;
      SplitRows(at.V(steps, reciprocal), texture, &pictureRow, &rowWeight);
      offset = _mm256_add_epi32(_mm256_mullo_epi32(pictureRow, rowStep), offset);
      _mm256_store_si256(reinterpret_cast<__m256i*>(positions->rowBytes + index), RowWeightBytes(rowWeight));
    }
    _mm256_store_si256(reinterpret_cast<__m256i*>(positions->offset + index), offset);
    _mm256_store_si256(reinterpret_cast<__m256i*>(positions->columnPairs + index), ColumnWeightPairs(columnWeight));
  }
}

template <SpanKind kKind>
TSEBMP_AVX2 void FillSpan(uint8_t* out, const Span& span, const TextureView& texture) {
  const SpanSteps at(span);
  const uint8_t* top = texture.firstRow;
  __m256i sameRowBytes = _mm256_setzero_si256();
  if constexpr (kKind == SpanKind::kOneRow) {
    // v·w + steps·dvw is v·w + dvw for every pixel.
    __m256i pictureRow, rowWeight;
    SplitRows(_mm256_mul_ps(_mm256_add_ps(at.vw, at.dvw), at.sameReciprocal), texture, &pictureRow, &rowWeight);
    top += intptr_t{_mm256_cvtsi256_si32(pictureRow)} * texture.rowStep;
    sameRowBytes = RowWeightBytes(rowWeight);
  }
  const uint8_t* bottom = top + texture.nextRowStep;
  ChunkPositions positions;
  for (int32_t first = 0; first < span.count; first += kChunkPixels) {
    const int32_t count = span.count - first < kChunkPixels ? span.count - first : kChunkPixels;
    ComputeChunk<kKind>(at, texture, first, count, &positions);
    for (int32_t index = 0; index < count; index += 8) {
      __m256i rowBytes[4] = {sameRowBytes, sameRowBytes, sameRowBytes, sameRowBytes};
      if constexpr (kKind != SpanKind::kOneRow) {
        const __m256i bytes = _mm256_load_si256(reinterpret_cast<const __m256i*>(positions.rowBytes + index));
        rowBytes[0] = _mm256_shuffle_epi32(bytes, 0x00);
        rowBytes[1] = _mm256_shuffle_epi32(bytes, 0x55);
        rowBytes[2] = _mm256_shuffle_epi32(bytes, 0xAA);
        rowBytes[3] = _mm256_shuffle_epi32(bytes, 0xFF);
      }
      const __m256i columnPairs = _mm256_load_si256(reinterpret_cast<const __m256i*>(positions.columnPairs + index));
      const __m256i pixels = BlendEight(top, bottom, positions.offset + index, rowBytes, columnPairs);
      StorePixels(out + intptr_t{first + index} * 4, count - index, pixels);
    }
  }
}

}  // namespace

bool CanFillBgraEightAtATime(const TextureView& texture) {
  if (!__builtin_cpu_supports("avx2")) return false;
  const int64_t reach = std::llabs(int64_t{texture.rowStep}) * texture.rows + int64_t{texture.width} * 4;
  return reach < (int64_t{1} << 31);
}

TSEBMP_AVX2 void FillBgraEightAtATime(uint8_t* row, const Span& span, const TextureView& texture) {
  uint8_t* out = row + intptr_t{span.first} * 4;
  if (span.dw != 0.0f) {
    FillSpan<SpanKind::kPerspective>(out, span, texture);
  } else if (span.dvw != 0.0f) {
    FillSpan<SpanKind::kSameW>(out, span, texture);
  } else {
    FillSpan<SpanKind::kOneRow>(out, span, texture);
  }
}

}  // namespace tsebmp
