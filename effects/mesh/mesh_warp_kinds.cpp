/*
 * Turns the parameters of four bending effects into sweep profiles for the mesh builder. A Setup
 * stores what its Deform will read, picks a point count (flag and page peel also a band where
 * points are packed) and calls Build as its last step, because Build works from that stored state
 * through the virtual Deform. Deform takes a sweep position measured from the middle, -0.5 to 0.5,
 * and answers in sweep lengths, with negative depth nearer the viewer. Bands use a 0 to 1 scale
 * instead, hence the + 0.5 where they are set.
 */
#include "effects/mesh/mesh_warp_kinds.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kTwoPi = 2.0 * kPi;
constexpr double kHalfPi = 0.5 * kPi;

// Flag: the wave train's length and the strips it is given.
constexpr double kWaveLengthSpan = 0.88, kWaveLengthMin = 0.22;
constexpr int kFlagPoints = 60;
constexpr double kThinBelow = 0.7, kThinFactor = 0.5, kThinBase = 0.6;
constexpr double kWaveMargin = 0.05;
constexpr double kWholeSurface = 0.9, kNoWave = 0.1;
constexpr double kWaveStripShare = 0.85;
constexpr int kMinWavePoints = 10;
constexpr double kWaveHeight = 0.1;

constexpr double kCurtainGather = 0.985;
constexpr int kCurtainExtraPoints = 4;

// Cylinder radius: 1 / ((sqrt(degree) x 1.999 + 0.001) pi).
constexpr double kRollSpan = 1.999, kRollMin = 0.001;
constexpr double kFewPointsBelow = 0.2;
constexpr int kBasePoints = 10;
constexpr double kCylinderPointsPerDegree = 150.0;
constexpr int kCylinderPoints = 40;

// Page peel: the roll's radius, the roll angle and the spiral.
constexpr double kPeelRadiusSpan = 0.22, kPeelRadiusMin = 0.02;
constexpr double kRollRadiusFactor = 0.35, kRollRadiusMin = 0.025;
constexpr double kTenHalfTurns = 31.415926;
constexpr double kSpiralBase = 20.0, kSpiralSpan = 14.0, kSpiralRadiusFactor = 8.0;
constexpr double kPeelPointsPerDegree = 100.0;
constexpr int kPeelPoints = 30;
// A radius at or below zero would divide by zero: the roll stays this tight.
constexpr double kTightestRoll = 0.001;

double Fraction(double v) { return v - std::floor(v); }

// Casting NaN or a double outside int's range is undefined behaviour, so NaN becomes 0 and other
// values are clamped before the cast drops the fraction.
int TruncCount(double v) {
  if (!(v == v)) return 0;
  return static_cast<int>(std::clamp(v, -1.0e6, 1.0e6));
}

}  // namespace

void ClMeshWarpFlag::Setup(ClCompositor& compositor, const ClWarpPlacement& place, const Params& params) {
  m_params = params;
  // t is the length of the wave train in sweep lengths. At degree 0 its front stands on the
  // starting edge (-0.5), at degree 1 its back has reached the far edge (0.5). With frequency 1
  // and one wave t is 0.22, so degree 0.5 puts the front at 0.11 and the back at -0.11.
  const double t = ((1.0 - params.frequency) * kWaveLengthSpan + kWaveLengthMin) * params.numWaves;
  m_front = (1.0 + t) * params.degree - 0.5;
  m_back = m_front - t;
  int count = kFlagPoints;
  // Low or slow waves need fewer points, and the two cuts multiply: amplitude 0.4 turns 60 into
  // 48, and frequency 0.4 then turns 48 into 38.
  if (params.amplitude < kThinBelow) count = TruncCount((params.amplitude * kThinFactor + kThinBase) * count);
  if (params.frequency < kThinBelow) count = TruncCount((params.frequency * kThinFactor + kThinBase) * count);
  // lo is the front end and hi the back end of the visible train, each widened by the margin. A
  // train from -0.11 to 0.11 gives a range of 0.32, 26 points and the band 0.34 to 0.66.
  const double lo = std::clamp(m_front + kWaveMargin, -0.5, 0.5);
  const double hi = std::clamp(m_back - kWaveMargin, -0.5, 0.5);
  double range = lo - hi;
  if (range > kWholeSurface) {
    SetPointCount(count);
  } else {
    if (range < 0.0) range = kNoWave;
    SetPointCount(TruncCount(range * count * kWaveStripShare + kMinWavePoints));
    SetBand(hi + 0.5, lo + 0.5);
  }
  Build(compositor, place.x, place.y, place.z, place.width, place.height, place.angleX, place.angleY, place.angleZ,
        params.direction, params.degree, false);
}

