/*
 * Places a flat quad in space, projects it and draws it or parts of it. SetupRectangle and
 * SetFromQuad both end in ProjectQuad, which projects the corners in place and settles visibility
 * and facing; the drawing methods read those results, so one of the setups has to come first.
 * DrawTextured picks its picture by the facing, DrawShading lays a ramp over part of the projected
 * quad, and the edge methods smooth its border.
 */
#include "effects/mesh/mesh_surface.h"

#include <algorithm>
#include <cmath>

#include "imaging/compositor/compositor.h"

namespace {

// An edge whose projected height is this small or less is not smoothed.
constexpr float kFlatEdge = 0.001f;
constexpr float kFullFactor = 255.0f;

ClMeshVertex Lerp(const ClMeshVertex& a, const ClMeshVertex& b, float f) {
  ClMeshVertex p{};
  p.w = a.w + (b.w - a.w) * f;
  p.x = a.x + (b.x - a.x) * f;
  p.y = a.y + (b.y - a.y) * f;
  return p;
}

void Turn(float angle, float& a, float& b) {
  const float c = std::cos(angle), s = std::sin(angle);
  // The new a waits in na because b still needs the old one. A quarter turn takes (1, 0) to (0,
  // 1).
  const float na = c * a - s * b;
  b = c * b + s * a;
  a = na;
}

}  // namespace

void TurnPoints(ClMeshVertex* points, int count, float pixelAspect, float angleX, float angleY, float angleZ) {
  for (int i = 0; i < count; ++i) {
    ClMeshVertex& p = points[i];
    p.y /= pixelAspect;
    // About x: y, z; about y: z, x (so x' = cos x + sin z); about z: x, y.
    if (angleX != 0.0f) Turn(angleX, p.y, p.w);
    if (angleY != 0.0f) Turn(-angleY, p.x, p.w);
    if (angleZ != 0.0f) Turn(angleZ, p.x, p.y);
    p.y *= pixelAspect;
  }
}

int ClMeshSurface::SetupRectangle(const ClCompositor& compositor, float x, float y, float z, float width, float height,
                                  float angleX, float angleY, float angleZ) {
  const float hw = width * 0.5f, hh = height * 0.5f;
  const float cornerX[kCorners] = {-hw, hw, hw, -hw};
  const float cornerY[kCorners] = {-hh, -hh, hh, hh};
  for (int i = 0; i < kCorners; ++i) {
    m_quad[i].x = cornerX[i];
    m_quad[i].y = cornerY[i];
    m_quad[i].w = 0.0f;
  }
  // Turned while still centred on the origin and moved afterwards, so the rectangle spins about
  // its own centre.
  TurnPoints(m_quad, kCorners, m_pixelAspect, angleX, angleY, angleZ);
  for (ClMeshVertex& p : m_quad) {
    p.x += x;
    p.y += y;
    p.w += z;
  }
  return ProjectQuad(compositor);
}

int ClMeshSurface::SetFromQuad(const ClCompositor& compositor, const ClMeshVertex* quad) {
  for (int i = 0; i < kCorners; ++i) {
    m_quad[i].x = quad[i].x;
    m_quad[i].y = quad[i].y;
    m_quad[i].w = quad[i].w;
  }
  return ProjectQuad(compositor);
}

int ClMeshSurface::ProjectQuad(const ClCompositor& compositor) {
  // A corner at or behind the camera has no projection; the quad is skipped
  // like a cell of the scene's mesh.
  const float distance = compositor.GetCameraDistance();
  m_visible = true;
  for (const ClMeshVertex& p : m_quad) {
    // Written as a negated comparison so that a NaN depth also counts as not visible.
    if (!(distance + p.w > 0.0f) || !std::isfinite(p.x) || !std::isfinite(p.y)) m_visible = false;
  }
  if (m_visible) compositor.Project(kCorners, m_quad);
  const ClMeshVertex &p0 = m_quad[0], &p1 = m_quad[1], &p3 = m_quad[3];
  // Cross product of the edges P0-P1 and P0-P3, with y pointing down. An unturned 100 x 50 quad
  // gives 100 * 50 = 5000, the front; after a half turn about y, P1 lies to the left and the sign
  // flips. A hidden quad gets a flag too, from its unprojected corners.
  const float area = (p1.x - p0.x) * (p3.y - p0.y) - (p1.y - p0.y) * (p3.x - p0.x);
  m_frontFacing = area > 0.0f ? 1 : 0;
  return m_frontFacing;
}

