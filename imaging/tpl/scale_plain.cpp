// Area scalers (slots 26 to 30).
//
// A source row of sw pixels and a destination row of dw pixels are both
// measured as sw × dw units: each source pixel is dw units wide, each
// destination pixel sw units; rows likewise with sh and dh. A destination
// pixel is the sum of the source pixels it overlaps, each weighted by the
// overlapping area, divided (truncating) by sw × sh. Shrinking averages,
// enlarging repeats, and a pixel straddling a boundary mixes.
//
// The weighted sum is separable, so it is formed as a horizontal pass per
// source row (kept for the next destination row that shares that source
// row) and a vertical pass over those row sums; the integers are the same as
// summing area by area. Work is done in column strips held on the stack.
#include <emmintrin.h>

#include <algorithm>

#include "imaging/tpl/kernels_plain.h"

namespace tpl {
namespace {

// Source columns (or rows) one destination pixel overlaps: count of them from
// first, the overlap of the first and of the last (a single one overlaps by
// the whole destination pixel), every one between overlapping fully.
struct Span {
  int first;
  int count;
  uint32_t firstWeight;
  uint32_t lastWeight;
};

Span SpanOf(int64_t index, int64_t srcLength, int64_t dstLength) {
  const int64_t begin = index * srcLength, end = begin + srcLength;  // in units
  const int64_t first = begin / dstLength, last = (end - 1) / dstLength;
  Span s;
  s.first = static_cast<int>(first);
  s.count = static_cast<int>(last - first + 1);
  s.firstWeight = static_cast<uint32_t>(std::min((first + 1) * dstLength, end) - begin);
  s.lastWeight = static_cast<uint32_t>(end - last * dstLength);
  return s;
}

// Exact truncating division of the weighted sums (at most 255 × the
// divisor): by a multiply with a reciprocal rounded up, keeping the high bits.
// For 32-bit sums and divisors up to about 2^23 the reciprocal fits 32 bits,
// so four quotients come from two 32 × 32 → 64-bit vector multiplies.
class ExactDivider {
 public:
  explicit ExactDivider(uint64_t divisor)
      : divisor_(divisor), magic_(divisor > 1 ? ~uint64_t{0} / divisor + 1 : 0) {
    // With 2^shift > 255 × d × (d − 1), x × ceil(2^shift / d) >> shift is x / d
    // for every x up to 255 × d.
    const unsigned __int128 bound = static_cast<unsigned __int128>(255) * divisor * (divisor - 1);
    while (laneShift_ < 64 && (static_cast<unsigned __int128>(1) << laneShift_) <= bound) ++laneShift_;
    const unsigned __int128 magic = ((static_cast<unsigned __int128>(1) << laneShift_) + divisor - 1) / divisor;
    lanesExact_ = laneShift_ < 64 && magic <= UINT32_MAX;
    laneMagic_ = lanesExact_ ? static_cast<uint32_t>(magic) : 0;
  }
  uint32_t operator()(uint32_t x) const {
    if (magic_ == 0) return x;
    return static_cast<uint32_t>((static_cast<unsigned __int128>(x) * magic_) >> 64);
  }
  uint32_t operator()(uint64_t x) const { return static_cast<uint32_t>(x / divisor_); }
  bool lanesExact() const { return lanesExact_; }

  // Quotients of four 32-bit sums: lanes 0 and 2 by even, lanes 1 and 3 by odd.
  static __m128i Divide4(__m128i x, const ExactDivider& even, const ExactDivider& odd) {
    const __m128i lo = _mm_srl_epi64(_mm_mul_epu32(x, _mm_set1_epi32(static_cast<int>(even.laneMagic_))),
                                     _mm_cvtsi32_si128(even.laneShift_));
    const __m128i hi = _mm_srl_epi64(_mm_mul_epu32(_mm_srli_epi64(x, 32), _mm_set1_epi32(static_cast<int>(odd.laneMagic_))),
                                     _mm_cvtsi32_si128(odd.laneShift_));
    return _mm_or_si128(lo, _mm_slli_epi64(hi, 32));
  }

 private:
  uint64_t divisor_;
  uint64_t magic_;
  uint32_t laneMagic_ = 0;
  int laneShift_ = 0;
  bool lanesExact_ = false;
};

// Sixteen quotients (each at most 255) as bytes.
inline __m128i PackQuotients(__m128i q0, __m128i q1, __m128i q2, __m128i q3) {
  return _mm_packus_epi16(_mm_packs_epi32(q0, q1), _mm_packs_epi32(q2, q3));
}

// Pixel layouts: a pixel is a set of channels read from a source row.
template <int Bytes>
struct PackedLayout {
  static constexpr int kChannels = Bytes;
  static void Fetch(const uint8_t* row, int i, int* out) {
    for (int c = 0; c < Bytes; ++c) out[c] = row[i * Bytes + c];
  }
};

// A YUY2 source pixel reads as (its luma, its pair's U, its pair's V).
struct Yuy2Layout {
  static constexpr int kChannels = 3;
  static void Fetch(const uint8_t* row, int i, int* out) {
    const uint8_t* pair = row + (i >> 1) * 4;
    out[0] = pair[(i & 1) * 2];
    out[1] = pair[1];
    out[2] = pair[3];
  }
};

constexpr int kStripValues = 768;  // channel values per strip, kept on the stack

template <class Layout, class Acc>
class AreaScaler {
  static constexpr int C = Layout::kChannels;

