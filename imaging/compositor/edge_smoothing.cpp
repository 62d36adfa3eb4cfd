#include "imaging/compositor/edge_smoothing.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double kVerticalWidth = 0.00001;    // |dx| below this: a vertical edge
constexpr double kHorizontalSlope = 0.00001;  // |slope| at most this: a horizontal edge
// Shallower edges blend across rows, steeper ones across columns.
constexpr double kShallowFalling = 0.75;
constexpr double kShallowRising = -0.3;
// Walks are clipped to the picture and this margin: nothing beyond it is read or written.
constexpr double kWalkMargin = 2;

int32_t Truncate(double value) { return std::isnan(value) ? 0 : int32_t(std::clamp(value, -1e9, 1e9)); }
int32_t Floor(double value) { return Truncate(std::floor(value)); }

// ∫₀ᵛ clamp(s, 0, 1) ds.
double ClampedIntegral(double v) {
  if (v <= 0) return 0;
  return v >= 1 ? v - 0.5 : v * v / 2;
}

// Mean of clamp(g, 0, 1) over a unit interval along which g runs linearly
// from g0 to g1: the part of a pixel column that lies above the line, when g
// is the line's depth below the pixel's top.
double MeanClamped(double g0, double g1) {
  if (std::fabs(g1 - g0) < 1e-12) return std::clamp(g0, 0.0, 1.0);
  return std::clamp((ClampedIntegral(g1) - ClampedIntegral(g0)) / (g1 - g0), 0.0, 1.0);
}

// Liang–Barsky: keeps the part of the segment a–b inside the box; false
// when none is.
bool ClipSegment(double* ax, double* ay, double* bx, double* by, double left, double top, double right, double bottom) {
  const double dx = *bx - *ax, dy = *by - *ay;
  double enter = 0, leave = 1;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {*ax - left, right - *ax, *ay - top, bottom - *ay};
  for (int i = 0; i < 4; ++i) {
    if (p[i] == 0) {
      if (q[i] < 0) return false;
      continue;
    }
    const double t = q[i] / p[i];
    if (p[i] < 0) {
      enter = std::max(enter, t);
    } else {
      leave = std::min(leave, t);
    }
  }
  if (enter > leave) return false;
  const double x0 = *ax, y0 = *ay;
  *ax = x0 + enter * dx;
  *ay = y0 + enter * dy;
  *bx = x0 + leave * dx;
  *by = y0 + leave * dy;
  return true;
}

}  // namespace

ClEdgeSmoothing::ClEdgeSmoothing(const ClCompositorBitmapRecord& target, int mode)
    : m_target(target), m_bytesPerPixel(target.bytesPerPixel & kCompositorBytesPerPixelMask) {
  const bool field = IsCompositorField(target.fieldMode);
  m_rowStep = field ? 2 : 1;
  m_firstRow = target.fieldMode == kCompositorOddRows ? 1 : 0;
  m_lastRow = target.height - 1;
  if (field && (m_lastRow & 1) != m_firstRow) --m_lastRow;
  m_alphaAware = (mode & 1) != 0 && target.kind == kCompositorKindBgra;
}

void ClEdgeSmoothing::DrawEdges(const ClCompositorVertex* vertices, int count, bool close) const {
  if (vertices == nullptr || count < 2) return;
  if (close) DrawEdge(vertices[0], vertices[count - 1]);
  for (int i = count - 2; i >= 0; --i) DrawEdge(vertices[i], vertices[i + 1]);
}

void ClEdgeSmoothing::DrawEdge(const ClCompositorVertex& p, const ClCompositorVertex& q) const {
  const int32_t width = m_target.width, height = m_target.height;
  if (m_target.pixels == nullptr || width <= 0 || height <= 0 || m_bytesPerPixel <= 0) return;
  if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(q.x) || !std::isfinite(q.y)) return;
  if ((p.x < 1 && q.x < 1) || (p.y < 1 && q.y < 1) || (p.x > width - 2 && q.x > width - 2) ||
      (p.y > height - 2 && q.y > height - 2)) {
    return;
  }
  // a: the end with the smaller x (q when they are equal).
  const Point a = p.x < q.x ? Point{p.x, p.y} : Point{q.x, q.y};
  const Point b = p.x < q.x ? Point{q.x, q.y} : Point{p.x, p.y};
  const double dx = b.x - a.x;
  if (dx < kVerticalWidth) {
    // The column's run reaches one row beyond each end.
    SmoothColumn({a.x, std::min(a.y, b.y) - 1}, {a.x, std::max(a.y, b.y) + 1});
    return;
  }
  const double slope = (b.y - a.y) / dx;
  if (std::fabs(slope) <= kHorizontalSlope) {
    SmoothRow(a, b);
  } else {
    Walk(a, b, slope);
  }
}

