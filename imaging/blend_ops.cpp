// Blends of whole pictures: map-driven ramps, alpha over, toward a colour,
// linear combination, additive tiled texture.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

#include "imaging/pixel_ops.h"
#include "imaging/pixel_ops_support.h"
#include "imaging/tpl/clamp_byte.h"

using namespace pixelops;

namespace {

bool RampArguments(const TPLImage* output, const TPLImage* b, const TPLImage* a, const TPLImage* map) {
  return IsPicture(output, TPL_FORMAT_BGRA) && IsPicture(b, TPL_FORMAT_BGRA) && IsPicture(a, TPL_FORMAT_BGRA) && map &&
         map->pixels && map->bitsPerPixel == 8 && Covers(b, output) && Covers(a, output) && Covers(map, output);
}

// The ramp position of a map byte, before clamping: offset + ((gain AND
// 0xFFFF) x map) >> 8.
int64_t RampPosition(int offset, int gain, int mapByte) {
  return int64_t{offset} + ((int64_t{gain & 0xFFFF} * mapByte) >> 8);
}

// trunc(factor x 256 + 0.5), kept within a range that cannot overflow.
int Fixed8(double factor) {
  const double scaled = factor * 256.0 + 0.5;
  if (!(scaled > -8388608.0)) return -8388608;
  if (scaled > 8388608.0) return 8388608;
  return static_cast<int>(scaled);
}

}  // namespace

int RampBlend(TPLImage* output, const TPLImage* b, const TPLImage* a, const TPLImage* map, int offset, int gain) {
  if (!RampArguments(output, b, a, map)) return 0;
  int32_t weights[256];
  for (int m = 0; m < 256; ++m) {
    const int64_t w = RampPosition(offset, gain, m);
    weights[m] = static_cast<int32_t>(w < 0 ? 0 : w > 256 ? 256 : w);
  }
  const int width = output->width;
  for (int y = 0; y < output->height; ++y) {
    uint8_t* o = Row(output, y);
    const uint8_t* pa = Row(a, y);
    const uint8_t* pb = Row(b, y);
    const uint8_t* m = Row(map, y);
    int x = 0;
    for (; x + 4 <= width; x += 4) {
      Store4(o + 4 * x, Lerp4(Load4(pa + 4 * x), Load4(pb + 4 * x), LookUp4(weights, m + x)));
    }
    for (; x < width; ++x) Store1(o + 4 * x, Lerp1(Load1(pa + 4 * x), Load1(pb + 4 * x), weights[m[x]]));
  }
  return 1;
}

int RampBlendThroughColor(TPLImage* output, const TPLImage* b, const TPLImage* a, const TPLImage* map, int offset,
                          int gain, uint32_t color) {
  if (!RampArguments(output, b, a, map)) return 0;
  const uint32_t through = PixelOf(color, TPL_COLOR_RGBA);
  for (int y = 0; y < output->height; ++y) {
    uint8_t* o = Row(output, y);
    const uint8_t* pa = Row(a, y);
    const uint8_t* pb = Row(b, y);
    const uint8_t* m = Row(map, y);
    for (int x = 0; x < output->width; ++x) {
      const int64_t g = RampPosition(offset, gain, m[x]);
      uint32_t pixel;
      if (g < 0) {
        pixel = Load1(pa + 4 * x);
      } else if (g > 256) {
        pixel = Load1(pb + 4 * x);
      } else {
        const int g2 = static_cast<int>(2 * g);
        const bool firstHalf = g < 128;
        const uint32_t picture = Load1((firstHalf ? pa : pb) + 4 * x);
        const int pictureWeight = firstHalf ? 256 - g2 : g2 - 256;
        const int colorWeight = firstHalf ? g2 : 512 - g2;
        pixel = 0;
        for (int shift = 0; shift < 24; shift += 8) {
          const int value = ((picture >> shift & 0xFF) * pictureWeight + (through >> shift & 0xFF) * colorWeight) >> 8;
          pixel |= static_cast<uint32_t>(value) << shift;
        }
        pixel |= static_cast<uint32_t>(((picture >> 24) * pictureWeight) >> 8) << 24;
      }
      Store1(o + 4 * x, pixel);
    }
  }
  return 1;
}

namespace {

constexpr int kOverPixelsPerStep = 4;

}  // namespace

