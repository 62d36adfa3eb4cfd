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
  explicit ExactDivider(uint64_t divisor) : m_divisor(divisor), m_magic(divisor > 1 ? ~uint64_t{0} / divisor + 1 : 0) {
    // With 2^shift > 255 × d × (d − 1), x × ceil(2^shift / d) >> shift is x / d
    // for every x up to 255 × d.
    const unsigned __int128 bound = static_cast<unsigned __int128>(255) * divisor * (divisor - 1);
    while (m_laneShift < 64 && (static_cast<unsigned __int128>(1) << m_laneShift) <= bound) ++m_laneShift;
    const unsigned __int128 magic = ((static_cast<unsigned __int128>(1) << m_laneShift) + divisor - 1) / divisor;
    m_lanesExact = m_laneShift < 64 && magic <= UINT32_MAX;
    m_laneMagic = m_lanesExact ? static_cast<uint32_t>(magic) : 0;
  }
  uint32_t operator()(uint32_t x) const {
    if (m_magic == 0) return x;
    return static_cast<uint32_t>((static_cast<unsigned __int128>(x) * m_magic) >> 64);
  }
  uint32_t operator()(uint64_t x) const { return static_cast<uint32_t>(x / m_divisor); }
  bool HasExactLanes() const { return m_lanesExact; }

  // Quotients of four 32-bit sums: lanes 0 and 2 by even, lanes 1 and 3 by odd.
  static __m128i Divide4(__m128i x, const ExactDivider& even, const ExactDivider& odd) {
    const __m128i lo = _mm_srl_epi64(_mm_mul_epu32(x, _mm_set1_epi32(static_cast<int>(even.m_laneMagic))),
                                     _mm_cvtsi32_si128(even.m_laneShift));
    const __m128i hi =
        _mm_srl_epi64(_mm_mul_epu32(_mm_srli_epi64(x, 32), _mm_set1_epi32(static_cast<int>(odd.m_laneMagic))),
                      _mm_cvtsi32_si128(odd.m_laneShift));
    return _mm_or_si128(lo, _mm_slli_epi64(hi, 32));
  }

 private:
  uint64_t m_divisor;
  uint64_t m_magic;
  uint32_t m_laneMagic = 0;
  int m_laneShift = 0;
  bool m_lanesExact = false;
};

// Sixteen quotients (each at most 255) as bytes.
inline __m128i PackQuotients(__m128i q0, __m128i q1, __m128i q2, __m128i q3) {
  return _mm_packus_epi16(_mm_packs_epi32(q0, q1), _mm_packs_epi32(q2, q3));
}

// Destination layouts. A unit is what one group of sums describes: one pixel
// of packed bytes, or a YUY2 pair (Y0, U, Y1, V) made from two pixels.
// SumUnit forms the horizontal sums of a unit from one source row.
template <int Bytes>
struct PackedLayout {
  static constexpr int kValues = Bytes;
  static constexpr int kPixels = 1;

  template <class Acc>
  static void SumUnit(const uint8_t* row, const Span* spans, int /*pixels*/, Acc wm, Acc* out) {
    const Span& s = spans[0];
    const uint8_t* p = row + s.first * Bytes;
    if (s.count == 1) {
      for (int c = 0; c < Bytes; ++c) out[c] = static_cast<Acc>(s.firstWeight) * p[c];
      return;
    }
    Acc between[Bytes] = {};
    for (int k = 1; k < s.count - 1; ++k)
      for (int c = 0; c < Bytes; ++c) between[c] += p[k * Bytes + c];
    const uint8_t* last = p + (s.count - 1) * Bytes;
    for (int c = 0; c < Bytes; ++c)
      out[c] = static_cast<Acc>(s.firstWeight) * p[c] + wm * between[c] + static_cast<Acc>(s.lastWeight) * last[c];
  }
};

// A YUY2 source pixel reads as its luma and its pair's chroma. A pair's
// chroma sums cover both of its pixels; the second pixel of the last pair of
// an odd row lies outside the image and repeats the first, so the walk never
// leaves the source row.
struct Yuy2Layout {
  static constexpr int kValues = 4;
  static constexpr int kPixels = 2;

