#include "titles/scale_mask.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include "imaging/tpl/image.h"

namespace {

// Above this many cell units the exact integer sums are not used.
constexpr int64_t kExactAreaLimit = 0x800000;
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

// Cells of `cell` units against source pixels of `pixel` units, the source
// rectangle starting at `origin`; pixels outside [0, size) are left out.
void BuildSpans(int cells, int64_t cell, int64_t pixel, int origin, int size, std::vector<Span>& spans,
                std::vector<uint32_t>& weights) {
  spans.resize(size_t(cells));
  weights.clear();
  for (int i = 0; i < cells; ++i) {
    const int64_t start = i * cell;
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

}  // namespace

bool ScaleMask(TPLImage* dst, const TPLImage* src, int x0, int y0, int x1, int y1) {
  if (!dst || !src || !dst->pixels || !src->pixels || dst->format != TPL_FORMAT_GRAY ||
      src->format != TPL_FORMAT_GRAY || dst->width <= 0 || dst->height <= 0 || x1 <= x0 || y1 <= y0) {
    return false;
  }
  const int64_t cellW = int64_t(x1) - x0;
  const int64_t cellH = int64_t(y1) - y0;
  if (cellW * cellH > kExactAreaLimit) {
    return TPLScaleGray8(dst->pixels, dst->width, dst->height, dst->stride, src->pixels, src->width, src->height,
                         src->stride) == TPL_OK;
  }
  // A source pixel is dst width units wide and dst height units tall; a
  // cell is cellW units wide and cellH units tall.
  std::vector<Span> columns, rows;
  std::vector<uint32_t> columnWeights, rowWeights;
  BuildSpans(dst->width, cellW, dst->width, x0, src->width, columns, columnWeights);
  BuildSpans(dst->height, cellH, dst->height, y0, src->height, rows, rowWeights);
  const uint64_t area = uint64_t(cellW * cellH);
  // Rows first: the weighted sum of the cell's source rows per column
  // (at most 255 x cellH), then the columns of each cell.
  std::vector<uint32_t> columnSums(size_t(src->width));
  for (int j = 0; j < dst->height; ++j) {
    uint8_t* out = dst->pixels + int64_t(j) * dst->stride;
    const Span& rowSpan = rows[size_t(j)];
    std::fill(columnSums.begin(), columnSums.end(), 0u);
    uint32_t* sums = columnSums.data();
    const int width = src->width;
    for (int r = 0; r < rowSpan.count; ++r) {
      const uint8_t* in = src->pixels + int64_t(rowSpan.index + r) * src->stride;
      const uint32_t weight = rowWeights[size_t(rowSpan.first + r)];
      for (int x = 0; x < width; ++x) sums[x] += in[x] * weight;
    }
    for (int i = 0; i < dst->width; ++i) {
      const Span& columnSpan = columns[size_t(i)];
      const uint32_t* weight = columnWeights.data() + columnSpan.first;
      const uint32_t* column = sums + columnSpan.index;
      uint64_t sum = 0;
      for (int c = 0; c < columnSpan.count; ++c) sum += uint64_t(column[c]) * weight[c];
      out[i] = kCurve.table[sum / area];
    }
  }
  return true;
}
