// AVX2 blur passes, byte for byte the plain passes' results, 32 bytes (two
// sets of 16 lanes) per step.
//
// Side taps of at most 64 run through one multiply-add per pair of
// neighbours: the bytes a and b are interleaved and multiplied by (t, t),
// giving t·(a + b) ≤ 64 × 510, inside a signed 16-bit lane. Larger side taps
// (only short kernels have them) widen both neighbours and multiply like the
// SSE2 passes. Sums stay at or below 256 × 255 in unsigned 16-bit lanes.
//
// The pixels near the row ends are vectorised too: a neighbour beyond the
// row is replaced by the pixel being filtered, which is the same as reading
// a zero there and giving the centre the weight of every missing tap. The
// row ends are copied into a zero-padded window and each byte gets its own
// centre weight.
#include <immintrin.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "imaging/tpl/blur_passes.h"

// Only this file's own functions are built for AVX2; the standard library's
// inline functions it uses stay as the rest of the program builds them.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif

namespace {

constexpr int kVectorBytes = 32;
constexpr int kMaxPairTap = 64;  // 64 × 2 × 255 fits a signed 16-bit lane
constexpr uint32_t kByteRepeat = 0x01010101u;
constexpr uint32_t kHalfRepeat = 0x00010001u;

struct Avx2Kernel {
  // Per side tap, the 32-bit pattern broadcast to every lane: (t, t, t, t)
  // bytes, or t in both 16-bit halves.
  std::vector<int32_t> sideTaps;
  __m256i centreTap;
  __m256i alphaMask;  // bytes copied from the centre instead of filtered
  int sideCount = 0;
  bool byPairs = true;
  bool keepAlpha = false;
};

void PrepareKernel(const TPLBlurPassArgs& args, Avx2Kernel* kernel) {
  kernel->sideCount = args.tapCount - 1;
  kernel->byPairs = true;
  for (int k = 1; k < args.tapCount; ++k) kernel->byPairs = kernel->byPairs && args.taps[k] <= kMaxPairTap;
  kernel->sideTaps.resize(size_t(kernel->sideCount));
  for (int k = 1; k < args.tapCount; ++k)
    kernel->sideTaps[k - 1] = static_cast<int32_t>(args.taps[k] * (kernel->byPairs ? kByteRepeat : kHalfRepeat));
  kernel->centreTap = _mm256_set1_epi16(static_cast<short>(args.taps[0]));
  kernel->keepAlpha = args.keepAlpha;
  kernel->alphaMask = args.keepAlpha ? _mm256_set1_epi32(static_cast<int>(0xFF000000u)) : _mm256_setzero_si256();
}

inline __m256i Load(const uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }

// 16-bit centre weights in the lane order of unpacklo/unpackhi: bytes 0-7 and
// 16-23, then 8-15 and 24-31.
inline void LoadLaneWeights(const uint16_t* weights, __m256i* lo, __m256i* hi) {
  const __m256i first = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(weights));
  const __m256i second = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(weights + 16));
  *lo = _mm256_permute2x128_si256(first, second, 0x20);
  *hi = _mm256_permute2x128_si256(first, second, 0x31);
}

// 32 output bytes at offset j; laneWeights (centre weight per byte) or null
// for the centre tap.
template <bool kByPairs>
inline __m256i Filter32(const Avx2Kernel& kernel, const uint8_t* centre, const uint8_t* const* minus,
                        const uint8_t* const* plus, size_t j, const uint16_t* laneWeights) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i c = Load(centre + j);
  __m256i weightLo = kernel.centreTap, weightHi = kernel.centreTap;
  if (laneWeights) LoadLaneWeights(laneWeights + j, &weightLo, &weightHi);
  __m256i accLo = _mm256_mullo_epi16(_mm256_unpacklo_epi8(c, zero), weightLo);
  __m256i accHi = _mm256_mullo_epi16(_mm256_unpackhi_epi8(c, zero), weightHi);
  for (int k = 0; k < kernel.sideCount; ++k) {
    const __m256i a = Load(minus[k] + j);
    const __m256i b = Load(plus[k] + j);
    const __m256i tap = _mm256_set1_epi32(kernel.sideTaps[size_t(k)]);
    if constexpr (kByPairs) {
      accLo = _mm256_add_epi16(accLo, _mm256_maddubs_epi16(_mm256_unpacklo_epi8(a, b), tap));
      accHi = _mm256_add_epi16(accHi, _mm256_maddubs_epi16(_mm256_unpackhi_epi8(a, b), tap));
    } else {
      const __m256i sumLo = _mm256_add_epi16(_mm256_unpacklo_epi8(a, zero), _mm256_unpacklo_epi8(b, zero));
      const __m256i sumHi = _mm256_add_epi16(_mm256_unpackhi_epi8(a, zero), _mm256_unpackhi_epi8(b, zero));
      accLo = _mm256_add_epi16(accLo, _mm256_mullo_epi16(sumLo, tap));
      accHi = _mm256_add_epi16(accHi, _mm256_mullo_epi16(sumHi, tap));
    }
  }
  __m256i result = _mm256_packus_epi16(_mm256_srli_epi16(accLo, 8), _mm256_srli_epi16(accHi, 8));
  if (kernel.keepAlpha) result = _mm256_blendv_epi8(result, c, kernel.alphaMask);
  return result;
}

