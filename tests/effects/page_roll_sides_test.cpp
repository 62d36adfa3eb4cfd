// Which bent strips of a page roll show their back: a model written from the
// roll's formulas in double precision (the sheet's mapping, the lines of
// constant share, the reference point and the turn rule) against the
// geometry's own choice, over a table of amounts, directions and radii.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "effects/page_roll_geometry.h"
#include "imaging/bitmap.h"
#include "imaging/compositor/compositor.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
// The model projects with this distance while the compositor below gets the geometry's own
// constant; the two must agree for the nearest boundary to come out the same.
constexpr double kCamera = 1500.0;

// Lengths are in sheet widths until Map multiplies them by width; k is the height in that unit.
// The constructor settles the shape of the roll, Map bends and projects one point, and FirstBack
// compares the projected strip boundaries.
struct RollModel {
  double width, height, k;
  double radius, angle, wrap, shrink = 0, minRadius;
  double length, fold, amount, curled, beyond, step;
  bool mirrorX = false, mirrorY = false;
  int strips;

  RollModel(double w, double h, double r, double d, bool roll, double p) : width(w), height(h), amount(p) {
    k = h / w;
    radius = (r + 0.2) * 0.20833333 * (roll ? 0.7 : 1.0);
    // Any direction is brought to -pi to pi, then folded into 0 to pi/2 with mirror flags. So 2.5
    // becomes 0.64 mirrored in x, -0.5 becomes 0.5 mirrored in y, and -2.0 becomes 1.14 mirrored
    // in both.
    d = std::remainder(d, 2 * kPi);
    if (d > kPi / 2) {
      angle = kPi - d;
      mirrorX = true;
    } else if (d >= 0) {
      angle = d;
    } else if (d >= -kPi / 2) {
      angle = -d;
      mirrorY = true;
    } else {
      angle = d + kPi;
      mirrorX = mirrorY = true;
    }
    // Stopping just short of pi/2 keeps the tangent in Ends finite.
    angle = std::min(angle, 1.5676547);
    wrap = roll ? 8 * kPi : kPi;
    minRadius = roll ? 1 / wrap : 0.01;
    radius = std::max(radius, minRadius);
    length = k * std::sin(angle) + std::cos(angle);
    // The wrap of a roll is four turns, so this radius is the least at which those turns take up
    // the whole length of the sheet.
    if (roll && length / wrap > radius) radius = length / wrap;
    if (roll) shrink = radius * 0.015915494;
    // At amount 0 the fold is at length / 2, the sheet's far corner, so nothing is bent. At 1 it
    // is at -length / 2 - radius, past the near corner, so the whole sheet is.
    fold = (length + radius) * (0.5 - p) - radius / 2;
    strips = 18;
    const double area = w * h;
    // At 320 by 240 and amount 0.5 the factor is 0.325 + 0.229 = 0.554, which gives 9 strips. At
    // the 640 by 480 used below it stays above 1 for every amount in the table, so 18 remain.
    if (area < 336000 && 0.4 - 0.15 * p + area / 336000 < 1) strips = int(18 * (0.4 - 0.15 * p + area / 336000));
    strips = std::max(strips, 4);
    curled = (length / 2 - fold) / length + 0.01;
    if (curled < kPi * radius) curled = (curled + kPi * radius) / 2;
    beyond = std::max(0.0, (length / 2 - fold - kPi * radius) / length);
    // Boundary i lies at share curled - i * step, so the last one falls on beyond. The small
    // constant stands in for a zero, so that rounding does not push that line off the sheet.
    step = (curled - (beyond > 0 ? beyond : 0.00001)) / strips;
  }

  // A sheet point bent, mirrored and projected about the frame's centre.
  void Map(double u, double v, double* x, double* y) const {
    // The point's distance from the sheet's centre along the direction of the roll. Only this part
    // changes in the bend, and points before the fold stay where they are.
    const double h = (u - 0.5) * std::cos(angle) + (v - 0.5) * k * std::sin(angle);
    const double e = h - fold;
    double position = h, z = 0;
    if (e > 0) {
      const double phi = e / radius;
      if (phi < wrap) {
        // Over the four turns of a roll the radius shrinks by 8 pi * 0.0159 = 0.4 of itself, so
        // the layers do not coincide. A curl has no shrink.
        const double rho = radius - phi * shrink;
        position = fold + rho * std::sin(phi);
        z = rho * (std::cos(phi) - 1);
      } else {
        // Past the wrap the sheet runs on straight along the tangent. For a curl, e = pi * radius
        // gives position = fold here, the same as the bent branch, so the two meet.
        position = h * std::cos(wrap) + (fold + radius * std::sin(wrap) - std::cos(wrap) * (fold + radius * wrap));
        z = radius * (std::cos(wrap) - 1) + std::sin(wrap) * (fold + radius * wrap) - h * std::sin(wrap);
      }
    }
    const double shift = position - h;
    double px = (u + shift * std::cos(angle)) * width;
    double py = ((v - 0.5) * k + shift * std::sin(angle) + k / 2) * width;
    if (mirrorX) px = width - px;
    if (mirrorY) py = height - py;
    const double depth = z * width;
    *x = width / 2 + kCamera / (kCamera + depth) * (px - width / 2);
    *y = height / 2 + kCamera / (kCamera + depth) * (py - height / 2);
  }

