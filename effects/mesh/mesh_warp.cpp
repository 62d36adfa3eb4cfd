/*
 * Bends a rectangle into a mesh of strips and paints it back to front. Build cuts the rectangle
 * across a sweep direction, sends each cut through Deform, then turns, moves and projects the
 * strips. BuildSegments gathers neighbouring strips that face the same way, and RankSegments
 * orders these segments by the depths along the middle of the sheet. Draw follows the ranks, so it
 * needs a Build first. In m_facing a marker stands at each end, so strip j is at j + 1 there but
 * at j in m_depth and m_strips.
 */
#include "effects/mesh/mesh_warp.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "imaging/compositor/compositor.h"

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kTwoPi = 2.0 * kPi;
constexpr double kHalfPi = 0.5 * kPi;
constexpr double kTwoOverPi = 0.63661975;
// Sweep angles closer to an axis than this are moved off it, so that no
// corner fraction is exactly 0 or 1.
constexpr double kAxisGap = 0.00005;
constexpr double kBelowPi = 3.1415427, kAbovePi = 3.1416426;
constexpr double kBelowHalfPi = 1.5707463, kAboveHalfPi = 1.5708463;
constexpr double kBelowThreeHalfPi = 4.712339, kAboveThreeHalfPi = 4.712439;
constexpr double kBelowTwoPi = kTwoPi - kAxisGap;
// Band limits and the gap kept from its ends.
constexpr double kBandEndMax = 0.999999, kBandEndMin = 0.01;
constexpr double kBandStartMax = 0.99, kBandStartMin = 0.000001;
constexpr double kBandGap = 0.000001;
constexpr double kLastPosition = 0.999999;
// A strip point is kept off the middle sweep line.
constexpr double kMiddleLow = 0.4999, kMiddleHigh = 0.50001, kMiddleMoved = 0.501;
// The centred anchor: just past the middle line.
constexpr double kCentreSweep = 0.5001, kCentreParameter = 0.0001;
constexpr float kDepthStep = 0.000001f;
// Facing flags are 0 or 1, so 2 differs from both and the sheet's two ends count as a change of
// side.
constexpr int kMarkerFacing = 2;

// Indices into m_corners: the sweep starts at j and ends at the opposite corner i, passing h on
// row A's side and g on row B's.
struct Corners {
  int j, i, h, g;
};
constexpr Corners kQuadrantCorners[4] = {{2, 0, 3, 1}, {1, 3, 2, 0}, {0, 2, 1, 3}, {3, 1, 0, 2}};

// Moves the sweep angle into 0 .. 2 pi and off the axes.
double NormaliseSweep(double w) {
  if (!std::isfinite(w)) w = 0.0;
  w = std::fmod(w, kTwoPi);
  if (w < 0.0) w += kTwoPi;
  if (w >= kTwoPi) w = 0.0;  // a full turn is the start of quadrant 0
  if (w < kAxisGap) return kAxisGap;
  // Just below a full turn is as close to the axis as just above zero.
  if (w > kBelowTwoPi) return kBelowTwoPi;
  if (std::abs(w - kPi) < kAxisGap) return w < kPi ? kBelowPi : kAbovePi;
  if (std::abs(w - kHalfPi) < kAxisGap) return w < kHalfPi ? kBelowHalfPi : kAboveHalfPi;
  const double threeHalfPi = 3.0 * kHalfPi;
  if (std::abs(w - threeHalfPi) < kAxisGap) return w < threeHalfPi ? kBelowThreeHalfPi : kAboveThreeHalfPi;
  return w;
}

float Depth(const ClMeshVertex& p, float halfWidth, float halfHeight, float distance) {
  const float dx = p.x - halfWidth, dy = p.y - halfHeight, dz = distance + p.w;
  return dx * dx + dy * dy + dz * dz;
}

}  // namespace