bool ClEdgeSmoothing::IsFieldRow(int32_t row) const { return m_rowStep == 1 || (row & 1) == m_firstRow; }

int32_t ClEdgeSmoothing::ClampRow(int32_t row) const { return std::clamp(row, m_firstRow, m_lastRow); }

// Row r = trunc(y) of the left end; the pixel becomes f × the pixel above
// + (1 − f) × the pixel below, f = y − r being how much of it lies above the
// edge.
void ClEdgeSmoothing::SmoothRow(const Point& left, const Point& right) const {
  const int32_t row = Truncate(left.y);
  const double above = left.y - row;
  if (!IsFieldRow(row) || row - m_rowStep < 0 || row + m_rowStep >= m_target.height) return;
  const int32_t width = m_target.width, height = m_target.height;
  if (m_target.kind == kCompositorKindBgra) {
    const int32_t rightRow = Truncate(right.y);
    if (rightRow < 2 || rightRow >= height - 2) return;
    const int32_t first = std::max(Truncate(left.x) + 1, 0);
    const int32_t last = std::min(Truncate(right.x), width - 1) - 1;
    for (int32_t column = first; column <= last; ++column) {
      uint8_t* pixel = PixelAt(column, row);
      const uint8_t* upper = PixelAt(column, row - m_rowStep);
      const uint8_t* lower = PixelAt(column, row + m_rowStep);
      if (m_alphaAware) {
        BlendAlpha(pixel, upper, lower, above, true);
      } else {
        BlendColour(pixel, upper, lower, above);
      }
    }
    return;
  }
  if (row < 2 || row >= height - 2) return;
  const int32_t first = std::max(Truncate(left.x), 0);
  const int32_t last = std::min(Truncate(right.x), width) - 1;
  const int32_t upperWeight = Truncate(above * 255);
  for (int32_t column = first; column <= last; ++column) {
    uint8_t* pixel = PixelAt(column, row);
    pixel[0] = uint8_t((PixelAt(column, row - m_rowStep)[0] * upperWeight +
                        PixelAt(column, row + m_rowStep)[0] * (255 - upperWeight)) >>
                       8);
  }
}

// Column c = trunc(x); the pixel becomes (1 − f) × the pixel to the right +
// f × the pixel to the left, f = x − c.
void ClEdgeSmoothing::SmoothColumn(const Point& upper, const Point& lower) const {
  const int32_t column = Truncate(upper.x);
  const double leftPart = upper.x - column;
  const int32_t width = m_target.width, height = m_target.height;
  if (column < 1 || column > width - 2) return;
  const bool colourBlend = m_target.kind == kCompositorKindBgra && !m_alphaAware;
  int32_t row, end;
  if (colourBlend) {
    if (column < 2 || column >= width - 1) return;
    row = std::max(Truncate(upper.y), 1);
    end = Truncate(lower.y) < height - 1 ? Truncate(lower.y) : height - 2;
  } else {
    row = std::max(Truncate(upper.y), 0);
    end = std::min(Truncate(lower.y), height - 1);
  }
  if (!IsFieldRow(row)) ++row;
  const int32_t leftWeight = Truncate(leftPart * 255), rightWeight = Truncate((1 - leftPart) * 255);
  for (; row < end; row += m_rowStep) {
    uint8_t* pixel = PixelAt(column, row);
    const uint8_t* left = PixelAt(column - 1, row);
    const uint8_t* right = PixelAt(column + 1, row);
    if (colourBlend) {
      BlendColour(pixel, left, right, leftPart);
    } else if (m_alphaAware) {
      BlendAlpha(pixel, left, right, leftPart, true);
    } else {
      pixel[0] = uint8_t((rightWeight * right[0] + leftWeight * left[0]) >> 8);
    }
  }
}

