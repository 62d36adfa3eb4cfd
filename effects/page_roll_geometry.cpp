/*
 * Bends a flat sheet round a cylinder and draws it through the compositor as flat pieces, curled
 * over by half a turn or rolled up over several. The constructor reduces direction, radius and
 * amount to a fold line and a few shares, where a share measures the sheet along the bending
 * direction from 0 at the corner that lifts first. Draw cuts the sheet into bands of share with
 * Clip, and Fill sends each band through MapPoint and the compositor's projection. FirstBackStrip
 * decides from projected distances where the back comes into view, and the highlight starts at
 * that same boundary. The compositor needs its camera and target set before Draw, since even the
 * choice of face depends on the projection.
 */
#include "effects/page_roll_geometry.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kHalfPi = kPi / 2;
constexpr float kTwoPi = 2 * kPi;
constexpr float kRadiusScale = 0.20833333f;
constexpr float kRadiusBias = 0.2f;
constexpr float kRollRadiusShare = 0.7f;
// Just under a quarter turn, so the cosine of the angle stays above zero.
constexpr float kMaxAngle = 1.5676547f;
constexpr float kCurlWrap = kPi;
constexpr float kRollWrap = 25.132742f;  // four turns
constexpr float kCurlMinRadius = 0.01f;
// Over the four turns of kRollWrap this adds up to 0.4, so the roll's inner radius ends at 60
// percent of the outer one.
constexpr float kRollShrinkPerRadian = 0.015915494f;
constexpr float kFoldMargin = 0.01f;
constexpr float kSmallestShare = 0.00001f;
constexpr float kStripArea = 336000.0f;  // square pixels under which fewer strips are used
constexpr float kStripBase = 0.4f;
constexpr float kStripAmountShare = 0.15f;
constexpr int kMinStrips = 4;
constexpr float kHighlightFadeStart = 0.7f;
constexpr float kHighlightEnd = 0.92f;
constexpr float kHighlightFadeSlope = 4.545454f;
constexpr float kSteepAngle = 0.9424778f;
constexpr float kAngleToShare = 1.5915495f;
constexpr float kSteepWidthLoss = 0.035f;
constexpr float kHighlightRadiusScale = 8.0f;
constexpr float kHighlightRadiusBias = 0.05f;
constexpr float kHighlightMaxRadius = 1.5f;
constexpr float kHighlightWidthShare = 0.04f;
constexpr float kRolledStraightAngle = 1.4137167f;
constexpr float kRolledSteepAngle = 1.1938052f;
constexpr float kRolledStraightShare = 0.65f;
constexpr float kRolledSteepShare = 0.8f;
constexpr float kRolledStripSpread = 2.2f;
constexpr int kHighlightSteps = 8;
// Below this amount the turn may fall on the curled edge itself; from it on,
// the first boundary is left out of the search.
constexpr float kFirstBoundaryAmount = 0.3f;
// The nearest a vertex may come to the camera, as a share of its distance:
// a wide cylinder would otherwise lift points behind the camera.
constexpr float kNearestDepthShare = 0.05f;

constexpr int kRampLength = 32;
constexpr uint8_t kHighlightRamp[kRampLength] = {0,  2,  5,  8,  11, 14, 17, 20, 24, 28, 32, 35, 38, 40, 41, 42,
                                                 41, 40, 38, 35, 32, 28, 24, 20, 17, 14, 11, 8,  5,  2,  0,  0};
constexpr float kHighlightGain = 3.0f;

// Needed ahead of std::clamp, which would let a NaN through.
float Finite(float value, float fallback) { return std::isfinite(value) ? value : fallback; }

}  // namespace

// Small sheets get fewer strips, and fewer still as the amount grows. For 400 by 420 at amount
// 0.5, f = 0.4 - 0.075 + 0.5 = 0.825 of kMaxStrips; from 336000 square pixels on, the full number
// is used.
int ClPageRollGeometry::StripCount(float width, float geometryHeight, float amount) {
  const float area = width * geometryHeight;
  int strips = kMaxStrips;
  if (area < kStripArea) {
    const float f = kStripBase - kStripAmountShare * amount + area / kStripArea;
    if (f < 1) strips = static_cast<int>(kMaxStrips * f);
  }
  return std::max(strips, kMinStrips);
}