ClMeshWarp::Deformation ClMeshWarpFlag::Deform(double x) const {
  if (!(x > m_back && x < m_front)) return {x, 0.0};
  double f = 1.0;
  // Both ramps are measured in sweep lengths and multiply where they overlap. The tail ramp has
  // length 1 - endAttenuation, so a larger value means a shorter fade. A ramp of length 0 is not
  // divided by, since both distances are above 0 here.
  if (m_front - x < m_params.startAttenuation) f = (m_front - x) / m_params.startAttenuation;
  const double tail = 1.0 - m_params.endAttenuation;
  if (x - m_back < tail) f *= (x - m_back) / tail;
  const double g =
      f * std::sin(m_params.numWaves * (x - m_back) / (m_back - m_front) * kTwoPi) * m_params.amplitude * kWaveHeight;
  return {x, m_params.reversedZ ? kWaveHeight - g : g};
}

void ClMeshWarpCurtain::Setup(ClCompositor& compositor, const ClWarpPlacement& place, const Params& params) {
  // Compared as an unsigned count: a negative number is a huge one. No
  // panel at all would divide by zero: one panel.
  const unsigned quads = static_cast<unsigned>(params.numQuads);
  m_quads = quads > kMaxQuads ? kMaxQuads : quads == 0 ? 1 : static_cast<int>(quads);
  m_reversedZ = params.reversedZ;
  // With 20 panels this makes 44 points, within kMaxPoints; a larger kMaxQuads has to respect that
  // limit.
  SetPointCount(2 * m_quads + kCurtainExtraPoints);
  const double direction = params.axis == 1 ? kPi : kHalfPi;
  Build(compositor, place.x, place.y, place.z, place.width, place.height, place.angleX, place.angleY, place.angleZ,
        static_cast<float>(direction), static_cast<float>(params.degree * kCurtainGather), false);
}

ClMeshWarp::Deformation ClMeshWarpCurtain::Deform(double x) const {
  const double angle = GetAmount() * kHalfPi;
  // p runs through one zigzag per two panels. With 4 panels, x = -0.25 gives p = 0.5, the crest,
  // at height sin(angle) / 4; a panel thus spans cos(angle) / 4 along and sin(angle) / 4 in depth
  // and keeps its length of 1/4.
  const double p = Fraction(m_quads * 0.5 * (x + 0.5));
  const double height = 2.0 * std::min(p, 1.0 - p) * std::sin(angle) / m_quads;
  return {std::cos(angle) * x, m_reversedZ ? -height : height};
}

double ClMeshWarpCylinder::Radius(double degree) {
  degree = std::max(degree, 0.0);
  // Degree 1 gives 1 / (2 pi), a circumference of exactly one sweep length, so the sheet closes
  // into a tube. At degree 0 kRollMin keeps the divisor above zero and the radius is about 318,
  // nearly flat.
  return 1.0 / ((std::sqrt(degree) * kRollSpan + kRollMin) * kPi);
}

void ClMeshWarpCylinder::Setup(ClCompositor& compositor, const ClWarpPlacement& place, const Params& params) {
  SetOrderAdjustment(true);
  m_reversedZ = params.reversedZ;
  const float degree = params.degree > 0.0f ? params.degree : 0.0f;
  // The two branches meet: 10 + 150 x 0.2 is the 40 points used from there on.
  SetPointCount(degree < kFewPointsBelow ? kBasePoints + TruncCount(degree * kCylinderPointsPerDegree)
                                         : kCylinderPoints);
  Build(compositor, place.x, place.y, place.z, place.width, place.height, place.angleX, place.angleY, place.angleZ,
        params.direction, degree, false);
}

