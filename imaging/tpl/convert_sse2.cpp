// SSE2 conversions, exact: the colour sums are formed with _mm_madd_epi16 on
// the same 14-bit coefficients as the plain code, so nothing is rounded
// differently. Whole groups of pixels go through the vector loop; the rest of
// each row goes through the plain row routine.
#include <emmintrin.h>

#include "imaging/tpl/kernels_plain.h"
#include "imaging/tpl/kernels_sse2.h"

namespace tpl {
namespace {

// A 32-bit lane holding two 16-bit coefficients, low then high.
inline __m128i CoefPair(int low, int high) {
  return _mm_set1_epi32(static_cast<int>(static_cast<uint32_t>(static_cast<uint16_t>(low)) |
                                         (static_cast<uint32_t>(static_cast<uint16_t>(high)) << 16)));
}

inline __m128i Load(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline void Store(uint8_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }

inline __m128i EvenLanes(__m128i a, __m128i b) {
  return _mm_castps_si128(_mm_shuffle_ps(_mm_castsi128_ps(a), _mm_castsi128_ps(b), _MM_SHUFFLE(2, 0, 2, 0)));
}
inline __m128i OddLanes(__m128i a, __m128i b) {
  return _mm_castps_si128(_mm_shuffle_ps(_mm_castsi128_ps(a), _mm_castsi128_ps(b), _MM_SHUFFLE(3, 1, 3, 1)));
}

// Four BGRA pixels as two 16-bit pairs in each pixel's 32-bit lane: (B, R)
// and (G, A). One _mm_madd_epi16 of each against a coefficient pair gives the
// pixel's weighted sum in its own lane; alpha is weighed by 0.
struct BgrPairs {
  __m128i br, ga;
};

inline BgrPairs SplitBgra(__m128i px) { return {_mm_and_si128(px, _mm_set1_epi32(0x00FF00FF)), _mm_srli_epi16(px, 8)}; }

// (cb B + cg G + cr R + 8192) >> 14 for four pixels.
inline __m128i Weigh(const BgrPairs& p, __m128i brCoef, __m128i gCoef) {
  const __m128i sum = _mm_add_epi32(_mm_madd_epi16(p.br, brCoef), _mm_madd_epi16(p.ga, gCoef));
  return _mm_srai_epi32(_mm_add_epi32(sum, _mm_set1_epi32(8192)), 14);
}

struct RgbToYuvCoefs {
  __m128i yBr = CoefPair(1868, 4899), yG = CoefPair(9617, 0);
  __m128i uBr = CoefPair(8379, -2828), uG = CoefPair(-5551, 0);
  __m128i vBr = CoefPair(-1363, 8380), vG = CoefPair(-7017, 0);
};

// Chroma terms of YUV-to-RGB for (U', V') pairs in 16-bit lanes.
struct YuvToRgbCoefs {
  __m128i r = CoefPair(0, 22458), g = CoefPair(-5512, -11439), b = CoefPair(28384, 0);
  __m128i round = _mm_set1_epi32(8192);
};

inline __m128i ChromaTerm(__m128i uv, __m128i coef, __m128i round) {
  return _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(uv, coef), round), 14);
}

// Interleaves the bytes [a0..a3 b0..b3 c0..c3 d0..d3] into four pixels a b c d.
inline __m128i Transpose4x4(__m128i x) {
  const __m128i t = _mm_unpacklo_epi8(x, _mm_srli_si128(x, 8));
  return _mm_unpacklo_epi8(t, _mm_srli_si128(t, 8));
}

template <int Step, void (*Group)(uint8_t*, const uint8_t*), ConvertRowFn Tail, int DstBytes, int SrcBytes>
int ConvertGroups(int width, int height, uint8_t* dst, int dstStride, const uint8_t* src, int srcStride) {
  if (width <= 0 || height <= 0) return 0;
  const int whole = width / Step * Step;
  for (int y = 0; y < height; ++y) {
    uint8_t* d = RowAt(dst, dstStride, y);
    const uint8_t* s = RowAt(src, srcStride, y);
    for (int x = 0; x < whole; x += Step) Group(d + x * DstBytes, s + x * SrcBytes);
    if (whole < width) Tail(d, s, whole, width);
  }
  return 0;
}

// 8 BGRA pixels (two registers) to 4 YUY2 pairs.
inline __m128i BgraToYuy2(__m128i px0, __m128i px1) {
  const RgbToYuvCoefs k;
  const BgrPairs p0 = SplitBgra(px0), p1 = SplitBgra(px1);
  const __m128i y16 = _mm_packs_epi32(Weigh(p0, k.yBr, k.yG), Weigh(p1, k.yBr, k.yG));
  const __m128i u0 = Weigh(p0, k.uBr, k.uG), u1 = Weigh(p1, k.uBr, k.uG);
  const __m128i v0 = Weigh(p0, k.vBr, k.vG), v1 = Weigh(p1, k.vBr, k.vG);
  const __m128i offset = _mm_set1_epi32(128);
  const __m128i u = _mm_add_epi32(_mm_srai_epi32(_mm_add_epi32(EvenLanes(u0, u1), OddLanes(u0, u1)), 1), offset);
  const __m128i v = _mm_add_epi32(_mm_srai_epi32(_mm_add_epi32(EvenLanes(v0, v1), OddLanes(v0, v1)), 1), offset);
  const __m128i uvPlanes = _mm_packs_epi32(u, v);
  const __m128i uv = _mm_unpacklo_epi16(uvPlanes, _mm_srli_si128(uvPlanes, 8));
  return _mm_packus_epi16(_mm_unpacklo_epi16(y16, uv), _mm_unpackhi_epi16(y16, uv));
}

void GroupBgraToYuy2(uint8_t* d, const uint8_t* s) { Store(d, BgraToYuy2(Load(s), Load(s + 16))); }

// 4 YUY2 pairs to 8 BGRA pixels (two registers).
inline void Yuy2ToBgra(__m128i x, __m128i& out0, __m128i& out1) {
  const YuvToRgbCoefs k;
  const __m128i y16 = _mm_and_si128(x, _mm_set1_epi16(0xFF));
  const __m128i uv = _mm_sub_epi16(_mm_srli_epi16(x, 8), _mm_set1_epi16(128));
  auto perPixel = [](__m128i term32) {
    const __m128i t = _mm_packs_epi32(term32, term32);
    return _mm_unpacklo_epi16(t, t);
  };
  const __m128i r = _mm_add_epi16(y16, perPixel(ChromaTerm(uv, k.r, k.round)));
  const __m128i g = _mm_add_epi16(y16, perPixel(ChromaTerm(uv, k.g, k.round)));
  const __m128i b = _mm_add_epi16(y16, perPixel(ChromaTerm(uv, k.b, k.round)));
  const __m128i bgBytes = _mm_packus_epi16(b, g);
  const __m128i bg = _mm_unpacklo_epi8(bgBytes, _mm_srli_si128(bgBytes, 8));
  const __m128i ra = _mm_unpacklo_epi8(_mm_packus_epi16(r, r), _mm_set1_epi8(static_cast<char>(0xFF)));
  out0 = _mm_unpacklo_epi16(bg, ra);
  out1 = _mm_unpackhi_epi16(bg, ra);
}

void GroupYuy2ToBgra(uint8_t* d, const uint8_t* s) {
  __m128i px0, px1;
  Yuy2ToBgra(Load(s), px0, px1);
  Store(d, px0);
  Store(d + 16, px1);
}

// 4 BGRA pixels to 4 YUVA pixels.
void GroupBgraToYuva(uint8_t* d, const uint8_t* s) {
  const RgbToYuvCoefs k;
  const __m128i px = Load(s);
  const BgrPairs p = SplitBgra(px);
  const __m128i offset = _mm_set1_epi32(128);
  const __m128i yu = _mm_packs_epi32(Weigh(p, k.yBr, k.yG), _mm_add_epi32(Weigh(p, k.uBr, k.uG), offset));
  const __m128i va = _mm_packs_epi32(_mm_add_epi32(Weigh(p, k.vBr, k.vG), offset), _mm_srli_epi32(px, 24));
  Store(d, Transpose4x4(_mm_packus_epi16(yu, va)));
}

// 4 YUVA pixels to 4 BGRA pixels.
void GroupYuvaToBgra(uint8_t* d, const uint8_t* s) {
  const YuvToRgbCoefs k;
  const __m128i px = Load(s);
  const __m128i y = _mm_and_si128(px, _mm_set1_epi32(0xFF));
  // (U, V) as the two 16-bit halves of each lane.
  const __m128i uvBytes = _mm_or_si128(_mm_and_si128(_mm_srli_epi32(px, 8), _mm_set1_epi32(0xFF)),
                                       _mm_and_si128(px, _mm_set1_epi32(0xFF0000)));
  const __m128i uv = _mm_sub_epi16(uvBytes, _mm_set1_epi16(128));
  const __m128i r = _mm_add_epi32(y, ChromaTerm(uv, k.r, k.round));
  const __m128i g = _mm_add_epi32(y, ChromaTerm(uv, k.g, k.round));
  const __m128i b = _mm_add_epi32(y, ChromaTerm(uv, k.b, k.round));
  const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(b, g), _mm_packs_epi32(r, _mm_srli_epi32(px, 24)));
  Store(d, Transpose4x4(bytes));
}

