// ClMeshWarp: a flat rectangle bent in 3-D and drawn as a chain of thin
// strips. The strips lie across a sweep direction; every strip point is
// moved by the kind's deformation, the result is turned and placed, and the
// strips are drawn as mesh surfaces in an order that lets nearer folds cover
// farther ones. The kinds (flag, curtain, cylinder, page peel) supply the
// deformation and a set-up that picks the strip count and the band of the
// sweep where the strips are packed. All geometry lives in fixed arrays: a
// drawing allocates nothing.
#pragma once

#include <cstdint>

#include "effects/mesh/mesh_surface.h"

class ClMeshWarp {
 public:
  static constexpr int kMaxPoints = 60;
  static constexpr int kMaxStrips = kMaxPoints - 1;
  static constexpr int kMinPoints = 4;
  static constexpr int kDefaultPoints = 40;

  // Where a point at sweep parameter x (-0.5 .. 0.5) goes: its distance from
  // the middle sweep line becomes `along` and its depth `height`, both in
  // units of the sweep extent (larger depth is farther from the viewer).
  struct Deformation {
    double along;
    double height;
  };

  ClMeshWarp() = default;
  virtual ~ClMeshWarp() = default;
  ClMeshWarp(const ClMeshWarp&) = delete;
  ClMeshWarp& operator=(const ClMeshWarp&) = delete;

  // Builds rows, strips, segments and draw ranks for a surface centred on
  // (x, y, z). direction: sweep angle in radians, the sweep running along
  // (cos, -sin) in surface coordinates (0: left edge to right edge).
  void Build(ClCompositor& compositor, float x, float y, float z, float width, float height, float angleX, float angleY,
             float angleZ, float direction, float amount, bool centred);
  // Draws all strips, then (with edges) their outer edges and fold lines.
  void Draw(ClCompositor& compositor, ClCompositorBitmap* front, ClCompositorBitmap* back, const ClTexRect& frontRect,
            const ClTexRect& backRect, bool edges);

  float GetPixelAspect() const { return m_pixelAspect; }
  void SetPixelAspect(float aspect) { m_pixelAspect = aspect; }
  int GetPointCount() const { return m_pointCount; }
  // Sweep position of point i (0 .. 1) after Build.
  double GetSweepPosition(int i) const { return m_sweep[i]; }
  // The sweep positions of the two corners passed on the way (a + b = 1).
  double GetCornerFractionA() const { return m_cornerA; }
  double GetCornerFractionB() const { return m_cornerB; }
  const ClMeshVertex& GetRowA(int i) const { return m_rowA[i]; }
  const ClMeshVertex& GetRowB(int i) const { return m_rowB[i]; }
  const ClMeshVertex& GetMiddle(int i) const { return m_middle[i]; }
  int GetSegmentCount() const { return m_segmentCount; }
  // The segment drawn at a rank (rank 0 first).
  int GetSegmentOfRank(int rank) const;

 protected:
  virtual Deformation Deform(double x) const = 0;

  void SetPointCount(int count) { m_pointCount = count; }
  void SetBand(double start, double end) {
    m_bandStart = start;
    m_bandEnd = end;
  }
  void SetOrderAdjustment(bool on) { m_orderFixed = on ? 0 : 1; }
  double GetAmount() const { return m_amount; }

 private:
  struct Segment {
    int first;
    int count;
    int rank;
    float greatestDepth;
    float smallestDepth;
  };
  struct Point2 {
    double x, y;
  };

  void EdgePoints(double x, Point2& a, Point2& b) const;
  void MakeSweepPositions();
  void BuildSegments();
  void RankSegments();

  float m_pixelAspect = 1.0f;
  int m_pointCount = 0;
  Point2 m_corners[4]{};
  float m_amount = 0.0f;
  int m_orderFixed = 1;
  double m_bandStart = 0.0;
  double m_bandEnd = 1.0;
  // Sweep geometry: start corner J, end corner I, corners H and G passed at
  // fractions a and b.
  int m_cornerJ = 0, m_cornerI = 0, m_cornerH = 0, m_cornerG = 0;
  double m_cornerA = 0.0, m_cornerB = 0.0;
  double m_sweep[kMaxPoints]{};
  int m_segmentCount = 0;
  Segment m_segments[kMaxStrips]{};
  ClMeshVertex m_rowA[kMaxPoints]{};
  ClMeshVertex m_rowB[kMaxPoints]{};
  ClMeshVertex m_middle[kMaxPoints]{};
  float m_texS[2][kMaxPoints]{};  // row A, row B: position on the flat rectangle
  float m_texT[2][kMaxPoints]{};
  ClMeshSurface m_strips[kMaxStrips];
  float m_depth[kMaxStrips]{};
  // Facing of strip j at j + 1; entries 0 and count + 1 differ from every facing.
  int m_facing[kMaxStrips + 2]{};
};
