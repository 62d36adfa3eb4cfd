// Separable area averaging in fixed point. Rows are summed first (into
// 16-bit values with 7 fraction bits, only over the columns the written part
// needs), then columns; weights of each target pixel sum to 2^14. Enlarged
// axes pick pixels by table; a target row that repeats the previous one's
// source row is copied.
#include "platform/win/halftone_scale.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstring>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/processors.h"

namespace vrwin {
namespace {

constexpr int kWeightBits = 14;
constexpr int kWeightOne = 1 << kWeightBits;
constexpr int kFractionBits = 7;  // of the 16-bit row sums
constexpr uint32_t kOpaque = 0xFF000000u;
// Parts that read more source pixels than this are shared among threads,
// at most this many.
constexpr int64_t kBandWork = 2'000'000;
constexpr int64_t kMaxBands = 4;

// One axis of the part: per target position either a source index
// (enlarging or equal) or a run of weighted source indices (shrinking),
// with the source range [spanFirst, spanLast) the part reads.
struct AxisPlan {
  bool area = false;
  std::vector<int> index;  // nearest: the source index; area: the first tap
  std::vector<int> count;  // area: taps, padded to an even number
  std::vector<int> start;  // area: the first weight in `weights`
  std::vector<int16_t> weights;
  int spanFirst = 0, spanLast = 0;
};

void PlanAxis(int sourceLength, int targetLength, bool mirror, int from, int to, AxisPlan& plan) {
  plan.area = targetLength < sourceLength;
  plan.index.clear();
  plan.count.clear();
  plan.start.clear();
  plan.weights.clear();
  plan.spanFirst = sourceLength;
  plan.spanLast = 0;
  const int64_t s = sourceLength, d = targetLength;
  for (int i = from; i < to; ++i) {
    const int64_t j = mirror ? d - 1 - i : i;
    if (!plan.area) {
      const int at = static_cast<int>((2 * j + 1) * s / (2 * d));
      plan.index.push_back(at);
      plan.spanFirst = std::min(plan.spanFirst, at);
      plan.spanLast = std::max(plan.spanLast, at + 1);
      continue;
    }
    // The target pixel covers [lo, hi) in units of 1/d source pixels.
    const int64_t lo = j * s, hi = (j + 1) * s;
    const int first = static_cast<int>(lo / d), last = static_cast<int>((hi - 1) / d);
    const int taps = last - first + 1;
    const int start = static_cast<int>(plan.weights.size());
    int sum = 0, largest = start;
    for (int k = first; k <= last; ++k) {
      const int64_t covered = std::min<int64_t>((k + 1) * d, hi) - std::max<int64_t>(k * d, lo);
      const int w = static_cast<int>((covered * kWeightOne + s / 2) / s);
      plan.weights.push_back(static_cast<int16_t>(w));
      if (w > plan.weights[largest]) largest = static_cast<int>(plan.weights.size()) - 1;
      sum += w;
    }
    plan.weights[largest] = static_cast<int16_t>(plan.weights[largest] + kWeightOne - sum);
    if (taps & 1) plan.weights.push_back(0);
    plan.index.push_back(first);
    plan.count.push_back((taps + 1) & ~1);
    plan.start.push_back(start);
    plan.spanFirst = std::min(plan.spanFirst, first);
    // A padded tap reads one pixel more (with weight 0); stay inside.
    plan.spanLast = std::max(plan.spanLast, std::min(last + 1, sourceLength));
  }
}

// Scratch rows of a thread, reused from call to call.
struct Scratch {
  std::vector<int16_t> sums;         // 4 values a pixel, one pixel of padding
  std::vector<uint32_t> narrow;      // 32-bit pixels of one source span
  std::vector<uint32_t> converted;   // 24-bit rows widened, one per tap
  std::vector<const uint8_t*> rows;  // the tap rows of one target row
};

Scratch& ThreadScratch() {
  thread_local Scratch scratch;
  return scratch;
}

int32_t PairOf(const int16_t* w) {
  return static_cast<int32_t>(static_cast<uint16_t>(w[0])) | (static_cast<int32_t>(w[1]) << 16);
}

// Widens `count` 24-bit pixels to 32-bit ones.
void Widen24(const uint8_t* in, uint32_t* out, int count) {
  for (int i = 0; i < count; ++i, in += 3) out[i] = in[0] | (in[1] << 8) | (in[2] << 16) | kOpaque;
}

// Sums 32-bit rows (byte for byte) with weights into 16-bit values with 7
// fraction bits; `count` is even.
void SumRows(const uint8_t* const* rows, const int16_t* weights, int count, int bytes, int16_t* out) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i half = _mm_set1_epi32(1 << (kWeightBits - kFractionBits - 1));
  int b = 0;
  for (; b + 16 <= bytes; b += 16) {
    __m128i acc0 = zero, acc1 = zero, acc2 = zero, acc3 = zero;
    for (int t = 0; t < count; t += 2) {
      const __m128i w = _mm_set1_epi32(PairOf(weights + t));
      const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[t] + b));
      const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[t + 1] + b));
      const __m128i aLow = _mm_unpacklo_epi8(a, zero), aHigh = _mm_unpackhi_epi8(a, zero);
      const __m128i cLow = _mm_unpacklo_epi8(c, zero), cHigh = _mm_unpackhi_epi8(c, zero);
      acc0 = _mm_add_epi32(acc0, _mm_madd_epi16(_mm_unpacklo_epi16(aLow, cLow), w));
      acc1 = _mm_add_epi32(acc1, _mm_madd_epi16(_mm_unpackhi_epi16(aLow, cLow), w));
      acc2 = _mm_add_epi32(acc2, _mm_madd_epi16(_mm_unpacklo_epi16(aHigh, cHigh), w));
      acc3 = _mm_add_epi32(acc3, _mm_madd_epi16(_mm_unpackhi_epi16(aHigh, cHigh), w));
    }
    const int shift = kWeightBits - kFractionBits;
    acc0 = _mm_srai_epi32(_mm_add_epi32(acc0, half), shift);
    acc1 = _mm_srai_epi32(_mm_add_epi32(acc1, half), shift);
    acc2 = _mm_srai_epi32(_mm_add_epi32(acc2, half), shift);
    acc3 = _mm_srai_epi32(_mm_add_epi32(acc3, half), shift);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + b), _mm_packs_epi32(acc0, acc1));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + b + 8), _mm_packs_epi32(acc2, acc3));
  }
  for (; b < bytes; ++b) {
    int32_t acc = 0;
    for (int t = 0; t < count; ++t) acc += weights[t] * rows[t][b];
    out[b] = static_cast<int16_t>((acc + (1 << (kWeightBits - kFractionBits - 1))) >> (kWeightBits - kFractionBits));
  }
}