// Finds where the sweep line at fraction x crosses the outline: a runs j, h, i and b runs j, g, i.
// For 200 x 100 with w = pi/4 the corner fractions are 2/3 and 1/3, so x = 0.5 gives a = (-50, 50)
// and b = (50, -50).
void ClMeshWarp::EdgePoints(double x, Point2& a, Point2& b) const {
  const Point2 &j = m_corners[m_cornerJ], &i = m_corners[m_cornerI];
  if (x <= 0.0) {
    a = b = j;
    return;
  }
  if (x >= 1.0) {
    a = b = i;
    return;
  }
  auto lerp = [](const Point2& p, const Point2& q, double f) {
    return Point2{p.x + (q.x - p.x) * f, p.y + (q.y - p.y) * f};
  };
  const Point2 &h = m_corners[m_cornerH], &g = m_corners[m_cornerG];
  // Neither division can meet zero: the first is taken only when m_cornerA exceeds a positive x,
  // the second only when it is at most x, which is below 1.
  a = x < m_cornerA ? lerp(j, h, x / m_cornerA) : lerp(h, i, (x - m_cornerA) / (1.0 - m_cornerA));
  b = x < m_cornerB ? lerp(j, g, x / m_cornerB) : lerp(g, i, (x - m_cornerB) / (1.0 - m_cornerB));
}

void ClMeshWarp::MakeSweepPositions() {
  double start = std::isfinite(m_bandStart) ? m_bandStart : 0.0;
  double end = std::isfinite(m_bandEnd) ? m_bandEnd : 1.0;
  end = std::clamp(end, kBandEndMin, kBandEndMax);
  start = std::clamp(start, kBandStartMin, kBandStartMax);
  if (end < start) end = start;
  struct Position {
    double x;
    int corner;  // 0 for a corner, which goes first on a tie
  };
  Position positions[kMaxPoints];
  int count = 0;
  positions[count++] = {0.0, 1};
  const int inner = m_pointCount - kMinPoints;
  // The last inner point stays one step short of the end. A band of 0 to 1 with four inner points
  // has step 0.249999 and gives 0.000002, 0.250001, 0.501 (moved from 0.5) and 0.749999.
  const double step = inner > 0 ? (end - start - 2.0 * kBandGap) / inner : 0.0;
  for (int k = 0; k < inner; ++k) {
    double x = start + kBandGap + step * k;
    if (x > kMiddleLow && x < kMiddleHigh) x = kMiddleMoved;
    positions[count++] = {x, 1};
  }
  positions[count++] = {kLastPosition, 1};
  // A cut has to pass through each of the two side corners; otherwise a strip's straight side
  // would slice the corner off. With these and the two end positions the count comes to
  // m_pointCount only while kMinPoints is 4.
  positions[count++] = {m_cornerA, 0};
  positions[count++] = {m_cornerB, 0};
  std::stable_sort(positions, positions + count, [](const Position& p, const Position& q) {
    return p.x < q.x || (p.x == q.x && p.corner < q.corner);
  });
  for (int k = 0; k < count; ++k) m_sweep[k] = positions[k].x;
}