ClPageRollGeometry::ClPageRollGeometry(const ClPageRollParams& params)
    : m_width(params.width),
      m_scale(params.scale),
      m_roll(params.roll != 0),
      m_sheetWidth(params.sheetWidth),
      m_sheetHeight(params.sheetHeight),
      m_backWidth(params.backWidth),
      m_backHeight(params.backHeight) {
  // The negated comparison also catches NaN, here and in the size test below.
  if (!(m_scale > 0) || !std::isfinite(m_scale)) m_scale = 1;
  // The bending is computed with the scale taken out of the height; MapPoint multiplies it back
  // into y.
  m_geometryHeight = params.height / m_scale;
  if (!(m_width > 0) || !(m_geometryHeight > 0)) {
    m_drawable = false;
    m_width = m_geometryHeight = 1;
  }
  m_k = m_geometryHeight / m_width;

  // A stored radius of 5 gives 5.2 * 0.2083 = 1.083 sheet widths, or 0.758 for a roll.
  m_radius = (Finite(params.radius, 0) + kRadiusBias) * kRadiusScale;
  if (m_roll) m_radius *= kRollRadiusShare;

  // The direction reduced to the first quadrant, with mirrors.
  float d = std::remainder(Finite(params.direction, 0), kTwoPi);
  // remainder can return either end of its range, and both mean the same direction, so one branch
  // takes them.
  if (d <= -kPi) d = kPi;
  if (d >= 0 && d <= kHalfPi) {
    m_angle = d;
  } else if (d > kHalfPi) {
    m_angle = kPi - d;
    m_mirrorX = true;
  } else if (d >= -kHalfPi) {
    m_angle = -d;
    m_mirrorY = true;
  } else {
    // For example -2.0 becomes 1.14 with both mirrors, while +2.0 becomes 1.14 with the x mirror
    // alone.
    m_angle = d + kPi;
    m_mirrorX = m_mirrorY = true;
  }
  m_angle = std::clamp(m_angle, 0.0f, kMaxAngle);
  m_cos = std::cos(m_angle);
  m_sin = std::sin(m_angle);

  m_maxWrap = m_roll ? kRollWrap : kCurlWrap;
  m_minRadius = m_roll ? 1 / m_maxWrap : kCurlMinRadius;
  m_radius = std::max(m_radius, m_minRadius);
  // The sheet's extent along the bending direction, in sheet widths; h in MapPoint runs from minus
  // half to plus half of it.
  m_length = m_k * m_sin + m_cos;
  // A radius too small for the sheet is raised until the whole length fits into the four turns.
  if (m_roll && m_length / m_maxWrap > m_radius) m_radius = m_length / m_maxWrap;
  m_shrink = m_roll ? m_radius * kRollShrinkPerRadian : 0;

  const float amount = std::clamp(Finite(params.amount, 0), 0.0f, 1.0f);
  m_amount = amount;
  // At amount 0 this is m_length / 2, the far corner, so nothing is bent. At amount 1 it is
  // -m_length / 2 - m_radius, one radius past the opposite corner, so the whole sheet has left the
  // plane.
  m_fold = (m_length + m_radius) * (0.5f - amount) - m_radius / 2;
  m_strips = StripCount(m_width, m_geometryHeight, amount);

  const float halfRound = kPi * m_radius;
  // The share at which the strips begin, a little before the fold. Raising it in the next line
  // only hands more of the flat sheet to the strips, since MapPoint bends nothing in front of
  // m_fold.
  m_curled = (m_length / 2 - m_fold) / m_length + kFoldMargin;
  if (m_curled < halfRound) m_curled = (m_curled + halfRound) / 2;
  // The share where the sheet has gone half a turn round the cylinder. The strips end here; 0
  // means that no part of the sheet has got that far.
  m_flatBeyond = std::max(0.0f, (m_length / 2 - m_fold - halfRound) / m_length);

  const float q = std::min(m_flatBeyond, 1.0f);
  if (q > kHighlightEnd) {
    m_intensity = 0;
  } else if (q > kHighlightFadeStart) {
    // Fades from 1 at q = 0.7 to 0 at q = 0.92; q = 0.81 gives 0.5.
    m_intensity = (kHighlightEnd - q) * kHighlightFadeSlope;
  }
  if (m_angle > kSteepAngle) m_highlightWidth = 1 - (m_angle - kSteepAngle) * kAngleToShare * kSteepWidthLoss;

  // The far corner (u = v = 1) of the flat sheet, mirrored as the sheet is;
  // a flat point has depth 0, so projecting leaves it where it is.
  m_referenceX = m_mirrorX ? 0 : m_width;
  m_referenceY = (m_mirrorY ? 0 : m_geometryHeight) * m_scale;
}

