// Fill kernels (slots 21 to 25). The colour is the four bytes written by
// TPLConvertColor, low byte first; each format uses as many as it has.
#include <cstring>

#include "imaging/tpl/kernels_plain.h"

namespace tpl {

namespace {

// Writes the first Bytes bytes of the colour into every pixel.
template <int Bytes>
int FillPacked(int width, int height, uint8_t* pixels, int stride, uint32_t color) {
  if (width <= 0 || height <= 0) return 0;
  uint8_t bytes[4];
  std::memcpy(bytes, &color, 4);
  for (int y = 0; y < height; ++y) {
    uint8_t* row = RowAt(pixels, stride, y);
    for (int x = 0; x < width; ++x) std::memcpy(row + x * Bytes, bytes, Bytes);
  }
  return 0;
}

}  // namespace

int Fill4Plain(int width, int height, uint8_t* pixels, int stride, uint32_t color) {
  return FillPacked<4>(width, height, pixels, stride, color);
}

// Writes whole pairs, the last pixel of an odd row included.
int FillYuy2Plain(int width, int height, uint8_t* pixels, int stride, uint32_t color) {
  return FillPacked<4>((width + 1) / 2, height, pixels, stride, color);
}

int Fill3Plain(int width, int height, uint8_t* pixels, int stride, uint32_t color) {
  return FillPacked<3>(width, height, pixels, stride, color);
}

int Fill1Plain(int width, int height, uint8_t* pixels, int stride, uint32_t color) {
  if (width <= 0 || height <= 0) return 0;
  for (int y = 0; y < height; ++y) std::memset(RowAt(pixels, stride, y), static_cast<uint8_t>(color), width);
  return 0;
}

}  // namespace tpl