// 32-bit pixels as 16-bit values with 7 fraction bits.
void Expand(const uint32_t* in, int count, int16_t* out) {
  const __m128i zero = _mm_setzero_si128();
  int i = 0;
  for (; i + 4 <= count; i += 4) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * i),
                     _mm_slli_epi16(_mm_unpacklo_epi8(v, zero), kFractionBits));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * i + 8),
                     _mm_slli_epi16(_mm_unpackhi_epi8(v, zero), kFractionBits));
  }
  for (; i < count; ++i)
    for (int c = 0; c < 4; ++c) out[4 * i + c] = static_cast<int16_t>(((in[i] >> (8 * c)) & 0xFF) << kFractionBits);
}

// 16-bit values with 7 fraction bits back to 32-bit pixels.
void Narrow(const int16_t* in, int count, uint32_t* out) {
  const __m128i half = _mm_set1_epi16(1 << (kFractionBits - 1));
  int i = 0;
  for (; i + 4 <= count; i += 4) {
    const __m128i a = _mm_srli_epi16(_mm_add_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 4 * i)), half),
                                     kFractionBits);
    const __m128i b = _mm_srli_epi16(
        _mm_add_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 4 * i + 8)), half), kFractionBits);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(a, b));
  }
  for (; i < count; ++i) {
    uint32_t p = 0;
    for (int c = 0; c < 4; ++c)
      p |= static_cast<uint32_t>(std::min((in[4 * i + c] + (1 << (kFractionBits - 1))) >> kFractionBits, 255))
           << (8 * c);
    out[i] = p;
  }
}