 public:
  static constexpr int kStrip = kStripValues / C;

  AreaScaler(const uint8_t* src, int sw, int sh, int srcStride, int dw, int dh)
      : src_(src), sw_(sw), sh_(sh), srcStride_(srcStride), dw_(dw), dh_(dh) {}

  // Runs over the destination columns [x0, x0 + n) and calls emit(y, x0, sums)
  // for each destination row with the strip's weighted sums.
  template <class Emit>
  void RunStrip(int x0, int n, Emit&& emit) {
    for (int i = 0; i < n; ++i) cols_[i] = SpanOf(x0 + i, sw_, dw_);
    n_ = n;
    cachedRow_[0] = cachedRow_[1] = -1;
    for (int y = 0; y < dh_; ++y) {
      const Span rows = SpanOf(y, sh_, dh_);
      const int count = n * C;
      const Acc* first = RowSums(rows.first);
      if (rows.count == 1) {
        for (int v = 0; v < count; ++v) sums_[v] = rows.firstWeight * first[v];
      } else {
        // Rows between the first and the last overlap fully: add them, then
        // weigh them once.
        for (int v = 0; v < count; ++v) sums_[v] = rows.firstWeight * first[v];
        for (int v = 0; v < count; ++v) between_[v] = 0;
        for (int j = 1; j < rows.count - 1; ++j) {
          const Acc* h = RowSums(rows.first + j);
          for (int v = 0; v < count; ++v) between_[v] += h[v];
        }
        const Acc* last = RowSums(rows.first + rows.count - 1);
        const Acc wl = rows.lastWeight, wm = static_cast<uint32_t>(dh_);
        for (int v = 0; v < count; ++v) sums_[v] += between_[v] * wm + wl * last[v];
      }
      emit(y, x0, sums_);
    }
  }

 private:
  // Horizontal sums of one source row over the strip, from a two-row cache
  // (destination rows walk the source rows in order).
  const Acc* RowSums(int row) {
    for (int k = 0; k < 2; ++k)
      if (cachedRow_[k] == row) return rowSums_[k];
    const int k = cachedRow_[0] < cachedRow_[1] ? 0 : 1;
    cachedRow_[k] = row;
    Acc* h = rowSums_[k];
    const uint8_t* line = RowAt(src_, srcStride_, row);
    const Acc wm = static_cast<uint32_t>(dw_);
    for (int i = 0; i < n_; ++i, h += C) {
      const Span& s = cols_[i];
      int first[C], last[C], between[C] = {};
      Layout::Fetch(line, s.first, first);
      if (s.count == 1) {
        for (int c = 0; c < C; ++c) h[c] = static_cast<Acc>(s.firstWeight) * first[c];
        continue;
      }
      for (int k2 = 1; k2 < s.count - 1; ++k2) {
        int px[C];
        Layout::Fetch(line, s.first + k2, px);
        for (int c = 0; c < C; ++c) between[c] += px[c];
      }
      Layout::Fetch(line, s.first + s.count - 1, last);
      for (int c = 0; c < C; ++c)
        h[c] = static_cast<Acc>(s.firstWeight) * first[c] + wm * static_cast<Acc>(between[c]) +
               static_cast<Acc>(s.lastWeight) * last[c];
    }
    return rowSums_[k];
  }

  const uint8_t* src_;
  int sw_, sh_, srcStride_, dw_, dh_;
  int n_ = 0;
  Span cols_[kStrip];
  int cachedRow_[2];
  Acc rowSums_[2][kStrip * C];
  Acc sums_[kStrip * C];
  Acc between_[kStrip * C];
};

template <int Bytes, class Acc>
void ScalePacked(uint8_t* dst, int dw, int dh, int dstStride, const uint8_t* src, int sw, int sh, int srcStride) {
  AreaScaler<PackedLayout<Bytes>, Acc> scaler(src, sw, sh, srcStride, dw, dh);
  const ExactDivider divide(static_cast<uint64_t>(sw) * static_cast<uint64_t>(sh));
  constexpr int kStrip = AreaScaler<PackedLayout<Bytes>, Acc>::kStrip;
  for (int x0 = 0; x0 < dw; x0 += kStrip) {
    const int n = std::min(kStrip, dw - x0);
    scaler.RunStrip(x0, n, [&](int y, int first, const Acc* sums) {
      uint8_t* out = RowAt(dst, dstStride, y) + first * Bytes;
      int v = 0;
      if constexpr (sizeof(Acc) == 4) {
        if (divide.lanesExact()) {
          auto quotients = [&](int at) {
            return ExactDivider::Divide4(_mm_loadu_si128(reinterpret_cast<const __m128i*>(sums + at)), divide, divide);
          };
          for (; v + 16 <= n * Bytes; v += 16)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + v),
                             PackQuotients(quotients(v), quotients(v + 4), quotients(v + 8), quotients(v + 12)));
        }
      }
      for (; v < n * Bytes; ++v) out[v] = static_cast<uint8_t>(divide(sums[v]));
    });
  }
}

