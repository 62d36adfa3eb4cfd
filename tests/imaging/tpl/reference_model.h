// An independent model of the library's pixel arithmetic, written from the
// formulas rather than from the library's code: colour matrices in their
// 21-bit form, and area scaling by intersecting every destination pixel
// with every source pixel.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "imaging/tpl/clamp_byte.h"

namespace tpltest {

inline int FloorShift21(int64_t v) {  // floor(v / 2^21)
  return static_cast<int>(v >= 0 ? v / (1 << 21) : -((-v + (1 << 21) - 1) / (1 << 21)));
}
using tpl::ClampByte;

// Each coefficient × 128 applied to the 8-bit value, + 2^20, >> 21.
inline int RefLuma(int r, int g, int b) {
  return FloorShift21(int64_t{128} * (4899 * r + 9617 * g + 1868 * b) + (1 << 20));
}
inline int RefU(int r, int g, int b) {
  return FloorShift21(int64_t{128} * (8379 * b - 5551 * g - 2828 * r) + (1 << 20));
}
inline int RefV(int r, int g, int b) {
  return FloorShift21(int64_t{128} * (8380 * r - 7017 * g - 1363 * b) + (1 << 20));
}

struct RefRgb {
  int r, g, b;
};
inline RefRgb RefYuvToRgb(int y, int u, int v) {
  u -= 128;
  v -= 128;
  return {ClampByte(y + FloorShift21(int64_t{128} * 22458 * v + (1 << 20))),
          ClampByte(y + FloorShift21(int64_t{128} * (-5512 * u - 11439 * v) + (1 << 20))),
          ClampByte(y + FloorShift21(int64_t{128} * 28384 * u + (1 << 20)))};
}

// Overlap of [a0, a1) and [b0, b1).
inline int64_t Overlap(int64_t a0, int64_t a1, int64_t b0, int64_t b1) {
  return std::max<int64_t>(0, std::min(a1, b1) - std::max(a0, b0));
}

// Area scaling of a plane of channel values given by get(i, j): returns the
// truncated weighted sum / (sw × sh) for destination pixel (x, y); sumOnly
// returns the weighted sum itself.
template <class Get>
int64_t RefAreaSum(Get get, int sw, int sh, int dw, int dh, int x, int y) {
  int64_t sum = 0;
  const int64_t x0 = int64_t{x} * sw, x1 = x0 + sw, y0 = int64_t{y} * sh, y1 = y0 + sh;
  for (int j = static_cast<int>(y0 / dh); j < sh && int64_t{j} * dh < y1; ++j)
    for (int i = static_cast<int>(x0 / dw); i < sw && int64_t{i} * dw < x1; ++i)
      sum += Overlap(x0, x1, int64_t{i} * dw, int64_t{i + 1} * dw) *
             Overlap(y0, y1, int64_t{j} * dh, int64_t{j + 1} * dh) * get(i, j);
  return sum;
}

// Area scaling of packed pixels of n bytes.
inline std::vector<uint8_t> RefScalePacked(const std::vector<uint8_t>& src, int n, int sw, int sh, int dw, int dh) {
  std::vector<uint8_t> out(static_cast<size_t>(dw) * dh * n);
  for (int y = 0; y < dh; ++y)
    for (int x = 0; x < dw; ++x)
      for (int c = 0; c < n; ++c)
        out[(static_cast<size_t>(y) * dw + x) * n + c] = static_cast<uint8_t>(
            RefAreaSum([&](int i, int j) { return src[(static_cast<size_t>(j) * sw + i) * n + c]; }, sw, sh, dw, dh, x,
                       y) /
            (int64_t{sw} * sh));
  return out;
}

// BGRA rows (tight) to YUY2 rows (tight, whole pairs).
inline std::vector<uint8_t> RefBgraToYuy2(const std::vector<uint8_t>& bgra, int w, int h) {
  const int pairs = (w + 1) / 2;
  std::vector<uint8_t> out(static_cast<size_t>(pairs) * 4 * h);
  for (int y = 0; y < h; ++y)
    for (int p = 0; p < pairs; ++p) {
      const uint8_t* a = &bgra[(static_cast<size_t>(y) * w + 2 * p) * 4];
      uint8_t* d = &out[(static_cast<size_t>(y) * pairs + p) * 4];
      d[0] = static_cast<uint8_t>(RefLuma(a[2], a[1], a[0]));
      if (2 * p + 1 < w) {
        const uint8_t* b = a + 4;
        d[1] = static_cast<uint8_t>(ClampByte(((RefU(a[2], a[1], a[0]) + RefU(b[2], b[1], b[0])) >> 1) + 128));
        d[2] = static_cast<uint8_t>(RefLuma(b[2], b[1], b[0]));
        d[3] = static_cast<uint8_t>(ClampByte(((RefV(a[2], a[1], a[0]) + RefV(b[2], b[1], b[0])) >> 1) + 128));
      } else {
        d[1] = static_cast<uint8_t>(ClampByte(RefU(a[2], a[1], a[0]) + 128));
        d[2] = 0;
        d[3] = static_cast<uint8_t>(ClampByte(RefV(a[2], a[1], a[0]) + 128));
      }
    }
  return out;
}

// YUY2 rows (tight, whole pairs) to BGRA rows (tight).
inline std::vector<uint8_t> RefYuy2ToBgra(const std::vector<uint8_t>& yuy2, int w, int h) {
  const int pairs = (w + 1) / 2;
  std::vector<uint8_t> out(static_cast<size_t>(w) * h * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint8_t* pair = &yuy2[(static_cast<size_t>(y) * pairs + x / 2) * 4];
      const RefRgb c = RefYuvToRgb(pair[x % 2 == 0 ? 0 : 2], pair[1], pair[3]);
      uint8_t* d = &out[(static_cast<size_t>(y) * w + x) * 4];
      d[0] = static_cast<uint8_t>(c.b);
      d[1] = static_cast<uint8_t>(c.g);
      d[2] = static_cast<uint8_t>(c.r);
      d[3] = 255;
    }
  return out;
}

}  // namespace tpltest