void ClMeshSurface::DrawTextured(ClCompositor& compositor, ClCompositorBitmap* front, ClCompositorBitmap* back,
                                 const ClTexRect& frontRect, const ClTexRect& backRect) {
  // The facing picks bitmap and rectangle together; if that side has no bitmap, the other side's
  // is not used instead.
  ClCompositorBitmap* bitmap = m_frontFacing ? front : back;
  const ClTexRect& rect = m_frontFacing ? frontRect : backRect;
  if (!bitmap || !m_visible) return;
  // The rectangle runs row by row, the quad around its edge.
  m_quad[0].u = rect.u0;
  m_quad[0].v = rect.v0;
  m_quad[1].u = rect.u1;
  m_quad[1].v = rect.v1;
  m_quad[2].u = rect.u3;
  m_quad[2].v = rect.v3;
  m_quad[3].u = rect.u2;
  m_quad[3].v = rect.v2;
  compositor.MapPolygon(m_quad, kCorners, bitmap);
}

void ClMeshSurface::MakeShadingTable(float intensity, uint32_t (&table)[kShadingSteps]) {
  // Outside 0..1 the factors would leave the byte and wrap.
  intensity = std::clamp(intensity, 0.0f, 1.0f);
  const float darkest = (1.0f - intensity) * kFullFactor;
  const float step = (kFullFactor - darkest) / static_cast<float>(kShadingSteps);
  for (int k = 0; k < kShadingSteps; ++k) {
    // Filled from the far end: intensity 0.5 gives darkest 127.5 and a step of about 1.99, so
    // entry 63 is 127 and entry 0 is 253. Intensity 0 makes every entry 255.
    table[kShadingSteps - 1 - k] = static_cast<uint32_t>(darkest + static_cast<float>(k) * step);
  }
}

void ClMeshSurface::DrawShading(ClCompositor& compositor, int direction, float start, float intensity) {
  if (!m_visible || direction < 0 || direction > 3) return;
  // Fails only for NaN, which clamp would let through into the corners.
  if (!(start == start)) return;
  start = std::clamp(start, 0.0f, 1.0f);
  uint32_t table[kShadingSteps];
  MakeShadingTable(intensity, table);
  const ClMeshVertex &p0 = m_quad[0], &p1 = m_quad[1], &p2 = m_quad[2], &p3 = m_quad[3];
  ClMeshVertex quad[kCorners];
  // A runs P0 to P1, B P3 to P2, C P0 to P3, D P1 to P2.
  switch (direction) {
    // Each case puts the ramp's start line at u = 0 and the named edge at u = 1. With start 0.25,
    // direction 0 runs from a quarter of the way along P0-P1 to the edge P1-P2, and direction 1
    // from three quarters of the way back to P0-P3.
    case 0:
      quad[0] = Lerp(p0, p1, start);
      quad[1] = p1;
      quad[2] = p2;
      quad[3] = Lerp(p3, p2, start);
      break;
    case 1:
      quad[0] = Lerp(p0, p1, 1.0f - start);
      quad[1] = p0;
      quad[2] = p3;
      quad[3] = Lerp(p3, p2, 1.0f - start);
      break;
    case 2:
      quad[0] = Lerp(p0, p3, 1.0f - start);
      quad[1] = Lerp(p1, p2, 1.0f - start);
      quad[2] = p1;
      quad[3] = p0;
      break;
    default:
      quad[0] = Lerp(p0, p3, start);
      quad[1] = Lerp(p1, p2, start);
      quad[2] = p2;
      quad[3] = p3;
      break;
  }
  const bool across = direction < 2;
  const float u[kCorners] = {0.0f, across ? 1.0f : 0.0f, 1.0f, across ? 0.0f : 1.0f};
  for (int i = 0; i < kCorners; ++i) {
    quad[i].u = u[i];
    quad[i].v = 0.0f;
  }
  compositor.MapQuad(quad, table, kShadingSteps, 1);
}

void ClMeshSurface::DrawOutline(ClCompositor& compositor) {
  if (!m_visible) return;
  // Three edges are enough: if each is within 0.001, the fourth spans at most 0.003.
  const bool flat = std::abs(m_quad[1].y - m_quad[0].y) <= kFlatEdge &&
                    std::abs(m_quad[2].y - m_quad[1].y) <= kFlatEdge &&
                    std::abs(m_quad[3].y - m_quad[2].y) <= kFlatEdge;
  if (flat) return;
  compositor.DrawEdges(m_quad, kCorners, 1, 0);
}

void ClMeshSurface::DrawEdge(ClCompositor& compositor, int from, int to) {
  if (!m_visible || std::abs(m_quad[to].y - m_quad[from].y) <= kFlatEdge) return;
  const ClMeshVertex line[2] = {m_quad[from], m_quad[to]};
  compositor.DrawEdges(line, 2, 0, 0);
}

// Edges are named by corner number, not by place on the screen, so a turned quad's left edge may
// appear elsewhere.
void ClMeshSurface::DrawLeftEdge(ClCompositor& compositor) { DrawEdge(compositor, 0, 3); }
void ClMeshSurface::DrawRightEdge(ClCompositor& compositor) { DrawEdge(compositor, 1, 2); }
void ClMeshSurface::DrawTopEdge(ClCompositor& compositor) { DrawEdge(compositor, 0, 1); }
void ClMeshSurface::DrawBottomEdge(ClCompositor& compositor) { DrawEdge(compositor, 2, 3); }