// 16 BGRA pixels to 16 grey bytes.
void GroupBgraToGray(uint8_t* d, const uint8_t* s) {
  const RgbToYuvCoefs k;
  __m128i y[4];
  for (int i = 0; i < 4; ++i) y[i] = Weigh(SplitBgra(Load(s + 16 * i)), k.yBr, k.yG);
  Store(d, _mm_packus_epi16(_mm_packs_epi32(y[0], y[1]), _mm_packs_epi32(y[2], y[3])));
}

// Four BGRA pixels without their alphas: six BGR bytes at the bottom of
// each 64-bit half.
inline __m128i DropAlphas(__m128i px) {
  return _mm_or_si128(_mm_and_si128(px, _mm_set_epi32(0, 0xFFFFFF, 0, 0xFFFFFF)),
                      _mm_srli_epi64(_mm_and_si128(px, _mm_set_epi32(0xFFFFFF, 0, 0xFFFFFF, 0)), 8));
}

// Four BGRA pixels packed into the low 12 bytes as BGR.
inline __m128i PackBgr(__m128i px) {
  const __m128i t = DropAlphas(px);
  return _mm_or_si128(_mm_move_epi64(t), _mm_slli_si128(_mm_srli_si128(t, 8), 6));
}

// Four BGRA pixels as 12 BGR bytes, by two 8-byte stores of 6 bytes each;
// the second runs 2 bytes past the 12.
inline void StoreBgrGroup(uint8_t* d, __m128i px) {
  const __m128i bgr = DropAlphas(px);
  _mm_storel_epi64(reinterpret_cast<__m128i*>(d), bgr);
  _mm_storel_epi64(reinterpret_cast<__m128i*>(d + 6), _mm_srli_si128(bgr, 8));
}

