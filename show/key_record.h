// One key of a keyframe track: a time, a value of one, two or three
// components, the key's own interpolation settings, and the tangent and cubic
// coefficients that the track computes for the segment starting at the key.
#pragma once

#include <cstdint>

#include "core/geometry.h"

// Component access for the value types of keys.
template <class V>
struct ClKeyComponents;

template <>
struct ClKeyComponents<double> {
  static constexpr int kCount = 1;
  static double& At(double& v, int) { return v; }
  static double At(const double& v, int) { return v; }
};

template <>
struct ClKeyComponents<ClVector2> {
  static constexpr int kCount = 2;
  static double& At(ClVector2& v, int i) { return i == 0 ? v.x : v.y; }
  static double At(const ClVector2& v, int i) { return i == 0 ? v.x : v.y; }
};

template <>
struct ClKeyComponents<ClVector3> {
  static constexpr int kCount = 3;
  static double& At(ClVector3& v, int i) { return i == 0 ? v.x : i == 1 ? v.y : v.z; }
  static double At(const ClVector3& v, int i) { return i == 0 ? v.x : i == 1 ? v.y : v.z; }
};

// Key flags.
enum : int32_t {
  kKeyOwnType = 1,       // the key's type applies to the segment that starts at it
  kKeyOwnSmooth = 2,     // the key's smooth applies
  kKeyFixedTangent = 4,  // tangent and smooth are the owner's; the tangent computation skips the key
};

template <class V>
struct ClKeyRecord {
  using Components = ClKeyComponents<V>;

  double time = 0.0;
  V value{};
  int32_t flags = 0;
  int32_t type = 0;
  V smooth{};
  V tangent{};
  V a{};
  V b{};
  V c{};
  V d{};

  ClKeyRecord() = default;
  ClKeyRecord(double keyTime, const V& keyValue) : time(keyTime), value(keyValue) {}

  // ((a u + b) u + c) u + d, per component.
  V EvalCubic(double u) const {
    V result{};
    for (int i = 0; i < Components::kCount; ++i) {
      Components::At(result, i) =
          ((Components::At(a, i) * u + Components::At(b, i)) * u + Components::At(c, i)) * u + Components::At(d, i);
    }
    return result;
  }

  V GetSmooth(const V& def) const { return (flags & kKeyOwnSmooth) ? smooth : def; }
};

using ClKey1 = ClKeyRecord<double>;
using ClKey2 = ClKeyRecord<ClVector2>;
using ClKey3 = ClKeyRecord<ClVector3>;

static_assert(sizeof(ClKey1) == 72 && sizeof(ClKey2) == 128 && sizeof(ClKey3) == 184);
