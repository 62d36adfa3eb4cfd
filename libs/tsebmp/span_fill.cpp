#include "libs/tsebmp/span_fill.h"

#include <emmintrin.h>

#include <cstring>

#include "libs/tsebmp/span_fill_avx2.h"
#include "plugin_api/compositor_bitmap_record.h"

namespace tsebmp {
namespace {

// Texture coordinates of the four pixels index .. index + 3 of a span.
struct SpanCoordinates {
  __m128 w, uw, vw, dw, duw, dvw;

  explicit SpanCoordinates(const Span& span)
      : w(_mm_set1_ps(span.w)),
        uw(_mm_set1_ps(span.uw)),
        vw(_mm_set1_ps(span.vw)),
        dw(_mm_set1_ps(span.dw)),
        duw(_mm_set1_ps(span.duw)),
        dvw(_mm_set1_ps(span.dvw)) {}

  void At(int32_t index, __m128* u, __m128* v) const {
    const __m128 steps = _mm_add_ps(_mm_set1_ps(float(index)), _mm_setr_ps(0.0f, 1.0f, 2.0f, 3.0f));
    const __m128 reciprocal = _mm_div_ps(_mm_set1_ps(1.0f), _mm_add_ps(w, _mm_mul_ps(steps, dw)));
    *u = _mm_mul_ps(_mm_add_ps(uw, _mm_mul_ps(steps, duw)), reciprocal);
    *v = _mm_mul_ps(_mm_add_ps(vw, _mm_mul_ps(steps, dvw)), reciprocal);
  }
};

// Pairs of 16-bit weights (1 − f, f) per lane, for a multiply-add of a pair
// of neighbours.
inline __m128i WeightPairs(const int32_t* weights) {
  const __m128i f = _mm_load_si128(reinterpret_cast<const __m128i*>(weights));
  return _mm_or_si128(_mm_slli_epi32(f, 16), _mm_sub_epi32(_mm_set1_epi32(kWeightOne), f));
}

// One bilinear B,G,R,A pixel as four 32-bit lanes.
template <int k>
inline __m128i BlendBgraPixel(const TextureView& texture, const SamplePositions& at, __m128i columnPairs,
                              __m128i rowPairs) {
  const uint8_t* topLeft = texture.firstRow + at.row[k] * texture.rowStep + intptr_t{at.column[k]} * 4;
  const __m128i top = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(topLeft));
  const __m128i bottom = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(topLeft + texture.nextRowStep));
  const __m128i zero = _mm_setzero_si128();
  // Each byte next to the byte below it: multiply-adds blend the rows.
  const __m128i columns = _mm_unpacklo_epi8(top, bottom);
  const __m128i rowWeights = _mm_shuffle_epi32(rowPairs, _MM_SHUFFLE(k, k, k, k));
  const __m128i left = _mm_madd_epi16(_mm_unpacklo_epi8(columns, zero), rowWeights);
  const __m128i right = _mm_madd_epi16(_mm_unpackhi_epi8(columns, zero), rowWeights);
  // Each channel of the left column next to the same channel of the right one.
  const __m128i both = _mm_packs_epi32(left, right);
  const __m128i pairs = _mm_unpacklo_epi16(both, _mm_unpackhi_epi64(both, both));
  const __m128i columnWeights = _mm_shuffle_epi32(columnPairs, _MM_SHUFFLE(k, k, k, k));
  const __m128i sum = _mm_add_epi32(_mm_madd_epi16(pairs, columnWeights), _mm_set1_epi32(kBilinearRound));
  return _mm_srai_epi32(sum, kBilinearShift);
}

inline void StoreFirstPixel(uint8_t* out, __m128i pixels) {
  const int32_t pixel = _mm_cvtsi128_si32(pixels);
  std::memcpy(out, &pixel, 4);
}

// The span in blocks of four pixels: `block` gets the index of the block's
// first pixel, how many of its four pixels belong to the span, their u and
// their sample positions.
template <typename Block>
inline void ForEachBlockOfFour(const Span& span, const TextureView& texture, Block block) {
  const SpanCoordinates coordinates(span);
  for (int32_t index = 0; index < span.count; index += 4) {
    __m128 u, v;
    coordinates.At(index, &u, &v);
    SamplePositions at;
    ComputeSamplePositions(u, v, texture, &at);
    block(index, span.count - index < 4 ? span.count - index : 4, u, at);
  }
}