ClMeshWarp::Deformation ClMeshWarpCylinder::Deform(double x) const {
  const double amount = GetAmount();
  if (amount == 0.0) return {x, 0.0};
  const double r = Radius(amount);
  // x is treated as arc length, so the sheet bends without stretching. At degree 1 the ends x =
  // -0.5 and 0.5 both land at along 0, depth 2r.
  const double height = r - r * std::cos(x / r);
  return {r * std::sin(x / r), m_reversedZ ? -height : height};
}

void ClMeshWarpPagePeel::Setup(ClCompositor& compositor, const ClWarpPlacement& place, const Params& params) {
  SetOrderAdjustment(true);
  const double degree = params.degree > 0.0f ? params.degree : 0.0;
  double m = params.radius * kPeelRadiusSpan + kPeelRadiusMin;
  if (params.roll) {
    m = m * kRollRadiusFactor + kRollRadiusMin;
    m_turn = kTenHalfTurns;
  } else {
    m_turn = kPi;
  }
  m_radius = std::max(m, kTightestRoll);
  m = m_radius;
  float direction = params.direction;
  if (std::isfinite(direction)) {
    direction = static_cast<float>(std::fmod(static_cast<double>(direction), kTwoPi));
    if (direction < 0.0f) direction += static_cast<float>(kTwoPi);
  }
  // The fold line starts on the far edge, 0.5, at degree 0 and ends at -0.5 - m at degree 1, one
  // radius past the near edge, so that the whole sheet has been lifted.
  m_fold = (0.5 - degree) * (m + 1.0) - m * 0.5;
  const double rollEnd = m_fold + m * m_turn;
  // These constants make the straight part start where a roll of constant radius ends, at x =
  // rollEnd. For a half turn it runs back over the sheet at depth -2m.
  m_k1 = m * std::sin(m_turn) + m_fold - std::cos(m_turn) * rollEnd;
  m_k2 = m * (std::cos(m_turn) - 1.0) + std::sin(m_turn) * rollEnd;
  m_spiral = 0.0;
  if (m_turn >= kTwoPi) {
    // Radius lost per radian, so that the turns of a roll nest. For m = 0.05 the divisor is 14.4
    // pi and a full turn loses about 0.007; a plain peel turns by pi and keeps 0.
    m_spiral = m / ((kSpiralBase - std::min(kSpiralRadiusFactor * m, 1.0) * kSpiralSpan) * kPi);
  }
  int count = degree < kFewPointsBelow ? kBasePoints + TruncCount(degree * kPeelPointsPerDegree) : kPeelPoints;
  // Doubling brings the largest count to 60, which is exactly kMaxPoints.
  if (params.roll) count *= 2;
  SetPointCount(count);
  SetBand(m_fold + 0.5, rollEnd + 0.5);
  Build(compositor, place.x, place.y, place.z, place.width, place.height, place.angleX, place.angleY, place.angleZ,
        direction, static_cast<float>(degree), params.centered != 0);
}

ClMeshWarp::Deformation ClMeshWarpPagePeel::Deform(double x) const {
  if (GetAmount() == 0.0 || x - m_fold < 0.0) return {x, 0.0};
  const double angle = (x - m_fold) / m_radius;
  double position, height;
  if (angle >= m_turn) {
    // Past the roll the page goes on straight.
    position = x * std::cos(m_turn) + m_k1;
    height = m_k2 - x * std::sin(m_turn);
  } else {
    const double q = m_radius - angle * m_spiral;
    position = q * std::sin(angle) + m_fold;
    // The last term moves the roll's axis by half of what the radius has lost. After one full turn
    // the sheet is pi x m_spiral above the flat part instead of touching it.
    height = q * (std::cos(angle) - 1.0) - 0.5 * angle * m_spiral;
  }
  // The page always rises towards the viewer.
  return {position, -std::abs(height)};
}