// Columns by area from 16-bit sums (indices from the plan's span start).
void AreaColumns(const int16_t* sums, const AxisPlan& plan, uint32_t* out) {
  const __m128i round = _mm_set1_epi32(1 << (kWeightBits + kFractionBits - 1));
  const int n = static_cast<int>(plan.index.size());
  for (int i = 0; i < n; ++i) {
    const int16_t* p = sums + 4 * (plan.index[i] - plan.spanFirst);
    const int16_t* w = plan.weights.data() + plan.start[i];
    __m128i acc = _mm_setzero_si128();
    for (int k = 0; k < plan.count[i]; k += 2) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 4 * k));
      const __m128i pairs = _mm_unpacklo_epi16(v, _mm_srli_si128(v, 8));
      acc = _mm_add_epi32(acc, _mm_madd_epi16(pairs, _mm_set1_epi32(PairOf(w + k))));
    }
    acc = _mm_srai_epi32(_mm_add_epi32(acc, round), kWeightBits + kFractionBits);
    const __m128i packed = _mm_packus_epi16(_mm_packs_epi32(acc, acc), _mm_setzero_si128());
    out[i] = static_cast<uint32_t>(_mm_cvtsi128_si32(packed)) | kOpaque;
  }
}

// Columns by index from 32-bit pixels (indices from the plan's span start).
void NearestColumns(const uint32_t* pixels, const AxisPlan& plan, uint32_t* out) {
  const int n = static_cast<int>(plan.index.size());
  const int* index = plan.index.data();
  const int first = plan.spanFirst;
  // The same columns in order: a copy.
  if (n > 0 && index[n - 1] - index[0] == n - 1 && plan.spanLast - plan.spanFirst == n) {
    const __m128i opaque = _mm_set1_epi32(static_cast<int>(kOpaque));
    const uint32_t* in = pixels + (index[0] - first);
    int i = 0;
    for (; i + 4 <= n; i += 4)
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                       _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i)), opaque));
    for (; i < n; ++i) out[i] = in[i] | kOpaque;
    return;
  }
  for (int i = 0; i < n; ++i) out[i] = pixels[index[i] - first] | kOpaque;
}

