#include "titles/scale_mask.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "imaging/tpl/image.h"

namespace {

// Above this many cell units the exact integer sums are not used.
constexpr int64_t kExactAreaLimit = 0x800000;
constexpr int64_t kMaxWholeFallback = 16 * 1024 * 1024;
constexpr int kLevels = 256;
constexpr int kMaxLevel = 255;

// t[i] = floor(255 sin(i / 255 x pi / 2)).
struct EdgeCurve {
  uint8_t table[kLevels];
  EdgeCurve() {
    for (int i = 0; i < kLevels; ++i)
      table[i] = static_cast<uint8_t>(std::floor(kMaxLevel * std::sin(i / double(kMaxLevel) * M_PI / 2.0)));
  }
};
const EdgeCurve kCurve;

// One destination cell's overlaps with the source pixels along an axis:
// entries [first, first + count) of the weight list, starting at source
// index `index`.
struct Span {
  int index;
  int first;
  int count;
};

// Cells [first, first + cells) of `cell` units against source pixels of
// `pixel` units, the source rectangle starting at `origin`; pixels outside
// [0, size) are left out.
void BuildSpans(int first, int cells, int64_t cell, int64_t pixel, int origin, int size, std::vector<Span>& spans,
                std::vector<uint32_t>& weights) {
  spans.resize(size_t(cells));
  weights.clear();
  for (int i = 0; i < cells; ++i) {
    const int64_t start = (first + i) * cell;
    const int64_t end = start + cell;
    Span span{0, int(weights.size()), 0};
    for (int64_t k = start / pixel; k * pixel < end; ++k) {
      const int64_t source = origin + k;
      if (source < 0) continue;
      if (source >= size) break;
      const int64_t overlap = std::min(end, (k + 1) * pixel) - std::max(start, k * pixel);
      if (span.count == 0) span.index = int(source);
      weights.push_back(uint32_t(overlap));
      ++span.count;
    }
    spans[size_t(i)] = span;
  }
}

// Rows first: the weighted sum of the cell's source rows per column, then
// the columns of each cell. Sum holds 255 x the cell height.
template <class Sum>
void ScaleRows(TPLImage* dst, const TPLImage* src, const std::vector<Span>& rows,
               const std::vector<uint32_t>& rowWeights, const std::vector<Span>& columns,
               const std::vector<uint32_t>& columnWeights, uint64_t area) {
  std::vector<Sum> columnSums(size_t(src->width));
  Sum* sums = columnSums.data();
  const int width = src->width;
  for (int j = 0; j < dst->height; ++j) {
    uint8_t* out = dst->pixels + int64_t(j) * dst->stride;
    const Span& rowSpan = rows[size_t(j)];
    std::fill(columnSums.begin(), columnSums.end(), Sum(0));
    for (int r = 0; r < rowSpan.count; ++r) {
      const uint8_t* in = src->pixels + int64_t(rowSpan.index + r) * src->stride;
      const Sum weight = rowWeights[size_t(rowSpan.first + r)];
      for (int x = 0; x < width; ++x) sums[x] += in[x] * weight;
    }
    for (int i = 0; i < dst->width; ++i) {
      const Span& columnSpan = columns[size_t(i)];
      const uint32_t* weight = columnWeights.data() + columnSpan.first;
      const Sum* column = sums + columnSpan.index;
      uint64_t sum = 0;
      for (int c = 0; c < columnSpan.count; ++c) sum += uint64_t(column[c]) * weight[c];
      out[i] = kCurve.table[sum / area];
    }
  }
}

bool IsMask(const TPLImage* image) {
  return image && image->pixels && image->format == TPL_FORMAT_GRAY && image->width > 0 && image->height > 0;
}

}  // namespace

bool ScaleMask(TPLImage* dst, const TPLImage* src, int x0, int y0, int x1, int y1) {
  if (!IsMask(dst)) return false;
  return ScaleMaskPart(dst, src, x0, y0, x1, y1, dst->width, dst->height, 0, 0);
}

bool ScaleMaskPart(TPLImage* dst, const TPLImage* src, int x0, int y0, int x1, int y1, int fullWidth, int fullHeight,
                   int partX, int partY) {
  if (!IsMask(dst) || !IsMask(src) || x1 <= x0 || y1 <= y0 || partX < 0 || partY < 0 ||
      int64_t(partX) + dst->width > fullWidth || int64_t(partY) + dst->height > fullHeight) {
    return false;
  }
  const int64_t cellW = int64_t(x1) - x0;
  const int64_t cellH = int64_t(y1) - y0;
  if (cellW * cellH > kExactAreaLimit) {
    const bool whole = partX == 0 && partY == 0 && dst->width == fullWidth && dst->height == fullHeight;
    if (whole) {
      return TPLScaleGray8(dst->pixels, dst->width, dst->height, dst->stride, src->pixels, src->width, src->height,
                           src->stride) == TPL_OK;
    }
    // The part of the whole scaled mask while that is of a sensible size;
    // beyond it the exact sums, which never overflow in 64 bits.
    if (int64_t(fullWidth) * fullHeight <= kMaxWholeFallback) {
      std::vector<uint8_t> full(size_t(fullWidth) * size_t(fullHeight));
      if (TPLScaleGray8(full.data(), fullWidth, fullHeight, fullWidth, src->pixels, src->width, src->height,
                        src->stride) != TPL_OK) {
        return false;
      }
      for (int y = 0; y < dst->height; ++y)
        std::copy_n(full.data() + size_t(partY + y) * size_t(fullWidth) + size_t(partX), dst->width,
                    dst->pixels + int64_t(y) * dst->stride);
      return true;
    }
  }
  // A source pixel is fullWidth units wide and fullHeight units tall; a
  // cell is cellW units wide and cellH units tall.
  std::vector<Span> columns, rows;
  std::vector<uint32_t> columnWeights, rowWeights;
  BuildSpans(partX, dst->width, cellW, fullWidth, x0, src->width, columns, columnWeights);
  BuildSpans(partY, dst->height, cellH, fullHeight, y0, src->height, rows, rowWeights);
  const uint64_t area = uint64_t(cellW * cellH);
  if (cellH * kMaxLevel <= int64_t(UINT32_MAX))
    ScaleRows<uint32_t>(dst, src, rows, rowWeights, columns, columnWeights, area);
  else
    ScaleRows<uint64_t>(dst, src, rows, rowWeights, columns, columnWeights, area);
  return true;
}