// Filters n ≥ 32 bytes into out (which never overlaps the inputs); the last
// bytes are done again as one overlapping vector.
template <bool kByPairs>
void FilterSpan(const Avx2Kernel& kernel, uint8_t* out, const uint8_t* centre, const uint8_t* const* minus,
                const uint8_t* const* plus, size_t n, const uint16_t* laneWeights) {
  size_t j = 0;
  for (; j + kVectorBytes <= n; j += kVectorBytes)
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + j),
                        Filter32<kByPairs>(kernel, centre, minus, plus, j, laneWeights));
  if (j < n) {
    j = n - kVectorBytes;
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + j),
                        Filter32<kByPairs>(kernel, centre, minus, plus, j, laneWeights));
  }
}

void RunSpan(const Avx2Kernel& kernel, uint8_t* out, const uint8_t* centre, const uint8_t* const* minus,
             const uint8_t* const* plus, size_t n, const uint16_t* laneWeights) {
  if (kernel.byPairs)
    FilterSpan<true>(kernel, out, centre, minus, plus, n, laneWeights);
  else
    FilterSpan<false>(kernel, out, centre, minus, plus, n, laneWeights);
}

// The working memory of the horizontal pass: the pointer lists and, for the
// row ends, a zero-padded copy of the pixels, the per-byte centre weights and
// an output buffer.
class RowWorkspace {
 public:
  RowWorkspace(const TPLBlurPassArgs& args, const Avx2Kernel& kernel)
      : m_args(args), m_kernel(kernel), m_side(args.tapCount - 1), m_minus(size_t(m_side)), m_plus(size_t(m_side)) {
    // The widest edge span is a whole row shorter than 2h pixels plus one vector.
    const size_t spanPixels = size_t(2 * m_side) + kVectorBytes;
    const size_t bpp = size_t(args.bytesPerPixel);
    m_padded.resize((spanPixels + 2 * size_t(m_side)) * bpp + kVectorBytes);
    m_weights.resize(spanPixels * bpp + kVectorBytes);
    m_out.resize(spanPixels * bpp + kVectorBytes);
    // tailSums[m] = t[m] + ... + t[h]: the weight of the taps at distance m and beyond.
    m_tailSums.assign(size_t(m_side) + 2, 0);
    for (int k = m_side; k >= 1; --k) m_tailSums[size_t(k)] = m_tailSums[size_t(k) + 1] + args.taps[k];
  }

  void Interior(uint8_t* dstRow, const uint8_t* srcRow, int xBegin, int xEnd) {
    const ptrdiff_t bpp = m_args.bytesPerPixel;
    const uint8_t* centre = srcRow + xBegin * bpp;
    SetNeighbours(centre);
    RunSpan(m_kernel, dstRow + xBegin * bpp, centre, m_minus.data(), m_plus.data(), size_t(xEnd - xBegin) * bpp,
            nullptr);
  }

