// The plain picture record that crosses module boundaries: a block of pixels
// in one of five formats. The record never owns its pixels. Its layout is part
// of the plug-in contract.
#pragma once

#include <cstdint>

// Pixel formats (the format field of TPLImage).
enum {
  TPL_FORMAT_YUY2 = 0,  // packed 4:2:2: per pair of pixels Y0, U, Y1, V
  TPL_FORMAT_BGRA = 1,  // B, G, R, A
  TPL_FORMAT_YUVA = 2,  // Y, U, V, A (U and V offset by 128)
  TPL_FORMAT_BGR = 3,   // B, G, R
  TPL_FORMAT_GRAY = 4,  // one luma or grey byte; also every 8-bit mask
  TPL_FORMAT_COUNT = 5
};

struct TPLImage {
  int32_t format;
  int32_t width;
  int32_t height;
  int32_t stride;  // bytes from one row to the next; negative for bottom-up rows
  int32_t bitsPerPixel;
  uint8_t* pixels;  // first byte of the top row, or null
};