  // The line of share t from edge to edge of the sheet; false off the sheet.
  bool Ends(double t, double u[2], double v[2]) const {
    if (t < 0 || t > 1) return false;
    // Along such a line u + slope * v is constant: 1 + slope at the far corner, where t is 0, and
    // 0 at the near one. With slope 1 and t 0.25 the ends are (0.5, 1) and (1, 0.5).
    const double slope = k * std::tan(angle);
    u[0] = 1 - t * (1 + slope);
    v[0] = 1;
    if (u[0] < 0) {
      u[0] = 0;
      v[0] = (1 - t) * (1 + slope) / slope;
    }
    u[1] = 1;
    v[1] = 1 - t * (1 + slope) / slope;
    if (v[1] < 0) {
      v[1] = 0;
      u[1] = (1 - t) * (1 + slope);
    }
    return true;
  }

  // The corner of the frame where the sheet's far corner (1, 1) lies while still flat, after
  // mirroring.
  double ReferenceX() const { return mirrorX ? 0 : width; }
  double ReferenceY() const { return mirrorY ? 0 : height; }

  double Distance(double t) const {
    double u[2], v[2], x[2], y[2];
    if (!Ends(t, u, v)) return -1;
    for (int i = 0; i < 2; ++i) Map(u[i], v[i], &x[i], &y[i]);
    const double dx = x[1] - x[0], dy = y[1] - y[0];
    const double tx = ReferenceX() - x[0], ty = ReferenceY() - y[0];
    const double length = std::hypot(dx, dy);
    // When both ends fall on one point, as at the corner itself, there is no line to measure from
    // and the distance to that point is used.
    return length < 1e-9 ? std::hypot(tx, ty) : std::fabs(dx * ty - dy * tx) / length;
  }

  // The strips up to the boundary nearest the reference point (among those
  // nearer than the bent far corner) keep their face; the rest turn.
  int FirstBack(double* margin) const {
    double fx, fy;
    Map(1, 1, &fx, &fy);
    const double far = std::hypot(fx - ReferenceX(), fy - ReferenceY());
    int turn = strips;
    double nearest = std::numeric_limits<double>::infinity(), second = nearest;
    for (int i = amount < 0.3 ? 0 : 1; i <= strips; ++i) {
      const double d = Distance(curled - i * step);
      // A negative distance marks a line off the sheet; the negated comparison also rejects a NaN.
      if (d < 0 || !(d < far)) continue;
      if (d < nearest) {
        second = nearest;
        nearest = d;
        turn = i;
      } else {
        second = std::min(second, d);
      }
    }
    *margin = second - nearest;
    return turn;
  }
};

TEST(PageRollSides, BentStripsTurnWhereTheirBoundaryPassesNearestTheReferencePoint) {
  constexpr int kWidth = 640, kHeight = 480;
  ClBitmap picture(kWidth, kHeight, TPL_FORMAT_BGRA);
  ClCompositorBitmap record;
  ASSERT_TRUE(record.Attach(picture, 0));
  ClCompositor compositor;
  compositor.SetTarget(record, 0);
  compositor.SetCameraDistance(ClPageRollGeometry::kCameraDistance);
  int turnedSomewhere = 0, checked = 0;
  for (int roll : {0, 1}) {
    for (double direction : {0.3, 0.8, 1.2, 2.5, -0.5, -2.0}) {
      for (double radius : {0.5, 2.0, 5.0}) {
        for (double amount : {0.1, 0.25, 0.4, 0.6, 0.8}) {
          const RollModel model(kWidth, kHeight, radius, direction, roll != 0, amount);
          double margin = 0;
          const int expected = model.FirstBack(&margin);
          // If no boundary was nearer than the far corner, margin is infinity minus infinity, a
          // NaN. The comparison is then false and the case is still checked, with no strip
          // expected to turn.
          if (margin < 0.05) continue;  // two boundaries equally near: either is right
          ClPageRollParams params{};
          params.width = kWidth;
          params.height = kHeight;
          params.scale = 1;
          params.radius = static_cast<float>(radius);
          params.direction = static_cast<float>(direction);
          params.roll = roll;
          params.amount = static_cast<float>(amount);
          params.sheetWidth = params.backWidth = kWidth;
          params.sheetHeight = params.backHeight = kHeight;
          const ClPageRollGeometry geometry(params);
          // The expected answer is a strip index, which means the same on both sides only if the
          // counts agree.
          ASSERT_EQ(geometry.GetStripCount(), model.strips);
          EXPECT_EQ(geometry.FirstBackStrip(compositor), expected)
              << "roll " << roll << " direction " << direction << " radius " << radius << " amount " << amount;
          ++checked;
          turnedSomewhere += expected < model.strips;
        }
      }
    }
  }
  // The table reaches both answers: curls that turn inside the strips, and some that do not.
  EXPECT_GT(turnedSomewhere, 0);
  EXPECT_LT(turnedSomewhere, checked);
  picture.Free();
}

}  // namespace