void ClMeshWarp::Build(ClCompositor& compositor, float x, float y, float z, float width, float height, float angleX,
                       float angleY, float angleZ, float direction, float amount, bool centred) {
  m_amount = amount;
  // Cleared before the early returns, so a degenerate size leaves Draw with nothing instead of the
  // segments of an earlier Build.
  m_segmentCount = 0;
  // The kinds' formulas may ask for any count: 0 means the default, the
  // rest is held to what the rows hold and made even.
  int n = m_pointCount == 0 ? kDefaultPoints : std::clamp(m_pointCount, kMinPoints, kMaxPoints);
  // Rounding up comes after the clamp, so kMaxPoints has to be even or the rows would overflow.
  n += n & 1;
  m_pointCount = n;

  // Direction 0 becomes 3 pi/2, nudged into quadrant 3, where the sweep runs from left to right;
  // pi/2 lands in quadrant 0 and runs upwards.
  const double w = NormaliseSweep(static_cast<double>(direction) - kHalfPi);
  const double sweepExtent = std::abs(width * std::sin(w)) + std::abs(height * std::cos(w));
  if (!(width > 0.0f && height > 0.0f) || !std::isfinite(sweepExtent) || !(sweepExtent > 0.0)) {
    m_pointCount = 0;
    return;
  }
  const double hw = 0.5 * width, hh = 0.5 * height;
  m_corners[0] = {-hw, -hh};
  m_corners[1] = {hw, -hh};
  m_corners[2] = {hw, hh};
  m_corners[3] = {-hw, hh};
  const int quadrant = std::min(static_cast<int>(w * kTwoOverPi), 3);
  const Corners& c = kQuadrantCorners[quadrant];
  m_cornerJ = c.j;
  m_cornerI = c.i;
  m_cornerH = c.h;
  m_cornerG = c.g;
  // Works out the fractions of the sweep at which the two side corners are met; in each quadrant
  // they add up to 1.
  switch (quadrant) {
    case 0:
      m_cornerA = width * std::cos(kHalfPi - w) / sweepExtent;
      m_cornerB = height * std::sin(kHalfPi - w) / sweepExtent;
      break;
    case 1:
      m_cornerA = height * std::sin(w - kHalfPi) / sweepExtent;
      m_cornerB = width * std::cos(w - kHalfPi) / sweepExtent;
      break;
    case 2:
      m_cornerA = width * std::cos(3.0 * kHalfPi - w) / sweepExtent;
      m_cornerB = height * std::sin(3.0 * kHalfPi - w) / sweepExtent;
      break;
    default:
      m_cornerA = height * std::sin(w - 3.0 * kHalfPi) / sweepExtent;
      m_cornerB = width * std::cos(w - 3.0 * kHalfPi) / sweepExtent;
      break;
  }
  MakeSweepPositions();

  // The middle sweep line through PH and PG, and D: the sweep direction with
  // the length of the sweep extent.
  Point2 ph, pg;
  EdgePoints(0.5, ph, pg);
  const double lineX = pg.x - ph.x, lineY = pg.y - ph.y;
  const double lineLength = std::hypot(lineX, lineY);
  if (!(lineLength > 0.0)) {
    m_pointCount = 0;
    return;
  }
  const double ux = lineX / lineLength, uy = lineY / lineLength;
  const double dx = uy * sweepExtent, dy = -ux * sweepExtent;
  const Point2 middle{0.5 * (ph.x + pg.x), 0.5 * (ph.y + pg.y)};

  // A point at sweep parameter s: its foot on the middle line, moved along
  // the sweep and into depth by the deformation. Working from the parameter
  // rather than the point's distance keeps the middle line itself finite.
  auto deform = [&](const Point2& p, double s, ClMeshVertex& out) {
    const double along = (p.x - ph.x) * ux + (p.y - ph.y) * uy;
    // Both results are fractions of the sweep extent. A Deform that returned along = s and height
    // = 0 would give the flat rectangle back.
    const Deformation d = Deform(s);
    out.x = static_cast<float>(ph.x + along * ux + d.along * dx);
    out.y = static_cast<float>(ph.y + along * uy + d.along * dy);
    out.w = static_cast<float>(d.height * sweepExtent);
  };
  for (int i = 0; i < n; ++i) {
    Point2 a, b;
    EdgePoints(m_sweep[i], a, b);
    const double s = m_sweep[i] - 0.5;
    const Point2 mid{middle.x + s * dx, middle.y + s * dy};
    // Taken from the undeformed point, so the picture stays fixed to the sheet while it bends.
    m_texS[0][i] = static_cast<float>(a.x / width + 0.5);
    m_texT[0][i] = static_cast<float>(a.y / height + 0.5);
    m_texS[1][i] = static_cast<float>(b.x / width + 0.5);
    m_texT[1][i] = static_cast<float>(b.y / height + 0.5);
    deform(a, s, m_rowA[i]);
    deform(b, s, m_rowB[i]);
    deform(mid, s, m_middle[i]);
  }
  TurnPoints(m_rowA, n, m_pixelAspect, angleX, angleY, angleZ);
  TurnPoints(m_rowB, n, m_pixelAspect, angleX, angleY, angleZ);
  TurnPoints(m_middle, n, m_pixelAspect, angleX, angleY, angleZ);

  // A zero anchor puts the flat sheet's centre at (x, y, z). When centred, the deformed and turned
  // middle of the sheet goes there instead, wherever the bend has shifted it.
  ClMeshVertex anchor{};
  if (centred) {
    Point2 a, b;
    EdgePoints(kCentreSweep, a, b);
    ClMeshVertex ends[2]{};
    deform(a, kCentreParameter, ends[0]);
    deform(b, kCentreParameter, ends[1]);
    TurnPoints(ends, 2, m_pixelAspect, angleX, angleY, angleZ);
    anchor.x = 0.5f * (ends[0].x + ends[1].x);
    anchor.y = 0.5f * (ends[0].y + ends[1].y);
    anchor.w = 0.5f * (ends[0].w + ends[1].w);
  }
  const float moveX = x - anchor.x, moveY = y - anchor.y, moveZ = z - anchor.w;
  for (ClMeshVertex* row : {m_rowA, m_rowB, m_middle}) {
    for (int i = 0; i < n; ++i) {
      row[i].x += moveX;
      row[i].y += moveY;
      row[i].w += moveZ;
    }
  }

  const float halfWidth = 0.5f * static_cast<float>(compositor.GetTarget().width);
  const float halfHeight = 0.5f * static_cast<float>(compositor.GetTarget().height);
  const float distance = compositor.GetCameraDistance();
  const int strips = n - 1;
  float middleDepth = Depth(m_middle[0], halfWidth, halfHeight, distance);
  m_facing[0] = kMarkerFacing;
  for (int j = 0; j < strips; ++j) {
    // In this order a flat, unturned strip is front-facing; the texture rectangles in Draw rely on
    // the same order.
    const ClMeshVertex quad[4] = {m_rowA[j + 1], m_rowB[j + 1], m_rowB[j], m_rowA[j]};
    m_strips[j].SetPixelAspect(m_pixelAspect);
    m_facing[j + 1] = m_strips[j].SetFromQuad(compositor, quad);
    const float nextDepth = Depth(m_middle[j + 1], halfWidth, halfHeight, distance);
    m_depth[j] = middleDepth + nextDepth;
    middleDepth = nextDepth;
  }
  m_facing[strips + 1] = kMarkerFacing;
  BuildSegments();
  RankSegments();
}