  // Luma, U and V of source pixel i.
  static void Fetch(const uint8_t* row, int i, int out[3]) {
    const uint8_t* pair = row + (i >> 1) * 4;
    out[0] = pair[(i & 1) * 2];
    out[1] = pair[1];
    out[2] = pair[3];
  }

  template <class Acc>
  static void SumPixel(const uint8_t* row, const Span& s, Acc wm, Acc out[3]) {
    int first[3];
    Fetch(row, s.first, first);
    if (s.count == 1) {
      for (int c = 0; c < 3; ++c) out[c] = static_cast<Acc>(s.firstWeight) * first[c];
      return;
    }
    int last[3];
    Acc between[3] = {};
    for (int k = 1; k < s.count - 1; ++k) {
      int px[3];
      Fetch(row, s.first + k, px);
      for (int c = 0; c < 3; ++c) between[c] += px[c];
    }
    Fetch(row, s.first + s.count - 1, last);
    for (int c = 0; c < 3; ++c)
      out[c] = static_cast<Acc>(s.firstWeight) * first[c] + wm * between[c] + static_cast<Acc>(s.lastWeight) * last[c];
  }

  template <class Acc>
  static void SumUnit(const uint8_t* row, const Span* spans, int pixels, Acc wm, Acc* out) {
    Acc a[3], b[3];
    SumPixel(row, spans[0], wm, a);
    if (pixels == 2)
      SumPixel(row, spans[1], wm, b);
    else
      b[0] = a[0], b[1] = a[1], b[2] = a[2];
    out[0] = a[0];
    out[1] = a[1] + b[1];
    out[2] = b[0];
    out[3] = a[2] + b[2];
  }
};

constexpr int kStripValues = 768;  // sums per strip, kept on the stack

template <class Layout, class Acc>
class AreaScaler {
  static constexpr int V = Layout::kValues;
  static constexpr int P = Layout::kPixels;

 public:
  static constexpr int kStripUnits = kStripValues / V;

  AreaScaler(const uint8_t* src, int sw, int sh, int srcStride, int dw, int dh)
      : m_src(src), m_sw(sw), m_sh(sh), m_srcStride(srcStride), m_dw(dw), m_dh(dh) {}

  // Runs over the destination units [u0, u0 + units) and calls
  // emit(y, sums) for each destination row with the strip's weighted sums.
  template <class Emit>
  void RunStrip(int u0, int units, Emit&& emit) {
    m_units = units;
    for (int u = 0; u < units; ++u) {
      m_pixels[u] = std::min(P, m_dw - (u0 + u) * P);
      for (int k = 0; k < m_pixels[u]; ++k) m_cols[u * P + k] = SpanOf((u0 + u) * P + k, m_sw, m_dw);
    }
    m_cachedRow[0] = m_cachedRow[1] = -1;
    const int count = units * V;
    for (int y = 0; y < m_dh; ++y) {
      const Span rows = SpanOf(y, m_sh, m_dh);
      const Acc* first = RowSums(rows.first);
      for (int v = 0; v < count; ++v) m_sums[v] = rows.firstWeight * first[v];
      if (rows.count > 2) {
        // Rows between the first and the last overlap fully: add them, then
        // weigh them once.
        for (int v = 0; v < count; ++v) m_between[v] = 0;
        for (int j = 1; j < rows.count - 1; ++j) {
          const Acc* h = RowSums(rows.first + j);
          for (int v = 0; v < count; ++v) m_between[v] += h[v];
        }
        const Acc wm = static_cast<uint32_t>(m_dh);
        for (int v = 0; v < count; ++v) m_sums[v] += m_between[v] * wm;
      }
      if (rows.count > 1) {
        const Acc* last = RowSums(rows.first + rows.count - 1);
        const Acc wl = rows.lastWeight;
        for (int v = 0; v < count; ++v) m_sums[v] += wl * last[v];
      }
      emit(y, m_sums);
    }
  }