// 16 BGRA pixels in four registers to 48 BGR bytes.
inline void StoreBgr(uint8_t* d, __m128i p0, __m128i p1, __m128i p2, __m128i p3) {
  const __m128i r0 = PackBgr(p0), r1 = PackBgr(p1), r2 = PackBgr(p2), r3 = PackBgr(p3);
  Store(d, _mm_or_si128(r0, _mm_slli_si128(r1, 12)));
  Store(d + 16, _mm_or_si128(_mm_srli_si128(r1, 4), _mm_slli_si128(r2, 8)));
  Store(d + 32, _mm_or_si128(_mm_srli_si128(r2, 8), _mm_slli_si128(r3, 4)));
}

// Four BGR pixels from the low 12 bytes to BGRA with alpha 255.
inline __m128i UnpackBgr(__m128i r) {
  const __m128i a = _mm_unpacklo_epi64(r, _mm_srli_si128(r, 6));
  const __m128i lo = _mm_and_si128(a, _mm_set_epi32(0, 0xFFFFFF, 0, 0xFFFFFF));
  const __m128i hiMask = _mm_set_epi32(0xFFFF, static_cast<int>(0xFF000000), 0xFFFF, static_cast<int>(0xFF000000));
  const __m128i hi = _mm_slli_epi64(_mm_and_si128(a, hiMask), 8);
  return _mm_or_si128(_mm_or_si128(lo, hi), _mm_set1_epi32(static_cast<int>(0xFF000000)));
}

// 48 BGR bytes to 16 BGRA pixels in four registers.
inline void LoadBgr(const uint8_t* s, __m128i px[4]) {
  const __m128i in0 = Load(s), in1 = Load(s + 16), in2 = Load(s + 32);
  px[0] = UnpackBgr(in0);
  px[1] = UnpackBgr(_mm_or_si128(_mm_srli_si128(in0, 12), _mm_slli_si128(in1, 4)));
  px[2] = UnpackBgr(_mm_or_si128(_mm_srli_si128(in1, 8), _mm_slli_si128(in2, 8)));
  px[3] = UnpackBgr(_mm_srli_si128(in2, 4));
}