  // Pixels [xBegin, xEnd) whose neighbours may lie beyond the row.
  void Edge(uint8_t* dstRow, const uint8_t* srcRow, int xBegin, int xEnd) {
    const int bpp = m_args.bytesPerPixel;
    const int width = m_args.width;
    const int windowBegin = xBegin - m_side;
    const int copyBegin = std::max(0, windowBegin), copyEnd = std::min(width, xEnd + m_side);
    std::fill(m_padded.begin(), m_padded.end(), 0);
    std::memcpy(&m_padded[size_t(copyBegin - windowBegin) * bpp], srcRow + ptrdiff_t(copyBegin) * bpp,
                size_t(copyEnd - copyBegin) * bpp);
    const uint8_t t0 = m_args.taps[0];
    for (int x = xBegin; x < xEnd; ++x) {
      const int missingLeft = x < m_side ? m_tailSums[size_t(x) + 1] : 0;
      const int rightRoom = width - x;  // distances from rightRoom on are missing
      const int missingRight = rightRoom <= m_side ? m_tailSums[size_t(rightRoom)] : 0;
      std::fill_n(&m_weights[size_t(x - xBegin) * bpp], bpp, static_cast<uint16_t>(t0 + missingLeft + missingRight));
    }
    const size_t n = size_t(xEnd - xBegin) * bpp;
    const size_t vectorBytes = std::max<size_t>(n, kVectorBytes);
    const uint8_t* centre = &m_padded[size_t(m_side) * bpp];
    SetNeighbours(centre);
    RunSpan(m_kernel, m_out.data(), centre, m_minus.data(), m_plus.data(), vectorBytes, m_weights.data());
    std::memcpy(dstRow + ptrdiff_t(xBegin) * bpp, m_out.data(), n);
  }

 private:
  void SetNeighbours(const uint8_t* centre) {
    const ptrdiff_t bpp = m_args.bytesPerPixel;
    for (int k = 1; k <= m_side; ++k) {
      m_minus[size_t(k) - 1] = centre - k * bpp;
      m_plus[size_t(k) - 1] = centre + k * bpp;
    }
  }

  const TPLBlurPassArgs& m_args;
  const Avx2Kernel& m_kernel;
  const int m_side;
  std::vector<const uint8_t*> m_minus, m_plus;
  std::vector<uint8_t> m_padded, m_out;
  std::vector<uint16_t> m_weights;
  std::vector<int> m_tailSums;
};

void BlurRowsAvx2(const TPLBlurPassArgs& args, uint8_t* dst, ptrdiff_t dstStride, const uint8_t* src,
                  ptrdiff_t srcStride) {
  const int h = args.tapCount - 1;
  if (args.width <= 0 || h == 0) {
    kTPLPlainBlurPasses.rows(args, dst, dstStride, src, srcStride);
    return;
  }
  Avx2Kernel kernel;
  PrepareKernel(args, &kernel);
  RowWorkspace work(args, kernel);
  // The interior [h, width - h) sees no row end; it needs one whole vector.
  const int interiorEnd = args.width - h;
  const bool hasInterior = (interiorEnd - h) * args.bytesPerPixel >= kVectorBytes;
  for (int y = 0; y < args.height; ++y) {
    const uint8_t* srcRow = src + y * srcStride;
    uint8_t* dstRow = dst + y * dstStride;
    if (!hasInterior) {
      work.Edge(dstRow, srcRow, 0, args.width);
      continue;
    }
    work.Edge(dstRow, srcRow, 0, h);
    work.Interior(dstRow, srcRow, h, interiorEnd);
    work.Edge(dstRow, srcRow, interiorEnd, args.width);
  }
}

void BlurColumnsAvx2(const TPLBlurPassArgs& args, uint8_t* dst, ptrdiff_t dstStride, const uint8_t* src,
                     ptrdiff_t srcStride, int firstRow, int rowCount) {
  const int h = args.tapCount - 1;
  const size_t rowBytes = size_t(args.width) * args.bytesPerPixel;
  if (args.width <= 0 || h == 0 || rowBytes < size_t(kVectorBytes)) {
    kTPLPlainBlurPasses.columns(args, dst, dstStride, src, srcStride, firstRow, rowCount);
    return;
  }
  Avx2Kernel kernel;
  PrepareKernel(args, &kernel);
  std::vector<const uint8_t*> minus(static_cast<size_t>(h)), plus(static_cast<size_t>(h));
  for (int row = 0; row < rowCount; ++row) {
    const int y = firstRow + row;
    const uint8_t* centre = src + y * srcStride;
    // Rows beyond the image are replaced by the row being filtered.
    for (int k = 1; k <= h; ++k) {
      minus[size_t(k) - 1] = y - k >= 0 ? src + (y - k) * srcStride : centre;
      plus[size_t(k) - 1] = y + k < args.height ? src + (y + k) * srcStride : centre;
    }
    RunSpan(kernel, dst + row * dstStride, centre, minus.data(), plus.data(), rowBytes, nullptr);
  }
}

}  // namespace

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

const TPLBlurPasses kTPLAvx2BlurPasses = {BlurRowsAvx2, BlurColumnsAvx2};