float ClPageRollGeometry::StripShare() const {
  // Without a part beyond the half turn the strips run almost to the corner at share 0. Stopping
  // just short of it keeps the last boundary a line on the sheet.
  const float lowest = m_flatBeyond > 0 ? m_flatBeyond : kSmallestShare;
  return (m_curled - lowest) / static_cast<float>(m_strips);
}

// Moves a sheet point only along the bending direction: h is its place on that axis and e its
// distance past the fold, which becomes the angle phi on the cylinder. Depth is 0 in the flat
// sheet and negative towards the camera. After half a turn of a curl the point is back above the
// fold at depth -2 * m_radius.
ClCompositorVertex ClPageRollGeometry::MapPoint(float u, float v, bool back) const {
  const float h = (u - 0.5f) * m_cos + (v - 0.5f) * m_k * m_sin;
  const float e = h - m_fold;
  float position = h;
  float depth = 0;
  if (e > 0) {
    const float phi = e / m_radius;
    if (phi < m_maxWrap) {
      // The radius shrinks with the angle for a roll, so its turns form a spiral; for a curl
      // m_shrink is 0.
      const float rho = std::max(m_radius - phi * m_shrink, m_minRadius);
      position = m_fold + rho * std::sin(phi);
      depth = rho * (std::cos(phi) - 1);
    } else {
      const float sinM = std::sin(m_maxWrap);
      const float cosM = std::cos(m_maxWrap);
      const float rolled = m_fold + m_radius * m_maxWrap;
      // Past the last turn the sheet goes on straight along the tangent. For a curl with fold 0,
      // radius 0.1 and h 0.5, the arc uses 0.314 and the remaining 0.186 runs back to position
      // -0.186 at depth -0.2.
      position = h * cosM + (m_fold + m_radius * sinM - cosM * rolled);
      depth = m_radius * (cosM - 1) + sinM * rolled - h * sinM;
    }
  }
  const float shift = position - h;
  float x = (u + shift * m_cos) * m_width;
  float y = ((v - 0.5f) * m_k + shift * m_sin + m_k / 2) * m_width;
  if (m_mirrorX) x = m_width - x;
  if (m_mirrorY) y = m_geometryHeight - y;
  // The texture is mirrored together with the position, so the picture itself keeps its
  // orientation: with the x mirror, u = 0.25 lands at 0.75 of the width and reads the texture
  // there too.
  const float textureU = m_mirrorX ? 1 - u : u;
  const float textureV = m_mirrorY ? 1 - v : v;
  ClCompositorVertex vertex;
  vertex.u = textureU * (back ? m_backWidth : m_sheetWidth);
  vertex.v = textureV * (back ? m_backHeight : m_sheetHeight);
  vertex.w = std::max(depth * m_width, -(1 - kNearestDepthShare) * kCameraDistance);
  vertex.x = x;
  vertex.y = y * m_scale;
  return vertex;
}