 private:
  // Horizontal sums of one source row over the strip, from a two-row cache
  // (destination rows walk the source rows in order).
  const Acc* RowSums(int row) {
    for (int k = 0; k < 2; ++k)
      if (m_cachedRow[k] == row) return m_rowSums[k];
    const int k = m_cachedRow[0] < m_cachedRow[1] ? 0 : 1;
    m_cachedRow[k] = row;
    const uint8_t* line = RowAt(m_src, m_srcStride, row);
    const Acc wm = static_cast<uint32_t>(m_dw);
    for (int u = 0; u < m_units; ++u) Layout::SumUnit(line, m_cols + u * P, m_pixels[u], wm, m_rowSums[k] + u * V);
    return m_rowSums[k];
  }

  const uint8_t* m_src;
  int m_sw, m_sh, m_srcStride, m_dw, m_dh;
  int m_units = 0;
  Span m_cols[kStripUnits * P];
  int m_pixels[kStripUnits];
  int m_cachedRow[2];
  Acc m_rowSums[2][kStripUnits * V];
  Acc m_sums[kStripUnits * V];
  Acc m_between[kStripUnits * V];
};

// Divides a row of sums into bytes: even-numbered sums by `even`, odd ones by
// `odd` (the same divider for packed pixels; area and twice the area for
// YUY2 luma and chroma).
template <class Acc>
void EmitQuotients(uint8_t* out, const Acc* sums, int count, const ExactDivider& even, const ExactDivider& odd) {
  int v = 0;
  if constexpr (sizeof(Acc) == 4) {
    if (even.HasExactLanes() && odd.HasExactLanes()) {
      auto quotients = [&](int at) {
        return ExactDivider::Divide4(_mm_loadu_si128(reinterpret_cast<const __m128i*>(sums + at)), even, odd);
      };
      for (; v + 16 <= count; v += 16)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + v),
                         PackQuotients(quotients(v), quotients(v + 4), quotients(v + 8), quotients(v + 12)));
    }
  }
  for (; v < count; ++v) out[v] = static_cast<uint8_t>(v % 2 == 0 ? even(sums[v]) : odd(sums[v]));
}

template <class Layout, class Acc>
void Scale(uint8_t* dst, int dw, int dh, int dstStride, const uint8_t* src, int sw, int sh, int srcStride) {
  using Scaler = AreaScaler<Layout, Acc>;
  Scaler scaler(src, sw, sh, srcStride, dw, dh);
  const uint64_t area = static_cast<uint64_t>(sw) * static_cast<uint64_t>(sh);
  const ExactDivider divide(area), divideChroma(2 * area);
  const bool yuy2 = Layout::kPixels == 2;
  const int totalUnits = (dw + Layout::kPixels - 1) / Layout::kPixels;
  for (int u0 = 0; u0 < totalUnits; u0 += Scaler::kStripUnits) {
    const int units = std::min(Scaler::kStripUnits, totalUnits - u0);
    scaler.RunStrip(u0, units, [&](int y, const Acc* sums) {
      EmitQuotients(RowAt(dst, dstStride, y) + u0 * Layout::kValues, sums, units * Layout::kValues, divide,
                    yuy2 ? divideChroma : divide);
    });
  }
}

// Sums stay 32-bit while 255 × the area (twice that for YUY2 chroma) fits.
bool Fits32(int sw, int sh, int factor) {
  return static_cast<uint64_t>(sw) * static_cast<uint64_t>(sh) * 255u * factor <= UINT32_MAX;
}

template <int Bytes>
int ScalePackedKernel(uint8_t* dst, int dw, int dh, int dstStride, const uint8_t* src, int sw, int sh, int srcStride) {
  if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0) return 0;
  if (Fits32(sw, sh, 1))
    Scale<PackedLayout<Bytes>, uint32_t>(dst, dw, dh, dstStride, src, sw, sh, srcStride);
  else
    Scale<PackedLayout<Bytes>, uint64_t>(dst, dw, dh, dstStride, src, sw, sh, srcStride);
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

int ScaleYuy2Plain(uint8_t* dst, int dw, int dh, int dstStride, const uint8_t* src, int sw, int sh, int srcStride) {
  if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0) return 0;
  if (Fits32(sw, sh, 2))
    Scale<Yuy2Layout, uint32_t>(dst, dw, dh, dstStride, src, sw, sh, srcStride);
  else
    Scale<Yuy2Layout, uint64_t>(dst, dw, dh, dstStride, src, sw, sh, srcStride);
  return 0;
}

}  // namespace tpl