void ClMeshWarp::BuildSegments() {
  const int strips = m_pointCount - 1;
  int count = 0;
  for (int j = 0; j < strips; ++j) {
    // A change of facing opens a new segment: facings 1 1 0 0 0 1 give strips 0-1, 2-4 and 5.
    if (j == 0 || m_facing[j + 1] != m_facing[j]) {
      m_segments[count] = Segment{j, 0, count, m_depth[j], m_depth[j]};
      ++count;
    }
    Segment& s = m_segments[count - 1];
    ++s.count;
    s.greatestDepth = std::max(s.greatestDepth, m_depth[j]);
    s.smallestDepth = std::min(s.smallestDepth, m_depth[j]);
  }
  // Two single-strip segments at the end are one.
  if (count > 2 && m_segments[count - 1].count == 1 && m_segments[count - 2].count == 1) {
    Segment& s = m_segments[count - 2];
    const Segment& last = m_segments[count - 1];
    s.count = 2;
    s.greatestDepth = std::max(s.greatestDepth, last.greatestDepth);
    s.smallestDepth = std::min(s.smallestDepth, last.smallestDepth);
    // Gives the first of the two strips the facing of its neighbours on both sides, so Draw
    // smooths no cut at its borders. The strip's own flag, which picks the picture, is untouched.
    m_facing[s.first + 1] = m_facing[s.first];
    --count;
  }
  m_segmentCount = count;
}

