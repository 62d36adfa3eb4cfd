// Plain value types for points, sizes and vectors. Every operator works
// component by component; nothing is checked (a division by 0 gives
// infinities).
#pragma once

#include <cmath>
#include <cstdint>

// A whole-number point. The operators use plain int32_t arithmetic, so callers must keep results
// within its range.
struct ClPoint {
  int32_t x = 0;
  int32_t y = 0;

  constexpr ClPoint() = default;
  constexpr ClPoint(int32_t xValue, int32_t yValue) : x(xValue), y(yValue) {}
  // Explicit, so a bare number never turns into a point unnoticed; ClPoint(3) is (3, 3).
  constexpr explicit ClPoint(int32_t both) : x(both), y(both) {}

  constexpr ClPoint operator+(const ClPoint& o) const { return {x + o.x, y + o.y}; }
  constexpr ClPoint operator-(const ClPoint& o) const { return {x - o.x, y - o.y}; }
  // Not a dot product: (2, 3) * (4, 5) is (8, 15).
  constexpr ClPoint operator*(const ClPoint& o) const { return {x * o.x, y * o.y}; }
  constexpr ClPoint& operator+=(const ClPoint& o) {
    x += o.x;
    y += o.y;
    return *this;
  }
  // The compiler also derives != from this.
  constexpr bool operator==(const ClPoint&) const = default;
};

// A pair of doubles that can be scaled by one number or by a separate factor for each axis.
struct ClVector2 {
  double x = 0;
  double y = 0;

  constexpr ClVector2() = default;
  constexpr ClVector2(double xValue, double yValue) : x(xValue), y(yValue) {}
  constexpr explicit ClVector2(double both) : x(both), y(both) {}
  // Exact, since a double holds every int32_t value.
  constexpr explicit ClVector2(const ClPoint& p) : x(p.x), y(p.y) {}

  constexpr double GetX() const { return x; }

  constexpr ClVector2 operator+(const ClVector2& o) const { return {x + o.x, y + o.y}; }
  constexpr ClVector2 operator-(const ClVector2& o) const { return {x - o.x, y - o.y}; }
  constexpr ClVector2& operator+=(const ClVector2& o) {
    x += o.x;
    y += o.y;
    return *this;
  }
  constexpr ClVector2& operator-=(const ClVector2& o) {
    x -= o.x;
    y -= o.y;
    return *this;
  }
  constexpr ClVector2 operator*(const ClVector2& o) const { return {x * o.x, y * o.y}; }
  constexpr ClVector2 operator*(double s) const { return {x * s, y * s}; }
  // Each component times the reciprocal of the divisor.
  constexpr ClVector2 operator/(double d) const {
    // One division serves both components, but the result is rounded twice: 49 / 49 done this way
    // gives 0.9999999999999999, not 1.
    const double r = 1.0 / d;
    return {x * r, y * r};
  }
  constexpr ClVector2& operator*=(const ClVector2& o) {
    x *= o.x;
    y *= o.y;
    return *this;
  }
  // Divides each component directly, so its last digit can differ from that of operator/. Each
  // step reads only its own component of o, so v /= v works too.
  constexpr ClVector2& operator/=(const ClVector2& o) {
    x /= o.x;
    y /= o.y;
    return *this;
  }
  // The sine of each component (radians).
  ClVector2 Sin() const { return {std::sin(x), std::sin(y)}; }
  // Exact comparison without a tolerance: a sum of 0.1 and 0.2 does not equal 0.3, and a NaN
  // component makes a vector unequal to itself.
  constexpr bool operator==(const ClVector2&) const = default;
};

// Lets the number stand on the left; it forwards to the member, so both orders give the same
// result.
constexpr ClVector2 operator*(double s, const ClVector2& v) { return v * s; }

// A pair of floats. The conversion from ClVector2 is explicit because a float keeps only about 7
// of a double's 15 or more significant digits.
struct ClPointF {
  float x = 0;
  float y = 0;

  constexpr ClPointF() = default;
  constexpr ClPointF(float xValue, float yValue) : x(xValue), y(yValue) {}
  // Each component narrowed to the nearest float.
  constexpr explicit ClPointF(const ClVector2& v) : x(static_cast<float>(v.x)), y(static_cast<float>(v.y)) {}

  constexpr ClPointF operator-(const ClPointF& o) const { return {x - o.x, y - o.y}; }
  // There is no form for a single number here; a uniform scale is written as a ClPointF with both
  // components equal.
  constexpr ClPointF operator*(const ClPointF& o) const { return {x * o.x, y * o.y}; }
  constexpr ClPointF& operator*=(const ClPointF& o) {
    x *= o.x;
    y *= o.y;
    return *this;
  }
  constexpr bool operator==(const ClPointF&) const = default;
};

// The three-component counterpart of ClVector2, without its division operators or its conversion
// from a point.
struct ClVector3 {
  double x = 0;
  double y = 0;
  double z = 0;

  constexpr ClVector3() = default;
  constexpr ClVector3(double xValue, double yValue, double zValue) : x(xValue), y(yValue), z(zValue) {}
  constexpr explicit ClVector3(double all) : x(all), y(all), z(all) {}

  constexpr ClVector3 operator+(const ClVector3& o) const { return {x + o.x, y + o.y, z + o.z}; }
  constexpr ClVector3 operator-(const ClVector3& o) const { return {x - o.x, y - o.y, z - o.z}; }
  constexpr ClVector3& operator+=(const ClVector3& o) {
    x += o.x;
    y += o.y;
    z += o.z;
    return *this;
  }
  constexpr ClVector3& operator-=(const ClVector3& o) {
    x -= o.x;
    y -= o.y;
    z -= o.z;
    return *this;
  }
  constexpr ClVector3 operator*(const ClVector3& o) const { return {x * o.x, y * o.y, z * o.z}; }
  constexpr ClVector3 operator*(double s) const { return {x * s, y * s, z * s}; }
  // s is passed by value, so v *= v.x scales all three components by the old x even though x
  // changes first.
  constexpr ClVector3& operator*=(double s) {
    x *= s;
    y *= s;
    z *= s;
    return *this;
  }
  // The sine of each component (radians).
  ClVector3 Sin() const { return {std::sin(x), std::sin(y), std::sin(z)}; }
  constexpr bool operator==(const ClVector3&) const = default;
};

constexpr ClVector3 operator*(double s, const ClVector3& v) { return v * s; }
