// A colour value as the processing library and the drawing code take it:
// four bytes and the colour kind that says how they read.
#pragma once

#include <cstdint>

#include "imaging/tpl/image.h"

struct ClRgb {
  uint8_t bytes[4];
  int32_t kind;

  // R, G, B, A of kind 1.
  ClRgb(uint8_t r, uint8_t g, uint8_t b, uint8_t a) : bytes{r, g, b, a}, kind(TPL_COLOR_RGBA) {}
  // A packed value of kind 1, the first byte in the low byte.
  explicit ClRgb(uint32_t packed)
      : bytes{uint8_t(packed), uint8_t(packed >> 8), uint8_t(packed >> 16), uint8_t(packed >> 24)},
        kind(TPL_COLOR_RGBA) {}

  // The four bytes packed, first byte lowest.
  uint32_t GetValue() const {
    return bytes[0] | (uint32_t{bytes[1]} << 8) | (uint32_t{bytes[2]} << 16) | (uint32_t{bytes[3]} << 24);
  }
  // Adds a signed amount to the level bytes of the kind (the Y of YUV
  // kinds, R, G and B of RGB kinds), each clamped to 0..255.
  ClRgb& Add(int amount);
  // Byte 0 for the YUV kinds, the mean of R, G and B for the RGB kinds, 0
  // for other kinds.
  int GetLevel() const;
};
static_assert(sizeof(ClRgb) == 8);
