// A small portrait for the red-eye tests: skin, two white eyes with dark
// irises and a red pupil each, drawn into a 32-bit picture.
#pragma once

#include <cstdint>

#include "imaging/bitmap.h"

namespace redeye {

constexpr int kWidth = 320;
constexpr int kHeight = 240;
constexpr int kPupilRadius = 7;
constexpr int kEyeY = 110;
constexpr int kLeftEyeX = 100;
constexpr int kRightEyeX = 220;

inline void Put(ClBitmap& p, int x, int y, uint8_t r, uint8_t g, uint8_t b) {
  uint8_t* px = p.pixels + static_cast<ptrdiff_t>(y) * p.stride + x * 4;
  px[0] = b;
  px[1] = g;
  px[2] = r;
  px[3] = 255;
}

inline bool Inside(int x, int y, int cx, int cy, int rx, int ry) {
  const double dx = double(x - cx) / rx, dy = double(y - cy) / ry;
  return dx * dx + dy * dy <= 1.0;
}

// The caller frees the picture.
inline ClBitmap Photo() {
  ClBitmap p(kWidth, kHeight, TPL_FORMAT_BGRA);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      // Skin with a soft shading, never red enough to pass for an eye.
      const int shade = (x + y) % 24;
      uint8_t r = static_cast<uint8_t>(214 + shade / 2), g = static_cast<uint8_t>(176 + shade / 2),
              b = static_cast<uint8_t>(150 + shade / 2);
      for (int cx : {kLeftEyeX, kRightEyeX}) {
        if (Inside(x, y, cx, kEyeY, 26, 13)) r = 246, g = 246, b = 242;
        if (Inside(x, y, cx, kEyeY, 12, 12)) r = 70, g = 90, b = 60;
        if (Inside(x, y, cx, kEyeY, kPupilRadius, kPupilRadius)) r = 200, g = 34, b = 30;
      }
      Put(p, x, y, r, g, b);
    }
  }
  return p;
}

}  // namespace redeye
