// An image over its own buffer for filter tests: any layout (padding,
// bottom-up rows, an odd start address), filled with seeded random bytes.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "imaging/tpl/filter.h"
#include "imaging/tpl/image.h"

struct FilterTestImage {
  std::vector<uint8_t> buffer;
  TPLImage image{};

  FilterTestImage(int format, int width, int height, int padding = 0, bool bottomUp = false, int offset = 0) {
    static const int kBits[] = {16, 32, 32, 24, 8};
    int64_t rowBytes = TPLRowBytes(format, width);
    int64_t stride = rowBytes + padding;
    buffer.assign(size_t(stride * (height > 0 ? height : 1) + offset + 16), 0);
    uint8_t* base = buffer.data() + offset;
    image = {format, width, height, int32_t(stride), kBits[format], base};
    if (bottomUp) {
      image.pixels = base + stride * (height > 0 ? height - 1 : 0);
      image.stride = -int32_t(stride);
    }
  }

  uint8_t* Row(int y) { return image.pixels + ptrdiff_t(y) * image.stride; }
  uint8_t* Pixel(int x, int y) { return Row(y) + ptrdiff_t(x) * (image.bitsPerPixel / 8); }

  void FillRandom(uint32_t seed) {
    std::mt19937 rng(seed);
    for (auto& b : buffer) b = uint8_t(rng());
  }

  void Fill(uint8_t value) { std::memset(buffer.data(), value, buffer.size()); }

  // The rows' pixel bytes, top to bottom, without padding.
  std::vector<uint8_t> Bytes() const {
    std::vector<uint8_t> out;
    size_t rowBytes = size_t(TPLRowBytes(image.format, image.width));
    for (int y = 0; y < image.height; ++y) {
      const uint8_t* row = image.pixels + ptrdiff_t(y) * image.stride;
      out.insert(out.end(), row, row + rowBytes);
    }
    return out;
  }
};

// Owns a filter object until the end of a test.
struct FilterReleaser {
  void operator()(TPLFilter* filter) const { filter->Release(); }
};
template <typename Filter>
using FilterPtr = std::unique_ptr<Filter, FilterReleaser>;