// Cuts the unit square to the part whose share lies between low and high, one limit after the
// other. A limit outside 0..1 cuts nothing on its side, and an empty polygon comes back when fewer
// than three corners remain.
ClPageRollGeometry::Polygon ClPageRollGeometry::Clip(float low, float high) const {
  Polygon polygon;
  const float cornersU[4] = {0, 1, 1, 0};
  const float cornersV[4] = {0, 0, 1, 1};
  for (int i = 0; i < 4; ++i) {
    polygon.u[i] = cornersU[i];
    polygon.v[i] = cornersV[i];
  }
  polygon.count = 4;
  // Two half-planes of the share: above low, below high.
  for (int side = 0; side < 2; ++side) {
    Polygon out;
    // One pass can add two corners, hence the spare place in the bound.
    for (int i = 0; i < polygon.count && out.count < kMaxPolygon - 1; ++i) {
      const int j = (i + 1) % polygon.count;
      const float si = ShareOf(polygon.u[i], polygon.v[i]);
      const float sj = ShareOf(polygon.u[j], polygon.v[j]);
      const float fi = side == 0 ? si - low : high - si;
      const float fj = side == 0 ? sj - low : high - sj;
      // Corners exactly on a limit are kept, so neighbouring strips share their boundary.
      if (fi >= 0) {
        out.u[out.count] = polygon.u[i];
        out.v[out.count] = polygon.v[i];
        ++out.count;
      }
      if ((fi >= 0) != (fj >= 0)) {
        // The signs differ here, so the divisor is not zero. With low 0.4 and corner shares 0.6
        // and 0.1, t = 0.2 / 0.5 = 0.4, which is the point of share 0.4.
        const float t = fi / (fi - fj);
        out.u[out.count] = polygon.u[i] + t * (polygon.u[j] - polygon.u[i]);
        out.v[out.count] = polygon.v[i] + t * (polygon.v[j] - polygon.v[i]);
        ++out.count;
      }
    }
    polygon = out;
    if (polygon.count < 3) return Polygon{};
  }
  return polygon;
}

// The array must hold polygon.count vertices; they are projected in place.
int ClPageRollGeometry::Project(const ClCompositor& compositor, const Polygon& polygon, bool back,
                                ClCompositorVertex* out) const {
  if (polygon.count < 3) return 0;
  for (int i = 0; i < polygon.count; ++i) out[i] = MapPoint(polygon.u[i], polygon.v[i], back);
  compositor.Project(polygon.count, out);
  return polygon.count;
}

bool ClPageRollGeometry::BoundaryEnds(float share, float u[2], float v[2]) const {
  // The line of constant share meets the sheet's edges where the share
  // along an edge passes through it.
  const float cornersU[4] = {0, 1, 1, 0};
  const float cornersV[4] = {0, 0, 1, 1};
  float hitU[4], hitV[4];
  int hits = 0;
  for (int i = 0; i < 4; ++i) {
    const int j = (i + 1) % 4;
    const float si = ShareOf(cornersU[i], cornersV[i]);
    const float sj = ShareOf(cornersU[j], cornersV[j]);
    // An edge of constant share is skipped, which also avoids dividing by zero. A product of zero
    // passes, so a line through a corner still counts.
    if (si == sj || (si - share) * (sj - share) > 0) continue;
    const float t = (share - si) / (sj - si);
    hitU[hits] = cornersU[i] + t * (cornersU[j] - cornersU[i]);
    hitV[hits] = cornersV[i] + t * (cornersV[j] - cornersV[i]);
    ++hits;
  }
  if (hits == 0) return false;
  // A line through a corner meets two edges there: the ends are the two
  // hits farthest apart.
  int first = 0, last = 0;
  // Starting below zero lets a single hit pair with itself, so both ends are then the same point.
  float widest = -1;
  for (int i = 0; i < hits; ++i) {
    for (int j = i; j < hits; ++j) {
      const float apart = std::hypot(hitU[i] - hitU[j], hitV[i] - hitV[j]);
      if (apart > widest) {
        widest = apart;
        first = i;
        last = j;
      }
    }
  }
  // Ordered along the line, so that consecutive boundaries pair their ends.
  if (hitU[first] * m_k * m_sin - hitV[first] * m_cos > hitU[last] * m_k * m_sin - hitV[last] * m_cos) {
    std::swap(first, last);
  }
  u[0] = hitU[first];
  v[0] = hitV[first];
  u[1] = hitU[last];
  v[1] = hitV[last];
  return true;
}

bool ClPageRollGeometry::ProjectedEnds(const ClCompositor& compositor, float share, ClCompositorVertex ends[2]) const {
  float u[2], v[2];
  if (!BoundaryEnds(share, u, v)) return false;
  // Only the positions matter to the callers: the distance ignores the texture coordinates, and
  // the highlight writes its own u.
  ends[0] = MapPoint(u[0], v[0], true);
  ends[1] = MapPoint(u[1], v[1], true);
  compositor.Project(2, ends);
  return true;
}

