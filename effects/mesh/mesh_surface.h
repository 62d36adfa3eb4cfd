// ClMeshSurface: one flat textured quadrilateral in 3-D, drawn through a
// compositor. The owner sets it up (a turned rectangle or four given
// corners), then maps the picture of the side that faces the viewer, and may
// darken it with a shading ramp and smooth its edges. It holds nothing but
// its corners: no compositor, no picture.
#pragma once

#include <cstdint>

#include "imaging/compositor/compositor_vertex.h"

class ClCompositor;
class ClCompositorBitmap;

using ClMeshVertex = ClCompositorVertex;

// Texture coordinates of a rectangle's corners, row by row: left-top,
// right-top, left-bottom, right-bottom.
struct ClTexRect {
  float u0, v0;
  float u1, v1;
  float u2, v2;
  float u3, v3;
};

// Turns points about the x, then the y, then the z axis (radians); a zero
// angle is skipped. y is divided by the pixel aspect before and multiplied
// after, so the turn happens in square pixels. The w slot holds z.
void TurnPoints(ClMeshVertex* points, int count, float pixelAspect, float angleX, float angleY, float angleZ);

class ClMeshSurface {
 public:
  static constexpr int kCorners = 4;
  static constexpr int kShadingSteps = 64;

  // A width x height rectangle centred on (x, y, z), turned by the angles;
  // returns the front-facing flag.
  int SetupRectangle(const ClCompositor& compositor, float x, float y, float z, float width, float height, float angleX,
                     float angleY, float angleZ);
  // Four 3-D corners as given (w holds z); returns the front-facing flag.
  int SetFromQuad(const ClCompositor& compositor, const ClMeshVertex* quad);

  // Maps the bitmap of the visible side; an absent bitmap draws nothing.
  void DrawTextured(ClCompositor& compositor, ClCompositorBitmap* front, ClCompositorBitmap* back,
                    const ClTexRect& frontRect, const ClTexRect& backRect);
  // Darkens the quad from the start fraction towards the edge named by the
  // direction (0 to 3); start and intensity are held to 0..1.
  void DrawShading(ClCompositor& compositor, int direction, float start, float intensity);
  void DrawOutline(ClCompositor& compositor);
  void DrawLeftEdge(ClCompositor& compositor);
  void DrawRightEdge(ClCompositor& compositor);
  void DrawTopEdge(ClCompositor& compositor);
  void DrawBottomEdge(ClCompositor& compositor);

  // The 64 factors of a shading ramp: entry 0 darkens least, entry 63 to
  // 1 - intensity.
  static void MakeShadingTable(float intensity, uint32_t (&table)[kShadingSteps]);

  int IsFrontFacing() const { return m_frontFacing; }
  // False when a corner stood at or behind the camera: nothing is drawn.
  bool IsVisible() const { return m_visible; }
  const ClMeshVertex* GetQuad() const { return m_quad; }
  float GetPixelAspect() const { return m_pixelAspect; }
  void SetPixelAspect(float aspect) { m_pixelAspect = aspect; }

 private:
  int ProjectQuad(const ClCompositor& compositor);
  void DrawEdge(ClCompositor& compositor, int from, int to);

  ClMeshVertex m_quad[kCorners]{};
  int32_t m_frontFacing = 0;
  float m_pixelAspect = 1.0f;
  bool m_visible = false;
};