void GroupBgrToBgra(uint8_t* d, const uint8_t* s) {
  __m128i px[4];
  LoadBgr(s, px);
  for (int i = 0; i < 4; ++i) Store(d + 16 * i, px[i]);
}

// 16 BGR pixels to 8 YUY2 pairs.
void GroupBgrToYuy2(uint8_t* d, const uint8_t* s) {
  __m128i px[4];
  LoadBgr(s, px);
  Store(d, BgraToYuy2(px[0], px[1]));
  Store(d + 16, BgraToYuy2(px[2], px[3]));
}

// 8 YUY2 pairs to 16 BGR pixels.
void GroupYuy2ToBgr(uint8_t* d, const uint8_t* s) {
  __m128i px[4];
  Yuy2ToBgra(Load(s), px[0], px[1]);
  Yuy2ToBgra(Load(s + 16), px[2], px[3]);
  StoreBgr(d, px[0], px[1], px[2], px[3]);
}

}  // namespace

int ConvertBgraToYuy2Sse2(int width, int height, uint8_t* dst, int dstStride, const uint8_t* src, int srcStride) {
  return ConvertGroups<8, GroupBgraToYuy2, RowBgraToYuy2, 2, 4>(width, height, dst, dstStride, src, srcStride);
}
int ConvertYuy2ToBgraSse2(int width, int height, uint8_t* dst, int dstStride, const uint8_t* src, int srcStride) {
  return ConvertGroups<8, GroupYuy2ToBgra, RowYuy2ToBgra, 4, 2>(width, height, dst, dstStride, src, srcStride);
}
int ConvertBgrToYuy2Sse2(int width, int height, uint8_t* dst, int dstStride, const uint8_t* src, int srcStride) {
  return ConvertGroups<16, GroupBgrToYuy2, RowBgrToYuy2, 2, 3>(width, height, dst, dstStride, src, srcStride);
}
int ConvertYuy2ToBgrSse2(int width, int height, uint8_t* dst, int dstStride, const uint8_t* src, int srcStride) {
  return ConvertGroups<16, GroupYuy2ToBgr, RowYuy2ToBgr, 3, 2>(width, height, dst, dstStride, src, srcStride);
}
int ConvertBgrToBgraSse2(int width, int height, uint8_t* dst, int dstStride, const uint8_t* src, int srcStride) {
  return ConvertGroups<16, GroupBgrToBgra, RowBgrToBgra, 4, 3>(width, height, dst, dstStride, src, srcStride);
}
// A group's stores run 2 bytes into the next pixel's place, so a group is
// stored this way only while a pixel follows it (written after it).
int ConvertBgraToBgrSse2(int width, int height, uint8_t* dst, int dstStride, const uint8_t* src, int srcStride) {
  if (width <= 0 || height <= 0) return 0;
  for (int y = 0; y < height; ++y) {
    uint8_t* d = RowAt(dst, dstStride, y);
    const uint8_t* s = RowAt(src, srcStride, y);
    int x = 0;
    for (; x + 4 < width; x += 4) StoreBgrGroup(d + x * 3, Load(s + x * 4));
    RowBgraToBgr(d, s, x, width);
  }
  return 0;
}
int ConvertBgraToYuvaSse2(int width, int height, uint8_t* dst, int dstStride, const uint8_t* src, int srcStride) {
  return ConvertGroups<4, GroupBgraToYuva, RowBgraToYuva, 4, 4>(width, height, dst, dstStride, src, srcStride);
}
int ConvertYuvaToBgraSse2(int width, int height, uint8_t* dst, int dstStride, const uint8_t* src, int srcStride) {
  return ConvertGroups<4, GroupYuvaToBgra, RowYuvaToBgra, 4, 4>(width, height, dst, dstStride, src, srcStride);
}
int ConvertBgraToGraySse2(int width, int height, uint8_t* dst, int dstStride, const uint8_t* src, int srcStride) {
  return ConvertGroups<16, GroupBgraToGray, RowBgraToGray, 1, 4>(width, height, dst, dstStride, src, srcStride);
}

}  // namespace tpl