void FillBgra(uint8_t* row, const Span& span, const TextureView& texture) {
  uint8_t* out = row + intptr_t{span.first} * 4;
  ForEachBlockOfFour(span, texture, [&](int32_t index, int32_t lanes, __m128, const SamplePositions& at) {
    const __m128i columnPairs = WeightPairs(at.columnWeight);
    const __m128i rowPairs = WeightPairs(at.rowWeight);
    const __m128i first = _mm_packs_epi32(BlendBgraPixel<0>(texture, at, columnPairs, rowPairs),
                                          BlendBgraPixel<1>(texture, at, columnPairs, rowPairs));
    const __m128i second = _mm_packs_epi32(BlendBgraPixel<2>(texture, at, columnPairs, rowPairs),
                                           BlendBgraPixel<3>(texture, at, columnPairs, rowPairs));
    const __m128i pixels = _mm_packus_epi16(first, second);
    uint8_t* target = out + intptr_t{index} * 4;
    if (lanes == 4) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(target), pixels);
    } else if (lanes >= 2) {
      _mm_storel_epi64(reinterpret_cast<__m128i*>(target), pixels);
      if (lanes == 3) StoreFirstPixel(target + 8, _mm_unpackhi_epi64(pixels, pixels));
    } else {
      StoreFirstPixel(target, pixels);
    }
  });
}

inline const uint8_t* BlockStart(const TextureView& texture, const SamplePositions& at, int32_t lane) {
  return texture.firstRow + at.row[lane] * texture.rowStep + intptr_t{at.column[lane]} * texture.bytesPerPixel;
}

// A one-column B,G,R,A texture: the vector loads would read past its rows.
void FillBgraNarrow(uint8_t* row, const Span& span, const TextureView& texture) {
  uint8_t* out = row + intptr_t{span.first} * 4;
  ForEachBlockOfFour(span, texture, [&](int32_t index, int32_t lanes, __m128, const SamplePositions& at) {
    for (int32_t lane = 0; lane < lanes; ++lane) {
      const uint8_t* block = BlockStart(texture, at, lane);
      uint8_t* pixel = out + intptr_t{index + lane} * 4;
      for (int channel = 0; channel < 4; ++channel) {
        pixel[channel] =
            uint8_t(SampleByte(block + channel, 0, texture.nextRowStep, at.columnWeight[lane], at.rowWeight[lane]));
      }
    }
  });
}

void FillByte(uint8_t* row, const Span& span, const TextureView& texture) {
  uint8_t* out = row + span.first;
  const intptr_t rightStep = texture.width > 1 ? 1 : 0;
  ForEachBlockOfFour(span, texture, [&](int32_t index, int32_t lanes, __m128, const SamplePositions& at) {
    for (int32_t lane = 0; lane < lanes; ++lane) {
      out[index + lane] = uint8_t(SampleByte(BlockStart(texture, at, lane), rightStep, texture.nextRowStep,
                                             at.columnWeight[lane], at.rowWeight[lane]));
    }
  });
}

// YUY2: every pixel takes its own Y; of the pair's chroma an even pixel
// writes U and an odd one V, so pixels of one pair drawn by two adjacent
// polygons still give each byte exactly once. Chroma sample j sits at the
// centre of pixel pair j.
void FillYuy2(uint8_t* row, const Span& span, const TextureView& texture) {
  uint8_t* out = row + intptr_t{span.first} * 2;
  const int32_t pairs = texture.width / 2;  // complete pairs only; the view needs two pixels
  const intptr_t pairStep = pairs > 1 ? 4 : 0;
  const int32_t lastPairStart = pairs > 1 ? pairs - 2 : 0;
  ForEachBlockOfFour(span, texture, [&](int32_t index, int32_t lanes, __m128 u, const SamplePositions& at) {
    alignas(16) int32_t chromaColumn[4];
    alignas(16) int32_t chromaWeight[4];
    const __m128 chroma = _mm_mul_ps(_mm_sub_ps(u, _mm_set1_ps(1.0f)), _mm_set1_ps(0.5f));
    SplitFixed(ClampedFixed(chroma, float(pairs - 1)), lastPairStart, chromaColumn, chromaWeight);
    for (int32_t lane = 0; lane < lanes; ++lane) {
      uint8_t* pixel = out + intptr_t{index + lane} * 2;
      pixel[0] = uint8_t(
          SampleByte(BlockStart(texture, at, lane), 2, texture.nextRowStep, at.columnWeight[lane], at.rowWeight[lane]));
      const bool odd = ((span.first + index + lane) & 1) != 0;
      const uint8_t* block =
          texture.firstRow + at.row[lane] * texture.rowStep + intptr_t{chromaColumn[lane]} * 4 + (odd ? 3 : 1);
      pixel[1] = uint8_t(SampleByte(block, pairStep, texture.nextRowStep, chromaWeight[lane], at.rowWeight[lane]));
    }
  });
}

}  // namespace

void FillBgraFourAtATime(uint8_t* row, const Span& span, const TextureView& texture) { FillBgra(row, span, texture); }

SpanFiller SpanFillerFor(int32_t kind, const TextureView& texture) {
  switch (kind) {
    case kCompositorKindBgra:
      if (texture.width <= 1) return FillBgraNarrow;
      return CanFillBgraEightAtATime(texture) ? FillBgraEightAtATime : FillBgra;
    case kCompositorKindYuy2:
      return texture.width > 1 ? FillYuy2 : nullptr;
    case kCompositorKindByte:
      return FillByte;
    default:
      return nullptr;
  }
}

}  // namespace tsebmp
