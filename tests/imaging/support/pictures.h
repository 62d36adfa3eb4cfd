// Owned test pictures with deterministic contents.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "imaging/tpl/image.h"

namespace testimg {

// A picture whose pixels live as long as it does; the stride may carry padding.
struct Picture : TPLImage {
  Picture(int w, int h, int f, int padding = 0) {
    const int rowBytes = static_cast<int>(TPLRowBytes(f, w)) + padding;
    storage.assign(static_cast<size_t>(rowBytes) * (h > 0 ? h : 1), 0);
    EXPECT_EQ(TPLInitImage(this, w, h, f, rowBytes, storage.data()), TPL_OK);
  }
  Picture(const Picture& other) : TPLImage(other), storage(other.storage) { pixels = storage.data(); }
  Picture& operator=(const Picture&) = delete;

  uint8_t* At(int x, int y) { return pixels + y * stride + x * (bitsPerPixel / 8); }
  const uint8_t* At(int x, int y) const { return pixels + y * stride + x * (bitsPerPixel / 8); }
  uint32_t Pixel(int x, int y) const {
    uint32_t v = 0;
    memcpy(&v, At(x, y), bitsPerPixel / 8);
    return v;
  }
  void SetPixel(int x, int y, uint32_t v) { memcpy(At(x, y), &v, bitsPerPixel / 8); }
  // Fills every byte (padding too) from a seeded generator.
  Picture& Randomize(uint32_t seed) {
    for (uint8_t& b : storage) {
      seed = seed * 1664525u + 1013904223u;
      b = static_cast<uint8_t>(seed >> 24);
    }
    return *this;
  }
  bool SameBytes(const Picture& other) const { return storage == other.storage; }

  std::vector<uint8_t> storage;
};

}  // namespace testimg