int AlphaOver(TPLImage* destination, const TPLImage* source) {
  if (!IsPair(destination, source, TPL_FORMAT_BGRA)) return 0;
  const int width = destination->width;
  const __m128i alphaBytes = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  for (int y = 0; y < destination->height; ++y) {
    uint8_t* d = Row(destination, y);
    const uint8_t* s = Row(source, y);
    int x = 0;
    for (; x + kOverPixelsPerStep <= width; x += kOverPixelsPerStep) {
      const __m128i src = Load4(s + 4 * x);
      // Four transparent pixels leave the destination as it is (weight 0);
      // overlays such as snow are mostly transparent.
      if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(src, alphaBytes), _mm_setzero_si128())) == 0xFFFF) continue;
      const __m128i alpha = _mm_srli_epi32(src, 24);
      Store4(d + 4 * x, Lerp4(Load4(d + 4 * x), src, _mm_add_epi32(alpha, _mm_srli_epi32(alpha, 7))));
    }
    for (; x < width; ++x) {
      const uint32_t src = Load1(s + 4 * x);
      Store1(d + 4 * x, Lerp1(Load1(d + 4 * x), src, Widen(static_cast<int>(src >> 24))));
    }
  }
  return 1;
}

int BlendColor(TPLImage* picture, ClRgb color, double weight) {
  if (!IsPicture(picture, TPL_FORMAT_BGRA)) return 0;
  // Weights outside 0..1 saturate: the picture or the colour.
  int d = Fixed8(weight);
  d = d < 0 ? 0 : d > 256 ? 256 : d;
  const uint32_t pixelColor = PixelOf(color.GetValue(), color.kind);
  const __m128i weights = _mm_set1_epi32(d);
  const __m128i colors = _mm_set1_epi32(static_cast<int>(pixelColor));
  const int width = picture->width;
  for (int y = 0; y < picture->height; ++y) {
    uint8_t* p = Row(picture, y);
    int x = 0;
    for (; x + 4 <= width; x += 4) Store4(p + 4 * x, Lerp4(Load4(p + 4 * x), colors, weights));
    for (; x < width; ++x) Store1(p + 4 * x, Lerp1(Load1(p + 4 * x), pixelColor, d));
  }
  return 1;
}

int LinearCombine(TPLImage* destination, const TPLImage* source, double a, double b) {
  if (!IsPair(destination, source, TPL_FORMAT_BGRA)) return 0;
  const int fa = Fixed8(a);
  const int fb = Fixed8(b);
  // Packed 16-bit factors when they fit; every sum then fits 32 bits.
  const bool packed = fa >= -32768 && fa <= 32767 && fb >= -32768 && fb <= 32767;
  const __m128i factors = _mm_set1_epi32(static_cast<int>((static_cast<uint32_t>(fb) << 16) | (fa & 0xFFFF)));
  const __m128i zero = _mm_setzero_si128();
  const int bytes = destination->width * 4;
  for (int y = 0; y < destination->height; ++y) {
    uint8_t* d = Row(destination, y);
    const uint8_t* s = Row(source, y);
    int i = 0;
    if (packed) {
      for (; i + 16 <= bytes; i += 16) {
        const __m128i dv = Load4(d + i);
        const __m128i sv = Load4(s + i);
        const __m128i d16Low = _mm_unpacklo_epi8(dv, zero), d16High = _mm_unpackhi_epi8(dv, zero);
        const __m128i s16Low = _mm_unpacklo_epi8(sv, zero), s16High = _mm_unpackhi_epi8(sv, zero);
        // Pairs (destination, source) against (a, b): a x d + b x s per byte.
        const __m128i r0 = _mm_srai_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(d16Low, s16Low), factors), 8);
        const __m128i r1 = _mm_srai_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(d16Low, s16Low), factors), 8);
        const __m128i r2 = _mm_srai_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(d16High, s16High), factors), 8);
        const __m128i r3 = _mm_srai_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(d16High, s16High), factors), 8);
        Store4(d + i, _mm_packus_epi16(_mm_packs_epi32(r0, r1), _mm_packs_epi32(r2, r3)));
      }
    }
    for (; i < bytes; ++i) {
      const int64_t sum = int64_t{fa} * d[i] + int64_t{fb} * s[i];
      d[i] = tpl::ClampByte(sum >> 8);
    }
  }
  return 1;
}