float ClPageRollGeometry::DistanceToLine(const ClCompositorVertex ends[2]) const {
  const float dx = ends[1].x - ends[0].x;
  const float dy = ends[1].y - ends[0].y;
  const float length = std::hypot(dx, dy);
  const float toX = m_referenceX - ends[0].x;
  const float toY = m_referenceY - ends[0].y;
  // A line shrunk to a point (through a corner of the sheet): the distance to it.
  if (length < 1e-6f) return std::hypot(toX, toY);
  // The cross product over the length. For ends (0, 0) and (3, 4) and a reference at (5, 0) this
  // is 20 / 5 = 4.
  return std::fabs(dx * toY - dy * toX) / length;
}

// Returns -1 when the line misses the sheet, which callers can tell from a real distance because
// those are never negative.
float ClPageRollGeometry::DistanceToBoundary(const ClCompositor& compositor, float share) const {
  ClCompositorVertex ends[2];
  return ProjectedEnds(compositor, share, ends) ? DistanceToLine(ends) : -1;
}

// Finds where the bent sheet turns over, as seen on screen: the boundary that comes nearest to the
// far corner's flat position. Distances of 50, 30, 20 and 25 give 2, so strips 0 and 1 show the
// front and later ones the back. When no boundary comes nearer than the lifted corner itself, the
// result is m_strips and no strip shows the back.
int ClPageRollGeometry::FirstBackStrip(const ClCompositor& compositor) const {
  ClCompositorVertex farCorner = MapPoint(1, 1, false);
  compositor.Project(1, &farCorner);
  const float farDistance = std::hypot(farCorner.x - m_referenceX, farCorner.y - m_referenceY);
  int turn = m_strips;
  float nearest = farDistance;
  for (int i = m_amount < kFirstBoundaryAmount ? 0 : 1; i <= m_strips; ++i) {
    const float distance = DistanceToBoundary(compositor, BoundaryShare(i));
    if (distance < 0 || !(distance < nearest)) continue;
    nearest = distance;
    turn = i;
  }
  return turn;
}

void ClPageRollGeometry::Fill(ClCompositor& compositor, const Polygon& polygon, ClCompositorBitmap* texture, bool back,
                              bool edges) const {
  ClCompositorVertex vertices[kMaxPolygon];
  const int count = Project(compositor, polygon, back, vertices);
  if (count < 3) return;
  compositor.MapPolygon(vertices, count, texture);
  if (edges) compositor.DrawEdges(vertices, count, 1, 0);
}

// Draws from the flat sheet outwards along the bend. For a curl this goes from the farthest part
// to the nearest, so the order of the steps must stay for later parts to cover earlier ones.
void ClPageRollGeometry::Draw(ClCompositor& compositor, ClCompositorBitmap* sheet, ClCompositorBitmap* back,
                              bool edges) const {
  if (!m_drawable || !sheet || !back) return;
  constexpr float kBeyondSheet = 2.0f;
  // 1. The flat front.
  if (m_curled < 1) Fill(compositor, Clip(m_curled, kBeyondSheet), sheet, false, edges);

  // 2, 3. The bent strips: those before the turn with the sheet's face, the
  // rest with the back.
  const int firstBack = FirstBackStrip(compositor);
  for (int i = 0; i < m_strips; ++i) {
    const bool turned = i >= firstBack;
    // Shares fall as i grows, so the next boundary is the lower limit.
    Fill(compositor, Clip(BoundaryShare(i + 1), BoundaryShare(i)), turned ? back : sheet, turned, edges);
  }

  // 4. The highlight on the turned strips, from the turn on.
  if (m_intensity > 0 && firstBack < m_strips) DrawHighlight(compositor, BoundaryShare(firstBack));

  // 5. What lies beyond the wrap.
  if (m_flatBeyond <= 0) return;
  // Beyond a curl's half turn the sheet lies in one plane, so a single polygon is enough; a roll
  // keeps bending there and needs more strips.
  if (!m_roll) {
    Fill(compositor, Clip(-kBeyondSheet, m_flatBeyond), back, true, edges);
    return;
  }
  DrawRolled(compositor, back, edges);
}