// Visits every pixel the line a–b passes through, from a's pixel to b's.
// Each pixel's weight is the part of its area above the line, found exactly
// from the line's depth below the pixel's top at its two sides. Shallow
// edges blend the pixel above with the one below (weight of the upper one
// for falling edges, of the lower one for rising edges); steep ones the
// pixel to the right with the one to the left (weight of the right one for
// falling edges, of the left one for rising edges), which is the same part
// of the pixel's area.
void ClEdgeSmoothing::Walk(Point a, Point b, double slope) const {
  if (m_target.kind != kCompositorKindBgra && m_target.kind != kCompositorKindYuy2) return;
  const int32_t width = m_target.width, height = m_target.height;
  const bool falling = slope > 0;
  const bool acrossRows = falling ? slope < kShallowFalling : slope > kShallowRising;
  const Point lineStart = a;
  if (!ClipSegment(&a.x, &a.y, &b.x, &b.y, -kWalkMargin, -kWalkMargin, width + kWalkMargin, height + kWalkMargin)) {
    return;
  }
  int32_t column = Floor(a.x), row = Floor(a.y);
  const int32_t endColumn = Floor(b.x), endRow = Floor(b.y);
  const double dx = b.x - a.x, dy = b.y - a.y;
  const int32_t rowDirection = dy > 0 ? 1 : -1;
  const double infinity = std::numeric_limits<double>::infinity();
  const double columnDelta = dx > 0 ? 1 / dx : infinity;
  double nextColumnAt = dx > 0 ? (column + 1 - a.x) / dx : infinity;
  const double rowDelta = dy != 0 ? 1 / std::fabs(dy) : infinity;
  double nextRowAt = dy > 0 ? (row + 1 - a.y) / dy : dy < 0 ? (a.y - row) / -dy : infinity;
  const int64_t steps = int64_t{endColumn - column} + std::abs(endRow - row);

  for (int64_t step = 0; step <= steps; ++step) {
    const bool inside = column >= 0 && column < width && row >= 0 && row < height && IsFieldRow(row);
    const bool blends = acrossRows ? row != 0 && row != height - 1 : column != 0 && column != width - 1;
    if (inside && blends) {
      const double leftDepth = lineStart.y + slope * (column - lineStart.x) - row;
      const double above = MeanClamped(leftDepth, leftDepth + slope);
      uint8_t* pixel = PixelAt(column, row);
      const uint8_t *first, *second;
      double weight = above;
      if (acrossRows) {
        const uint8_t* upper = PixelAt(column, ClampRow(row - m_rowStep));
        const uint8_t* lower = PixelAt(column, ClampRow(row + m_rowStep));
        first = falling ? upper : lower;
        second = falling ? lower : upper;
        if (!falling) weight = 1 - above;
      } else {
        const uint8_t* left = PixelAt(column - 1, row);
        const uint8_t* right = PixelAt(column + 1, row);
        first = falling ? right : left;
        second = falling ? left : right;
      }
      if (m_alphaAware) {
        BlendAlpha(pixel, first, second, weight, false);
      } else {
        BlendColour(pixel, first, second, weight);
      }
    }
    if (column == endColumn && row == endRow) break;
    if (nextColumnAt < nextRowAt) {
      ++column;
      nextColumnAt += columnDelta;
    } else {
      row += rowDirection;
      nextRowAt += rowDelta;
    }
  }
}

void ClEdgeSmoothing::BlendColour(uint8_t* pixel, const uint8_t* first, const uint8_t* second, double weight) const {
  weight = std::clamp(weight, 0.0, 1.0);
  const int channels = m_target.kind == kCompositorKindBgra ? 3 : 1;
  for (int c = 0; c < channels; ++c) pixel[c] = uint8_t(weight * first[c] + (1 - weight) * second[c]);
}

void ClEdgeSmoothing::BlendAlpha(uint8_t* pixel, const uint8_t* first, const uint8_t* second, double weight,
                                 bool firstWinsTie) const {
  weight = std::clamp(weight, 0.0, 1.0);
  const int32_t firstAlpha = first[3], secondAlpha = second[3];
  if (firstAlpha <= 128 && secondAlpha <= 128) {
    pixel[3] = 0;
    return;
  }
  pixel[3] = uint8_t(weight * firstAlpha + (1 - weight) * secondAlpha);
  const bool takeFirst = firstAlpha > secondAlpha || (firstAlpha == secondAlpha && firstWinsTie);
  const uint8_t* source = takeFirst ? first : second;
  pixel[0] = source[0];
  pixel[1] = source[1];
  pixel[2] = source[2];
}
