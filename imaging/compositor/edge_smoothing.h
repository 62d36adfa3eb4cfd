// Edge smoothing: removes the staircase along the edges of a polygon that
// has just been mapped into the compositor's target. Every pixel an edge
// crosses becomes a blend of its two neighbours across the edge, weighted by
// how much of the pixel lies on each side of the line. Nearly horizontal
// and vertical edges blend whole runs of one row or column; other edges
// walk the pixels the line passes through, blending across it vertically
// (shallow edges) or horizontally (steep ones). In field mode only the
// field's rows are read and written, and the row above a pixel is the
// field's previous row, two frame rows up. Every neighbour lies inside the
// picture.
#pragma once

#include <cstdint>

#include "imaging/compositor/compositor_vertex.h"
#include "plugin_api/compositor_bitmap_record.h"

class ClEdgeSmoothing {
 public:
  // Mode bit 0: alpha-aware smoothing of 32-bit targets (the alpha becomes
  // the neighbours' blend and the colour is copied from the more opaque
  // neighbour; where neither is more than half opaque the pixel becomes
  // transparent).
  ClEdgeSmoothing(const ClCompositorBitmapRecord& target, int mode);

  // Smooths the edges (count − 2, count − 1) ... (0, 1), and first the
  // closing edge (0, count − 1) when close is set.
  void DrawEdges(const ClCompositorVertex* vertices, int count, bool close) const;
  void DrawEdge(const ClCompositorVertex& p, const ClCompositorVertex& q) const;

 private:
  struct Point {
    double x, y;
  };

  void SmoothRow(const Point& left, const Point& right) const;
  void SmoothColumn(const Point& upper, const Point& lower) const;
  void Walk(Point a, Point b, double slope) const;

  bool IsFieldRow(int32_t row) const;
  int32_t ClampRow(int32_t row) const;
  uint8_t* PixelAt(int32_t column, int32_t row) const {
    return m_target.pixels + intptr_t{row} * m_target.stride + intptr_t{column} * m_bytesPerPixel;
  }
  // The pixel becomes weight × first + (1 − weight) × second.
  void BlendColour(uint8_t* pixel, const uint8_t* first, const uint8_t* second, double weight) const;
  // Alpha-aware: `firstWinsTie` picks the neighbour whose colour is copied
  // when both alphas are equal.
  void BlendAlpha(uint8_t* pixel, const uint8_t* first, const uint8_t* second, double weight, bool firstWinsTie) const;

  const ClCompositorBitmapRecord& m_target;
  int32_t m_bytesPerPixel;
  int32_t m_rowStep;   // 1, or 2 in field mode
  int32_t m_firstRow;  // first row of the picture (1 for the odd field)
  int32_t m_lastRow;   // last row of the picture
  bool m_alphaAware;
};
