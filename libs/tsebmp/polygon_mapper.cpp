#include "libs/tsebmp/polygon_mapper.h"

#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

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

// An edge of the outline with its upper end first. The upper end belongs to
// the edge and the lower end does not, and every crossing is computed from
// the upper end, so the two polygons sharing an edge get the same x bit for
// bit.
struct Edge {
  float top, bottom;
  float inverseHeight;
  EdgePoint start;  // values at the upper end
  EdgePoint delta;  // change from the upper end to the lower one
};

EdgePoint PointOf(const float* vertex) {
  return {vertex[kX], vertex[kW], vertex[kU] * vertex[kW], vertex[kV] * vertex[kW]};
}

// The non-horizontal edges of the outline; returns how many there are.
int32_t CollectEdges(const float* vertices, int32_t count, Edge* edges) {
  int32_t found = 0;
  for (int32_t i = 0; i < count; ++i) {
    const float* a = vertices + i * kVertexFloats;
    const float* b = vertices + (i + 1 == count ? 0 : i + 1) * kVertexFloats;
    if (a[kY] == b[kY]) continue;
    if (a[kY] > b[kY]) std::swap(a, b);
    Edge& edge = edges[found++];
    edge.top = a[kY];
    edge.bottom = b[kY];
    edge.inverseHeight = 1.0f / (b[kY] - a[kY]);
    edge.start = PointOf(a);
    const EdgePoint end = PointOf(b);
    edge.delta = {end.x - edge.start.x, end.w - edge.start.w, end.uw - edge.start.uw, end.vw - edge.start.vw};
  }
  return found;
}

// The leftmost and rightmost crossings of the line y with the outline.
bool CrossRow(const Edge* edges, int32_t count, float y, EdgePoint* left, EdgePoint* right) {
  int32_t found = 0;
  for (int32_t i = 0; i < count; ++i) {
    const Edge& edge = edges[i];
    if (!(edge.top <= y && y < edge.bottom)) continue;
    const float t = (y - edge.top) * edge.inverseHeight;
    const EdgePoint point = {edge.start.x + t * edge.delta.x, edge.start.w + t * edge.delta.w,
                             edge.start.uw + t * edge.delta.uw, edge.start.vw + t * edge.delta.vw};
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
  const int32_t whole = int32_t(start);
  return whole + (float(whole) < start ? 1 : 0);
}

// Coverage has one row per picture row of the target: for a field that is
// the field's own row index, so the compositor finds the coverage of field
// row k in coverage row k. A coverage surface in field mode steps over the
// other field's rows.
void MarkCoverage(ClCompositorBitmapRecord* coverage, int32_t targetFieldMode, int32_t targetRow, int32_t first,
                  int32_t end) {
  const int32_t row = targetRow / RowStepOfField(targetFieldMode);
  const int32_t coverageStep = RowStepOfField(coverage->fieldMode);
  if (row >= coverage->height / coverageStep || first >= coverage->width) return;
  const int32_t bytes = coverage->bytesPerPixel & kCompositorBytesPerPixelMask;
  uint8_t* pixel = coverage->pixels + intptr_t{row} * coverage->stride * coverageStep + intptr_t{first} * bytes;
  const int32_t last = end < coverage->width ? end : coverage->width;
  if (bytes == 1) {
    std::memset(pixel, 128, size_t(last - first));
    return;
  }
  for (int32_t x = first; x < last; ++x, pixel += bytes) *pixel = 128;
}

}  // namespace

void MapPolygon(ClCompositorBitmapRecord* target, ClCompositorBitmapRecord* coverage, ClCompositorBitmapRecord* extra,
                const ClCompositorBitmapRecord* texture, const float* vertices, int32_t count) {
  if (!IsUsableRecord(target) || texture == nullptr || texture->kind != target->kind) return;
  if (!IsDrawable(vertices, count)) return;
  TextureView view;
  if (!MakeTextureView(*texture, &view)) return;
  const SpanFiller fill = SpanFillerFor(target->kind, view);
  if (fill == nullptr) return;
  ClCompositorBitmapRecord* coverageSurfaces[2] = {coverage, extra};
  int32_t coverageCount = 0;
  for (ClCompositorBitmapRecord* surface : {coverage, extra}) {
    if (IsUsableRecord(surface)) coverageSurfaces[coverageCount++] = surface;
  }

  float top = vertices[kY], bottom = vertices[kY];
  for (int32_t i = 1; i < count; ++i) {
    top = std::fmin(top, vertices[i * kVertexFloats + kY]);
    bottom = std::fmax(bottom, vertices[i * kVertexFloats + kY]);
  }
  const int32_t step = RowStepOfField(target->fieldMode);
  int32_t row = FirstCentreAtOrAfter(top, target->height);
  const int32_t endRow = FirstCentreAtOrAfter(bottom, target->height);
  if (step == 2 && (row & 1) != FirstRowOfField(target->fieldMode)) ++row;

  // Outlines of up to kLocalEdges edges (quads, triangles) need no allocation.
  constexpr int32_t kLocalEdges = 16;
  Edge localEdges[kLocalEdges];
  std::vector<Edge> manyEdges(count > kLocalEdges ? size_t(count) : 0);
  Edge* edges = count > kLocalEdges ? manyEdges.data() : localEdges;
  const int32_t edgeCount = CollectEdges(vertices, count, edges);

  // The spans of a batch of rows are worked out before any is filled, so the
  // set-up of one row does not hold up the filling of the next.
  constexpr int32_t kBatchRows = 32;
  struct RowSpan {
    int32_t row;
    Span span;
  };
  RowSpan batch[kBatchRows];
  while (row < endRow) {
    int32_t spans = 0;
    for (; row < endRow && spans < kBatchRows; row += step) {
      EdgePoint left{}, right{};  // filled by CrossRow when it succeeds
      if (!CrossRow(edges, edgeCount, float(row) + 0.5f, &left, &right)) continue;
      const int32_t first = FirstCentreAtOrAfter(left.x, target->width);
      const int32_t end = FirstCentreAtOrAfter(right.x, target->width);
      if (first >= end) continue;
      // right.x > left.x here, since a pixel centre lies between them.
      const float inverseWidth = 1.0f / (right.x - left.x);
      Span& span = batch[spans].span;
      batch[spans++].row = row;
      span.first = first;
      span.count = end - first;
      span.dw = (right.w - left.w) * inverseWidth;
      span.duw = (right.uw - left.uw) * inverseWidth;
      span.dvw = (right.vw - left.vw) * inverseWidth;
      const float offset = float(first) + 0.5f - left.x;
      span.w = left.w + offset * span.dw;
      span.uw = left.uw + offset * span.duw;
      span.vw = left.vw + offset * span.dvw;
    }
    for (int32_t i = 0; i < spans; ++i) {
      const Span& span = batch[i].span;
      fill(FrameRow(target, batch[i].row), span, view);
      for (int32_t k = 0; k < coverageCount; ++k) {
        MarkCoverage(coverageSurfaces[k], target->fieldMode, batch[i].row, span.first, span.first + span.count);
      }
    }
  }
}

}  // namespace tsebmp