namespace {

constexpr int kTexturePixelsPerStep = 16;
constexpr int kTextureMidpoint = 128;

// One destination pixel: the colour bytes moved by the offset, alpha kept.
inline void AddOffset(uint8_t* d, const uint8_t* s, int o) {
  d[0] = tpl::ClampByte(s[0] + o);
  d[1] = tpl::ClampByte(s[1] + o);
  d[2] = tpl::ClampByte(s[2] + o);
  d[3] = s[3];
}

// The four colour-byte offsets of four pixels: byte i of `offsets` spread
// over bytes 0-2 of pixel i, 0 on alpha.
inline __m128i SpreadToColours(__m128i offsets, __m128i colourBytes) {
  const __m128i pairs = _mm_unpacklo_epi8(offsets, offsets);
  return _mm_and_si128(_mm_unpacklo_epi16(pairs, pairs), colourBytes);
}

// Sixteen pixels: s + o per colour byte, clamped, with o = t - 128 scaled by
// the mask ((o × m) >> 8, rounding down) when there is one. The signed
// offset is split into its positive and negative parts and applied with
// saturating byte arithmetic, which is the clamp.
inline void AddOffsets16(uint8_t* d, const uint8_t* s, const uint8_t* t, const uint8_t* m) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i midpoint = _mm_set1_epi16(kTextureMidpoint);
  const __m128i colourBytes = _mm_set1_epi32(0x00FFFFFF);
  const __m128i texture = Load4(t);
  __m128i low = _mm_sub_epi16(_mm_unpacklo_epi8(texture, zero), midpoint);
  __m128i high = _mm_sub_epi16(_mm_unpackhi_epi8(texture, zero), midpoint);
  if (m) {
    const __m128i mask = Load4(m);
    low = _mm_srai_epi16(_mm_mullo_epi16(low, _mm_unpacklo_epi8(mask, zero)), 8);
    high = _mm_srai_epi16(_mm_mullo_epi16(high, _mm_unpackhi_epi8(mask, zero)), 8);
  }
  __m128i up = _mm_packus_epi16(low, high);
  __m128i down = _mm_packus_epi16(_mm_sub_epi16(zero, low), _mm_sub_epi16(zero, high));
  for (int quarter = 0; quarter < 4; ++quarter) {
    const __m128i pixels = Load4(s + 16 * quarter);
    const __m128i moved =
        _mm_subs_epu8(_mm_adds_epu8(pixels, SpreadToColours(up, colourBytes)), SpreadToColours(down, colourBytes));
    Store4(d + 16 * quarter, moved);
    up = _mm_srli_si128(up, 4);
    down = _mm_srli_si128(down, 4);
  }
}

}  // namespace

int AddTiledTexture(TPLImage* destination, const TPLImage* source, const TPLImage* texture, int xOffset, int yOffset,
                    const TPLImage* mask) {
  if (!IsPair(destination, source, TPL_FORMAT_BGRA) || !IsPicture(texture, TPL_FORMAT_GRAY) || texture->width <= 0 ||
      texture->height <= 0 || (mask && (!IsPicture(mask, TPL_FORMAT_GRAY) || !SameSize(mask, destination)))) {
    return 0;
  }
  const int tw = texture->width;
  const int th = texture->height;
  const int width = destination->width;
  // Non-negative remainders, also for negative offsets.
  const int xStart = static_cast<int>(((int64_t{xOffset} % tw) + tw) % tw);
  int ty = static_cast<int>(((int64_t{yOffset} % th) + th) % th);
  // Each texture row laid out once along the destination row, so the pixels
  // run in whole vectors across the tile seams.
  std::vector<uint8_t> tiled(static_cast<size_t>(width));
  for (int y = 0; y < destination->height; ++y, ty = ty + 1 == th ? 0 : ty + 1) {
    uint8_t* d = Row(destination, y);
    const uint8_t* s = Row(source, y);
    const uint8_t* t = Row(texture, ty);
    const uint8_t* m = mask ? Row(mask, y) : nullptr;
    for (int x = 0, tx = xStart; x < width;) {
      const int run = std::min(width - x, tw - tx);
      std::memcpy(&tiled[static_cast<size_t>(x)], t + tx, static_cast<size_t>(run));
      x += run;
      tx = 0;
    }
    int x = 0;
    for (; x + kTexturePixelsPerStep <= width; x += kTexturePixelsPerStep)
      AddOffsets16(d + 4 * x, s + 4 * x, &tiled[static_cast<size_t>(x)], m ? m + x : nullptr);
    for (; x < width; ++x) {
      int o = tiled[static_cast<size_t>(x)] - kTextureMidpoint;
      if (m) o = (o * m[x]) >> 8;
      AddOffset(d + 4 * x, s + 4 * x, o);
    }
  }
  return 1;
}
