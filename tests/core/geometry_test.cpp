/*
 * Checks the arithmetic of the point and vector types, one component at a time, on small values
 * that can be followed by hand, then division by zero and rounding.
 */
#include "core/geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST(Geometry, OperatorsWorkComponentByComponent) {
  ClPoint p(3, 4);
  // A single argument sets both components: (3, 4) + (2, 2).
  p += ClPoint(2);
  EXPECT_EQ(p, ClPoint(5, 6));
  EXPECT_EQ(p * ClPoint(2, 3), ClPoint(10, 18));
  EXPECT_EQ(p - ClPoint(1, 1) + ClPoint(0, 1), ClPoint(4, 6));

  ClVector2 v(1.5, -2.0);
  EXPECT_EQ(ClVector2(ClPoint(2, 3)), ClVector2(2.0, 3.0));
  EXPECT_EQ(2.0 * v, v * 2.0);
  EXPECT_EQ(v * ClVector2(2, 4), ClVector2(3, -8));
  v *= ClVector2(2);
  v /= ClVector2(4, -1);
  // Traced: (1.5, -2) times 2 is (3, -4), and divided by (4, -1) it is (0.75, 4).
  EXPECT_EQ(v, ClVector2(0.75, 4.0));
  v -= ClVector2(0.75);
  EXPECT_EQ(v.GetX(), 0.0);
  EXPECT_DOUBLE_EQ(ClVector2(M_PI / 2, 0).Sin().x, 1.0);

  ClVector3 w(1.0);
  w *= 3.0;
  EXPECT_EQ(w + ClVector3(1, 2, 3), ClVector3(4, 5, 6));
  EXPECT_EQ(0.5 * (w * ClVector3(1, 2, 3)), ClVector3(1.5, 3, 4.5));
  w -= ClVector3(3, 3, 2);
  EXPECT_EQ(w, ClVector3(0, 0, 1));
  EXPECT_DOUBLE_EQ(ClVector3(0, M_PI / 6, 0).Sin().y, 0.5);

  ClPointF f(ClVector2(3, 4));
  f *= ClPointF(2, 0.5f);
  EXPECT_EQ(f - ClPointF(1, 1), ClPointF(5, 1));
}

TEST(Geometry, EdgeCases) {
  // Dividing by zero does not throw; it gives infinities with the sign of the component.
  const ClVector2 divided = ClVector2(1, -1) / 0.0;
  EXPECT_EQ(divided.x, std::numeric_limits<double>::infinity());
  EXPECT_EQ(divided.y, -std::numeric_limits<double>::infinity());
  // Division multiplies by the reciprocal.
  EXPECT_EQ((ClVector2(1, 0) / 3.0).x, 1.0 * (1.0 / 3.0));
  EXPECT_EQ(ClPointF(ClVector2(0.1, 0.1)).x, 0.1f);
}
