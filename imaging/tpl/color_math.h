// The one definition of the library's colour arithmetic: BT.601 coefficients
// in 14-bit fixed point, rounding half up, with arithmetic (flooring) shifts.
// Every kernel, plain or vectorised, gives exactly these values.
#pragma once

#include <cstdint>

#include "imaging/tpl/clamp_byte.h"

namespace tpl {

inline int Luma(int r, int g, int b) { return (4899 * r + 9617 * g + 1868 * b + 8192) >> 14; }
// Chroma before the offset of 128 and before clamping.
inline int ChromaU(int r, int g, int b) { return (8379 * b - 5551 * g - 2828 * r + 8192) >> 14; }
inline int ChromaV(int r, int g, int b) { return (8380 * r - 7017 * g - 1363 * b + 8192) >> 14; }

// The terms that YUV-to-RGB adds to Y, from the offset chroma u = U - 128, v = V - 128.
inline int RedFromV(int v) { return (22458 * v + 8192) >> 14; }
inline int GreenFromUV(int u, int v) { return (-5512 * u - 11439 * v + 8192) >> 14; }
inline int BlueFromU(int u) { return (28384 * u + 8192) >> 14; }

struct Rgb {
  uint8_t r, g, b;
};
struct Yuv {
  uint8_t y, u, v;
};

inline Yuv RgbToYuv(int r, int g, int b) {
  return {static_cast<uint8_t>(Luma(r, g, b)), ClampByte(ChromaU(r, g, b) + 128), ClampByte(ChromaV(r, g, b) + 128)};
}

inline Rgb YuvToRgb(int y, int u, int v) {
  u -= 128;
  v -= 128;
  return {ClampByte(y + RedFromV(v)), ClampByte(y + GreenFromUV(u, v)), ClampByte(y + BlueFromU(u))};
}

}  // namespace tpl
