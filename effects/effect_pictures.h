// Small helpers the picture-pass effects share: views of rectangles of a
// picture, pictures owned for a scope, and clamped conversions of doubles.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "imaging/picture_view.h"
#include "imaging/tpl/image.h"

// A picture freed at the end of the scope.
struct ClOwnedImage {
  TPLImage image{};
  ClOwnedImage() = default;
  ClOwnedImage(const ClOwnedImage&) = delete;
  ClOwnedImage& operator=(const ClOwnedImage&) = delete;
  ~ClOwnedImage() { Free(); }
  // False when the picture cannot be made.
  bool Create(int width, int height, int format) {
    Free();
    return TPLCreateImage(&image, width, height, format) == TPL_OK && image.pixels;
  }
  void Free() {
    if (image.pixels) (void)TPLFreeImage(&image);
    image = TPLImage{};
  }
  bool HasPixels() const { return image.pixels && image.width > 0 && image.height > 0; }
};

// trunc(v) held inside what an int holds (NaN gives 0), for coordinates
// computed from stored fractions that may be anything.
inline int TruncToInt(double v) {
  constexpr double kLimit = 1e9;
  if (!(v == v)) return 0;
  if (v > kLimit) return static_cast<int>(kLimit);
  if (v < -kLimit) return -static_cast<int>(kLimit);
  return static_cast<int>(v);
}

// Rounded to the nearest, halves away from zero, held like TruncToInt.
inline int RoundToInt(double v) { return TruncToInt(std::round(v)); }

// An offset of a tiled texture: trunc(v) reduced to 0..period - 1, taken in
// double first so any speed and time give a valid offset.
inline int WrapOffset(double v, int period) {
  if (period <= 0 || !std::isfinite(v)) return 0;
  double r = std::fmod(std::trunc(v), static_cast<double>(period));
  if (r < 0) r += period;
  const int offset = static_cast<int>(r);
  return offset >= period ? 0 : offset;
}
