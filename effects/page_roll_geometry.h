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

 private:
  struct Polygon {
    float u[kMaxPolygon];
    float v[kMaxPolygon];
    int count = 0;
  };

  // The share of a canonical point: 0 at the far corner, 1 at the opposite.
  float ShareOf(float u, float v) const { return ((1 - u) * m_cos + (1 - v) * m_k * m_sin) / m_length; }
  // A point's position along the lines of constant share.
  float Along(const Polygon& polygon, int i) const { return polygon.u[i] * m_k * m_sin - polygon.v[i] * m_cos; }
  // The part of the sheet with share between low and high.
  Polygon Clip(float low, float high) const;
  // Maps and projects a polygon; false when it is empty. facing: +1 front, -1 back.
  int Project(const ClCompositor& compositor, const Polygon& polygon, bool back, ClCompositorVertex* out,
              int* facing) const;
  void Fill(ClCompositor& compositor, const Polygon& polygon, ClCompositorBitmap* texture, bool back, bool edges) const;
  void DrawHighlight(ClCompositor& compositor, float firstBackShare, float stripShare) const;

  bool m_drawable = true;
  float m_width, m_geometryHeight, m_k, m_scale;
  float m_angle, m_cos, m_sin;
  bool m_mirrorX = false, m_mirrorY = false;
  bool m_roll;
  float m_radius, m_shrink, m_minRadius, m_maxWrap;
  float m_length, m_fold;
  int m_strips;
  float m_curled, m_flatBeyond;  // shares c and q
  float m_intensity = 1.0f, m_highlightWidth = 1.0f;
  float m_sheetWidth, m_sheetHeight, m_backWidth, m_backHeight;
};