void ClPageRollGeometry::DrawRolled(ClCompositor& compositor, ClCompositorBitmap* back, bool edges) const {
  constexpr float kBeyondSheet = 2.0f;
  const float spread = m_angle > kRolledStraightAngle ? kRolledStraightShare
                       : m_angle > kRolledSteepAngle  ? kRolledSteepShare
                                                      : 1.0f;
  // Steep angles have a smaller spread, which widens the gap and gives fewer strips. With m_curled
  // 0.88, spread 1 and 10 strips the gap is 0.04, so an m_flatBeyond of 0.5 asks for 12 strips,
  // subject to the limits below.
  const float gap = m_curled / (spread * kRolledStripSpread * static_cast<float>(m_strips));
  int rolled = gap > 0 ? static_cast<int>((m_flatBeyond - kSmallestShare) / gap) : 1;
  rolled = std::clamp(rolled, 1, std::min(m_strips + 3, kMaxRolledStrips));
  const float rolledStep = m_flatBeyond / static_cast<float>(rolled);
  // Strips are kept from the first while each next boundary lies farther
  // from the reference point than the one before.
  float before = DistanceToBoundary(compositor, m_flatBeyond);
  for (int j = 0; j < rolled; ++j) {
    const float high = m_flatBeyond - static_cast<float>(j) * rolledStep;
    const float low = high - rolledStep;
    // Rounding may take the last low below 0, where there is no boundary; the -1 returned for it
    // would end the drawing one strip early.
    const float next = DistanceToBoundary(compositor, std::max(low, 0.0f));
    if (!(next > before)) return;
    before = next;
    // The last strip reaches past the sheet so that rounding leaves no sliver at the corner.
    Fill(compositor, Clip(j + 1 == rolled ? -kBeyondSheet : low, high), back, true, edges);
  }
}

void ClPageRollGeometry::DrawHighlight(ClCompositor& compositor, float dividerShare) const {
  // The band's width in pixels. At a width factor of 1, a shorter side of 576 and a radius of
  // 1.08, the radius term is capped at 1.5, giving 576 * 1.5 * 0.04 = 34.6.
  const float band = (m_highlightWidth + (1 - (m_angle - kSteepAngle) * kAngleToShare) * (1 - m_highlightWidth)) *
                     std::min(m_width, m_geometryHeight) *
                     std::min(kHighlightMaxRadius, kHighlightRadiusScale * m_radius + kHighlightRadiusBias) *
                     kHighlightWidthShare;
  if (!(band > 0)) return;
  uint32_t ramp[kRampLength];
  for (int i = 0; i < kRampLength; ++i) {
    // At full intensity the highest entry becomes 3 * 42 = 126.
    ramp[i] = static_cast<uint32_t>(m_intensity * kHighlightGain * kHighlightRamp[i]);
  }
  // The band follows boundaries finer than the strips, across the turned
  // strips; its table position is the distance from the reference point
  // beyond the dividing boundary's, over the band's width.
  const float subStep = StripShare() / kHighlightSteps;
  ClCompositorVertex previous[2];
  float start = 0, previousPosition = 0;
  for (int i = 0; i <= kMaxStrips * kHighlightSteps; ++i) {
    const float share = dividerShare - static_cast<float>(i) * subStep;
    if (share < 0) break;
    ClCompositorVertex ends[2];
    if (!ProjectedEnds(compositor, share, ends)) break;
    const float distance = DistanceToLine(ends);
    if (i == 0) start = distance;
    const float position = std::clamp((distance - start) / band, 0.0f, 1.0f);
    if (i > 0) {
      // The corners go round the outline, which works because BoundaryEnds orders both pairs of
      // ends the same way.
      ClCompositorVertex quad[4] = {previous[0], previous[1], ends[1], ends[0]};
      quad[0].u = quad[1].u = previousPosition;
      quad[2].u = quad[3].u = position;
      compositor.MapQuad(quad, ramp, kRampLength, 0);
      // The end of the table is reached, so the band is complete.
      if (position >= 1) break;
    }
    previous[0] = ends[0];
    previous[1] = ends[1];
    previousPosition = position;
  }
}