// The rows [target.top, target.bottom) of the part, with the part's column
// plan.
void StretchBand(const HalftoneSource& source, const HalftoneTarget& target, const AxisPlan& columns) {
  thread_local AxisPlan rows;
  PlanAxis(source.height, target.height, target.mirrorY, target.top, target.bottom, rows);
  Scratch& scratch = ThreadScratch();
  const int span = columns.spanLast - columns.spanFirst;
  scratch.sums.assign(4 * static_cast<size_t>(span + 1), 0);
  scratch.narrow.resize(static_cast<size_t>(span));
  const bool wide = source.bytesPerPixel == 4;
  const int partWidth = target.right - target.left;
  // A source row's span as 32-bit pixels: in place, or widened into `slot`.
  auto spanOf = [&](int row, size_t slot) -> const uint8_t* {
    const uint8_t* at = source.first + static_cast<ptrdiff_t>(row) * source.stride +
                        static_cast<ptrdiff_t>(columns.spanFirst) * source.bytesPerPixel;
    if (wide) return at;
    if (scratch.converted.size() < (slot + 1) * span) scratch.converted.resize((slot + 1) * span);
    // Slots are sized before rows are summed, so earlier slots stay put.
    uint32_t* out = scratch.converted.data() + slot * span;
    Widen24(at, out, span);
    return reinterpret_cast<const uint8_t*>(out);
  };
  if (!wide && rows.area) {
    const int most = *std::max_element(rows.count.begin(), rows.count.end());
    scratch.converted.resize(static_cast<size_t>(most) * span);
  }
  int previousRow = -1;
  uint8_t* previousOut = nullptr;
  for (int r = 0; r < target.bottom - target.top; ++r) {
    uint8_t* outRow = target.out + static_cast<ptrdiff_t>(r) * target.outStride;
    auto* out = reinterpret_cast<uint32_t*>(outRow);
    if (!rows.area) {
      const int row = rows.index[r];
      if (row == previousRow && previousOut) {
        std::memcpy(outRow, previousOut, static_cast<size_t>(partWidth) * 4);
      } else {
        const auto* pixels = reinterpret_cast<const uint32_t*>(spanOf(row, 0));
        if (columns.area) {
          Expand(pixels, span, scratch.sums.data());
          AreaColumns(scratch.sums.data(), columns, out);
        } else {
          NearestColumns(pixels, columns, out);
        }
      }
      previousRow = row;
      previousOut = outRow;
      continue;
    }
    const int taps = rows.count[r];
    scratch.rows.resize(static_cast<size_t>(taps));
    for (int t = 0; t < taps; ++t) {
      const int row = std::min(rows.index[r] + t, source.height - 1);
      // A padded tap (weight 0) reads its partner's row again.
      scratch.rows[t] =
          t > 0 && rows.weights[rows.start[r] + t] == 0 && t == taps - 1 ? scratch.rows[t - 1] : spanOf(row, t);
    }
    SumRows(scratch.rows.data(), rows.weights.data() + rows.start[r], taps, span * 4, scratch.sums.data());
    if (columns.area) {
      AreaColumns(scratch.sums.data(), columns, out);
    } else {
      Narrow(scratch.sums.data(), span, scratch.narrow.data());
      NearestColumns(scratch.narrow.data(), columns, out);
    }
  }
}

}  // namespace

void HalftoneStretch(const HalftoneSource& source, const HalftoneTarget& target) {
  if (target.right <= target.left || target.bottom <= target.top || source.width <= 0 || source.height <= 0) return;
  if (source.bytesPerPixel != 3 && source.bytesPerPixel != 4) return;
  thread_local AxisPlan columns;
  PlanAxis(source.width, target.width, target.mirrorX, target.left, target.right, columns);
  // Large parts are shared out in bands of rows, one a processor.
  const int64_t partRows = target.bottom - target.top;
  const int64_t sourceRows = std::max<int64_t>(partRows, partRows * source.height / target.height);
  const int64_t work = sourceRows * (columns.spanLast - columns.spanFirst);
  const int bands =
      static_cast<int>(std::min<int64_t>({VrUsableProcessors(), kMaxBands, work / kBandWork, partRows / 16}));
  if (bands < 2) {
    StretchBand(source, target, columns);
    return;
  }
  std::vector<std::thread> helpers;
  // The calling thread's plan (a thread_local is not captured: the helpers
  // would see their own).
  const AxisPlan* plan = &columns;
  auto band = [&source, &target, plan, partRows, bands](int i) {
    HalftoneTarget part = target;
    part.top = target.top + static_cast<int>(partRows * i / bands);
    part.bottom = target.top + static_cast<int>(partRows * (i + 1) / bands);
    part.out = target.out + static_cast<ptrdiff_t>(part.top - target.top) * target.outStride;
    StretchBand(source, part, *plan);
  };
  int started = 1;
  try {
    for (; started < bands; ++started) helpers.emplace_back(band, started);
  } catch (const std::system_error&) {
    // Without threads the rest is done here.
  }
  band(0);
  for (int i = started; i < bands; ++i) band(i);
  for (std::thread& helper : helpers) helper.join();
}

}  // namespace vrwin