// Luma is scaled pixel by pixel; a destination pair's chroma is the weighted
// chroma of both its pixels over twice the area. The second pixel of the last
// pair of an odd row lies outside the image: it repeats the last pixel, so
// the walk never leaves the source row.
template <class Acc>
void ScaleYuy2(uint8_t* dst, int dw, int dh, int dstStride, const uint8_t* src, int sw, int sh, int srcStride) {
  AreaScaler<Yuy2Layout, Acc> scaler(src, sw, sh, srcStride, dw, dh);
  const uint64_t area = static_cast<uint64_t>(sw) * static_cast<uint64_t>(sh);
  const ExactDivider divide(area), divideChroma(2 * area);
  constexpr int kStrip = AreaScaler<Yuy2Layout, Acc>::kStrip & ~1;  // strips start on a pair
  for (int x0 = 0; x0 < dw; x0 += kStrip) {
    const int n = std::min(kStrip, dw - x0);
    scaler.RunStrip(x0, n, [&](int y, int first, const Acc* sums) {
      uint8_t* out = RowAt(dst, dstStride, y) + first * 2;
      int i = 0;
      if constexpr (sizeof(Acc) == 4) {
        // Four pairs at a time: (Y0, U, Y1, V) sums, luma over the area and
        // chroma over twice the area.
        if (divide.lanesExact() && divideChroma.lanesExact()) {
          auto pair = [&](int at) {
            const Acc* a = sums + at * 3;
            return ExactDivider::Divide4(
                _mm_set_epi32(static_cast<int>(a[2] + a[5]), static_cast<int>(a[3]), static_cast<int>(a[1] + a[4]),
                              static_cast<int>(a[0])),
                divide, divideChroma);
          };
          for (; i + 8 <= n; i += 8)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i * 2),
                             PackQuotients(pair(i), pair(i + 2), pair(i + 4), pair(i + 6)));
        }
      }
      for (; i < n; i += 2) {
        const Acc* a = sums + i * 3;
        const Acc* b = i + 1 < n ? a + 3 : a;
        uint8_t* pair = out + i * 2;
        pair[0] = static_cast<uint8_t>(divide(a[0]));
        pair[1] = static_cast<uint8_t>(divideChroma(static_cast<Acc>(a[1] + b[1])));
        pair[2] = static_cast<uint8_t>(divide(b[0]));
        pair[3] = static_cast<uint8_t>(divideChroma(static_cast<Acc>(a[2] + b[2])));
      }
    });
  }
}

// Sums stay 32-bit while 255 × the area (twice that for YUY2 chroma) fits.
bool Fits32(int sw, int sh, int factor) {
  return static_cast<uint64_t>(sw) * static_cast<uint64_t>(sh) * 255u * factor <= UINT32_MAX;
}

template <int Bytes>
int ScalePackedKernel(uint8_t* dst, int dw, int dh, int dstStride, const uint8_t* src, int sw, int sh,
                      int srcStride) {
  if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0) return 0;
  if (Fits32(sw, sh, 1))
    ScalePacked<Bytes, uint32_t>(dst, dw, dh, dstStride, src, sw, sh, srcStride);
  else
    ScalePacked<Bytes, uint64_t>(dst, dw, dh, dstStride, src, sw, sh, srcStride);
  return 0;
}

}  // namespace

int Scale4Plain(uint8_t* dst, int dw, int dh, int dstStride, const uint8_t* src, int sw, int sh, int srcStride) {
  return ScalePackedKernel<4>(dst, dw, dh, dstStride, src, sw, sh, srcStride);
}
int Scale3Plain(uint8_t* dst, int dw, int dh, int dstStride, const uint8_t* src, int sw, int sh, int srcStride) {
  return ScalePackedKernel<3>(dst, dw, dh, dstStride, src, sw, sh, srcStride);
}
int Scale1Plain(uint8_t* dst, int dw, int dh, int dstStride, const uint8_t* src, int sw, int sh, int srcStride) {
  return ScalePackedKernel<1>(dst, dw, dh, dstStride, src, sw, sh, srcStride);
}

int ScaleYuy2Plain(uint8_t* dst, int dw, int dh, int dstStride, const uint8_t* src, int sw, int sh,
                   int srcStride) {
  if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0) return 0;
  if (Fits32(sw, sh, 2))
    ScaleYuy2<uint32_t>(dst, dw, dh, dstStride, src, sw, sh, srcStride);
  else
    ScaleYuy2<uint64_t>(dst, dw, dh, dstStride, src, sw, sh, srcStride);
  return 0;
}

}  // namespace tpl
