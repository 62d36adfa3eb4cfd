/*
 * Shifts the brightness of a colour in place and reports its level, the kind deciding which bytes
 * count; other kinds stay unchanged.
 */
#include "imaging/rgb.h"

#include "imaging/tpl/clamp_byte.h"

namespace {

// Limiting the amount first keeps the sum from overflowing and changes no result, as 255 either
// way already drives a byte to its limit.
uint8_t AddClamped(uint8_t value, int amount) {
  if (amount > 255) amount = 255;
  if (amount < -255) amount = -255;
  return tpl::ClampByte(value + amount);
}

}  // namespace

ClRgb& ClRgb::Add(int amount) {
  switch (kind) {
    case TPL_COLOR_YUY2:
      // YUY2 holds two Y samples, with a chroma byte after each.
      bytes[0] = AddClamped(bytes[0], amount);
      bytes[2] = AddClamped(bytes[2], amount);
      break;
    case TPL_COLOR_RGBA:
    case TPL_COLOR_RGB:
      for (int i = 0; i < 3; ++i) bytes[i] = AddClamped(bytes[i], amount);
      break;
    case TPL_COLOR_YUVA:
      bytes[0] = AddClamped(bytes[0], amount);
      break;
    default:
      break;
  }
  return *this;
}

int ClRgb::GetLevel() const {
  switch (kind) {
    case TPL_COLOR_YUY2:
    case TPL_COLOR_YUVA:
      return bytes[0];
    case TPL_COLOR_RGBA:
    case TPL_COLOR_RGB:
      return (bytes[0] + bytes[1] + bytes[2]) / 3;
    default:
      return 0;
  }
}
