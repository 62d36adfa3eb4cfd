#include "libs/tsebmp/polygon_mapper.h"

#include <cmath>
#include <cstring>
#include <utility>

#include "libs/tsebmp/picture_rows.h"
#include "libs/tsebmp/span_fill.h"
#include "libs/tsebmp/texture_view.h"

namespace tsebmp {
namespace {

enum VertexField { kU = 0, kV = 1, kW = 2, kX = 3, kY = 4, kVertexFloats = 5 };

// The values interpolated linearly in screen space.
struct EdgePoint {
  float x, w, uw, vw;
};

bool IsDrawable(const float* vertices, int32_t count) {
  if (vertices == nullptr || count < 3) return false;
  for (int32_t i = 0; i < count * kVertexFloats; ++i) {
    if (!std::isfinite(vertices[i])) return false;
  }
  for (int32_t i = 0; i < count; ++i) {
    if (!(vertices[i * kVertexFloats + kW] > 0.0f)) return false;
  }
  return true;
}

// Where the edge a–b crosses the horizontal line y. The upper end belongs to
// the edge and the lower end does not, and the point is always computed from
// the upper end, so the two polygons sharing the edge get the same x bit for
// bit.
bool CrossEdge(const float* a, const float* b, float y, EdgePoint* point) {
  if (a[kY] > b[kY]) std::swap(a, b);
  if (!(a[kY] <= y && y < b[kY])) return false;
  const float t = (y - a[kY]) / (b[kY] - a[kY]);
  const float aUw = a[kU] * a[kW], bUw = b[kU] * b[kW];
  const float aVw = a[kV] * a[kW], bVw = b[kV] * b[kW];
  point->x = a[kX] + t * (b[kX] - a[kX]);
  point->w = a[kW] + t * (b[kW] - a[kW]);
  point->uw = aUw + t * (bUw - aUw);
  point->vw = aVw + t * (bVw - aVw);
  return true;
}

// The leftmost and rightmost crossings of a row centre with the outline.
bool CrossRow(const float* vertices, int32_t count, float y, EdgePoint* left, EdgePoint* right) {
  int32_t found = 0;
  EdgePoint point;
  for (int32_t i = 0; i < count; ++i) {
    const float* a = vertices + i * kVertexFloats;
    const float* b = vertices + (i + 1 == count ? 0 : i + 1) * kVertexFloats;
    if (!CrossEdge(a, b, y, &point)) continue;
    if (found++ == 0) {
      *left = *right = point;
    } else if (point.x < left->x) {
      *left = point;
    } else if (point.x > right->x) {
      *right = point;
    }
  }
  return found >= 2;
}

// The first pixel whose centre is at or after `position` (a row or column
// coordinate), limited to 0 .. limit.
int32_t FirstCentreAtOrAfter(float position, int32_t limit) {
  const float start = position - 0.5f;
  if (!(start > 0.0f)) return 0;  // also NaN
  if (start >= float(limit)) return limit;
  return int32_t(std::ceil(start));
}

void MarkCoverage(ClCompositorBitmapRecord* coverage, int32_t row, int32_t first, int32_t end) {
  if (row >= coverage->height || first >= coverage->width) return;
  const int32_t bytes = coverage->bytesPerPixel & kCompositorBytesPerPixelMask;
  uint8_t* pixel = FrameRow(coverage, row) + intptr_t{first} * bytes;
  const int32_t last = end < coverage->width ? end : coverage->width;
  if (bytes == 1) {
    std::memset(pixel, 128, size_t(last - first));
    return;
  }
  for (int32_t x = first; x < last; ++x, pixel += bytes) *pixel = 128;
}

}  // namespace

void MapPolygon(ClCompositorBitmapRecord* target, ClCompositorBitmapRecord* coverage,
                const ClCompositorBitmapRecord* texture, const float* vertices, int32_t count) {
  if (!IsUsableRecord(target) || texture == nullptr || texture->kind != target->kind) return;
  if (!IsDrawable(vertices, count)) return;
  TextureView view;
  if (!MakeTextureView(*texture, &view)) return;
  const SpanFiller fill = SpanFillerFor(target->kind, view);
  if (fill == nullptr) return;
  if (!IsUsableRecord(coverage)) coverage = nullptr;

  float top = vertices[kY], bottom = vertices[kY];
  for (int32_t i = 1; i < count; ++i) {
    top = std::fmin(top, vertices[i * kVertexFloats + kY]);
    bottom = std::fmax(bottom, vertices[i * kVertexFloats + kY]);
  }
  const int32_t step = RowStepOfField(target->fieldMode);
  int32_t row = FirstCentreAtOrAfter(top, target->height);
  const int32_t endRow = FirstCentreAtOrAfter(bottom, target->height);
  if (step == 2 && (row & 1) != FirstRowOfField(target->fieldMode)) ++row;

  for (; row < endRow; row += step) {
    EdgePoint left, right;
    if (!CrossRow(vertices, count, float(row) + 0.5f, &left, &right)) continue;
    const int32_t first = FirstCentreAtOrAfter(left.x, target->width);
    const int32_t end = FirstCentreAtOrAfter(right.x, target->width);
    if (first >= end) continue;
    // right.x > left.x here, since a pixel centre lies between them.
    const float inverseWidth = 1.0f / (right.x - left.x);
    Span span;
    span.first = first;
    span.count = end - first;
    span.dw = (right.w - left.w) * inverseWidth;
    span.duw = (right.uw - left.uw) * inverseWidth;
    span.dvw = (right.vw - left.vw) * inverseWidth;
    const float offset = float(first) + 0.5f - left.x;
    span.w = left.w + offset * span.dw;
    span.uw = left.uw + offset * span.duw;
    span.vw = left.vw + offset * span.dvw;
    fill(FrameRow(target, row), span, view);
    if (coverage != nullptr) MarkCoverage(coverage, row, first, end);
  }
}

}  // namespace tsebmp
