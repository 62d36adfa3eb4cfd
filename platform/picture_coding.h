// The most pixels the codings of bitmap files put in their bytes, for the
// bounds that refuse a picture claiming more than its bytes can code (the
// layer's bitmaps from files, and the program's picture loads in
// imaging/decode_bounds.h).
#pragma once

#include <cstdint>

#include "platform/bound_math.h"
#include "platform/deflate_limit.h"

// A run-length BMP codes up to 255 pixels in a count and a value.
constexpr uint64_t kBmpRunPixels = 255;
constexpr uint64_t kBmpRunBytes = 2;

// The most pixels run-length coded BMP data of `bytes` bytes holds.
constexpr uint64_t BmpRunPixelsIn(uint64_t bytes) {
  return SaturatingProduct(CeilDiv(bytes, kBmpRunBytes), kBmpRunPixels);
}

// The most pixels PNG image data of `bytes` deflated bytes holds: rows of
// `rowBytes` bytes of `width` pixels, each row behind its filter byte.
constexpr uint64_t PngPixelsIn(uint64_t bytes, uint64_t width, uint64_t rowBytes) {
  return SaturatingProduct(InflatedBytesAtMost(bytes) / SaturatingSum(rowBytes, 1), width);
}

// The same for rows of any width: one-bit pixels, their filter bytes left
// out.
constexpr uint64_t PngPixelsIn(uint64_t bytes) {
  constexpr uint64_t kBitsPerByte = 8;
  return SaturatingProduct(InflatedBytesAtMost(bytes), kBitsPerByte);
}
