// The geometry of a page that rolls away: the sheet is cut into strips
// parallel to the fold line, each strip is bent around a cylinder (once over
// for a curl, into a tightening spiral for a roll) and drawn as a textured
// polygon through the compositor, with a highlight band on the curl. Built
// on the stack for one frame; only vertices are bent, the compositor's
// mappers move the pixels.
#pragma once

#include <cstdint>

#include "imaging/compositor/compositor.h"

struct ClPageRollParams {
  float width;                    // W
  float height;                   // frame rows (doubled for a field)
  float radius;                   // the Radius track's value
  float direction;                // radians
  int roll;                       // non-zero: roll mode
  float sheetWidth, sheetHeight;  // texture size of the sheet
  float backWidth, backHeight;    // texture size of the back
  float amount;                   // 0 flat .. 1 gone
  float scale;                    // frame scale (pixel aspect)
};

class ClPageRollGeometry {
 public:
  static constexpr int kMaxStrips = 18;
  static constexpr int kMaxRolledStrips = kMaxStrips + 3;
  static constexpr int kMaxPolygon = 8;
  static constexpr float kCameraDistance = 1500.0f;

  explicit ClPageRollGeometry(const ClPageRollParams& params);
  virtual ~ClPageRollGeometry() = default;

  // The strip count of a sheet of W x Hg square pixels at an amount.
  static int StripCount(float width, float geometryHeight, float amount);

  // Draws everything into the compositor's target: the sheet with its own
  // texture, what faces away with the back texture, and the highlight.
  void Draw(ClCompositor& compositor, ClCompositorBitmap* sheet, ClCompositorBitmap* back, bool edges) const;

  int GetStripCount() const { return m_strips; }
  bool IsDrawable() const { return m_drawable; }
  float GetHighlightIntensity() const { return m_intensity; }

  // The vertex of the sheet point (u, v in 0..1, unmirrored), before
  // projection: w holds the depth. Texture coordinates in the sheet's.
  ClCompositorVertex MapPoint(float u, float v, bool back) const;

  // The first bent strip that shows its back (the strip count: none does).
  // The strips turn at the boundary whose projected line passes nearest the
  // reference point, where the sheet's far corner lies while it is flat.
  int FirstBackStrip(const ClCompositor& compositor) const;
  // The share of bent-strip boundary i (0 the curled edge, the strip count
  // the lowest).
  float BoundaryShare(int i) const { return m_curled - static_cast<float>(i) * StripShare(); }
  // The distance in projected pixels from the reference point to the line
  // through the two ends of the boundary of constant share; negative when
  // the line misses the sheet.
  float DistanceToBoundary(const ClCompositor& compositor, float share) const;

 private:
  struct Polygon {
    float u[kMaxPolygon];
    float v[kMaxPolygon];
    int count = 0;
  };

  // The share of a canonical point: 0 at the far corner, 1 at the opposite.
  float ShareOf(float u, float v) const { return ((1 - u) * m_cos + (1 - v) * m_k * m_sin) / m_length; }
  // The share step of one bent strip.
  float StripShare() const;
  // The two points where the line of constant share leaves the sheet; false
  // when it misses it.
  bool BoundaryEnds(float share, float u[2], float v[2]) const;
  // The boundary's two ends mapped and projected, in the same order for
  // every share; false when the line misses the sheet.
  bool ProjectedEnds(const ClCompositor& compositor, float share, ClCompositorVertex ends[2]) const;
  // The distance from the reference point to the line through two projected points.
  float DistanceToLine(const ClCompositorVertex ends[2]) const;
  // The part of the sheet with share between low and high.
  Polygon Clip(float low, float high) const;
  // Maps and projects a polygon; its vertex count (0 when it is empty).
  int Project(const ClCompositor& compositor, const Polygon& polygon, bool back, ClCompositorVertex* out) const;
  void Fill(ClCompositor& compositor, const Polygon& polygon, ClCompositorBitmap* texture, bool back, bool edges) const;
  void DrawHighlight(ClCompositor& compositor, float dividerShare) const;
  void DrawRolled(ClCompositor& compositor, ClCompositorBitmap* back, bool edges) const;

  bool m_drawable = true;
  float m_width, m_geometryHeight, m_k, m_scale;
  float m_angle, m_cos, m_sin;
  bool m_mirrorX = false, m_mirrorY = false;
  bool m_roll;
  float m_radius, m_shrink, m_minRadius, m_maxWrap;
  float m_length, m_fold, m_amount;
  float m_referenceX = 0, m_referenceY = 0;  // the far corner of the flat sheet
  int m_strips;
  float m_curled, m_flatBeyond;  // shares c and q
  float m_intensity = 1.0f, m_highlightWidth = 1.0f;
  float m_sheetWidth, m_sheetHeight, m_backWidth, m_backHeight;
};