// A step of 1 means the next segment is nearer at the shared cut, so drawing in order lets it
// cover the one before. The first two steps, f0 and f1, choose the pattern for the whole sheet.
void ClMeshWarp::RankSegments() {
  const int count = m_segmentCount;
  if (count <= 0) return;
  // Step flags between segments: does the depth fall across the boundary?
  int step[kMaxStrips]{};
  for (int k = 0; k + 1 < count; ++k) {
    const Segment& s = m_segments[k];
    const int e = s.first + s.count - 1;
    const float diff = m_depth[e] - m_depth[e + 1];
    step[k] = diff > kDepthStep ? 1 : diff < -kDepthStep ? 0 : (k > 0 ? step[k - 1] : 0);
  }
  int f0 = step[0], f1 = count > 2 ? step[1] : 0;
  // From four segments on, unless m_orderFixed is set, equal flags are driven apart here, so the
  // plain forward and reverse orders below are left to fewer segments or a fixed order.
  if (count > 3 && m_orderFixed == 0 && f0 == f1) {
    const int last = count - (count & 1) - 1;
    bool found = false;
    for (int k = 2; k < last; ++k) {
      if (step[k] == f0) continue;
      if (k & 1) {
        f1 ^= 1;
      } else {
        f0 ^= 1;
      }
      found = true;
      break;
    }
    if (!found) {
      int best = 0;
      float bestDiff = m_depth[0] - m_depth[1];
      for (int m = 1; m < last; ++m) {
        const float diff = m_depth[m] - m_depth[m + 1];
        if (f0 == 1 ? diff > bestDiff : diff < bestDiff) {
          best = m;
          bestDiff = diff;
        }
      }
      if (best & 1) {
        f0 ^= 1;
      } else {
        f1 ^= 1;
      }
    }
  }

  int order[kMaxStrips];
  int placed = 0;
  auto inOrder = [&] {
    for (int k = 0; k < count; ++k) order[placed++] = k;
  };
  auto reversed = [&] {
    for (int k = count - 1; k >= 0; --k) order[placed++] = k;
  };
  if (count == 1 || (count == 2 && f0 == 1) || (count >= 3 && f0 == 1 && f1 == 1)) {
    inOrder();
  } else if (count == 2 || (count >= 3 && f0 == 0 && f1 == 0)) {
    reversed();
  } else if (count == 3 && f0 == 1) {
    // The middle segment is nearest at its cuts and goes last; of the outer two, the one reaching
    // farther is drawn first.
    const bool lastFirst = m_segments[2].greatestDepth >= m_segments[0].greatestDepth;
    order[placed++] = lastFirst ? 2 : 0;
    order[placed++] = lastFirst ? 0 : 2;
    order[placed++] = 1;
  } else if (count == 3) {
    // The middle segment is farthest at its cuts and goes first; the outer one that comes nearest
    // is drawn last.
    const bool firstFirst = m_segments[0].smallestDepth >= m_segments[2].smallestDepth;
    order[placed++] = 1;
    order[placed++] = firstFirst ? 0 : 2;
    order[placed++] = firstFirst ? 2 : 0;
  } else {
    // Four or more alternating folds: one parity forwards, the other back.
    const int forward = f0 == 1 ? 0 : 1;
    for (int k = forward; k < count; k += 2) order[placed++] = k;
    for (int k = count - 1; k >= 0; --k) {
      if ((k & 1) != forward) order[placed++] = k;
    }
  }
  for (int rank = 0; rank < placed; ++rank) m_segments[order[rank]].rank = rank;
}

int ClMeshWarp::GetSegmentOfRank(int rank) const {
  for (int k = 0; k < m_segmentCount; ++k) {
    if (m_segments[k].rank == rank) return k;
  }
  return -1;
}

void ClMeshWarp::Draw(ClCompositor& compositor, ClCompositorBitmap* front, ClCompositorBitmap* back,
                      const ClTexRect& frontRect, const ClTexRect& backRect, bool edges) {
  auto stripRect = [this](const ClTexRect& r, int j) {
    const float du = r.u1 - r.u0, dv = r.v2 - r.v0;
    auto u = [&](int row, int i) { return r.u0 + du * m_texS[row][i]; };
    auto v = [&](int row, int i) { return r.v0 + dv * m_texT[row][i]; };
    // Corners 0 to 3 of the strip are A(j+1), B(j+1), B(j), A(j).
    return ClTexRect{u(0, j + 1), v(0, j + 1), u(1, j + 1), v(1, j + 1), u(0, j), v(0, j), u(1, j), v(1, j)};
  };
  for (int rank = 0; rank < m_segmentCount; ++rank) {
    const int k = GetSegmentOfRank(rank);
    if (k < 0) continue;
    const Segment& s = m_segments[k];
    for (int j = s.first; j < s.first + s.count; ++j) {
      m_strips[j].DrawTextured(compositor, front, back, stripRect(frontRect, j), stripRect(backRect, j));
    }
    if (!edges) continue;
    // Edges wait until the whole segment is textured, so a neighbouring strip's picture does not
    // cover them.
    for (int j = s.first; j < s.first + s.count; ++j) {
      ClMeshSurface& strip = m_strips[j];
      strip.DrawLeftEdge(compositor);
      strip.DrawRightEdge(compositor);
      // The cut towards strip j - 1 is smoothed only where the side changes or, thanks to the
      // marker, at the sheet's end; the next line does the same towards strip j + 1.
      if (m_facing[j + 1] != m_facing[j]) strip.DrawBottomEdge(compositor);
      if (m_facing[j + 1] != m_facing[j + 2]) strip.DrawTopEdge(compositor);
    }
  }
}
