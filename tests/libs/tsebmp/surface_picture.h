// Pictures for the compositing library's tests: a bitmap record over a
// buffer the test owns, and an independent bilinear reference sampler.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "plugin_api/compositor_bitmap_record.h"

namespace tsebmp_test {

struct Picture {
  ClCompositorBitmapRecord record{};
  std::vector<uint8_t> bytes;

  Picture(int32_t width, int32_t height, int32_t kind, uint8_t fill = 0) {
    const int32_t pixelBytes = kind == kCompositorKindBgra ? 4 : kind == kCompositorKindYuy2 ? 2 : 1;
    record.width = width;
    record.height = height;
    record.stride = (width * pixelBytes + 3) / 4 * 4;
    record.bytesPerPixel = pixelBytes;
    record.kind = kind;
    bytes.assign(size_t(record.stride) * height, fill);
    record.pixels = bytes.data();
  }
  Picture(const Picture&) = delete;

  uint8_t* At(int32_t x, int32_t y) {
    return record.pixels + intptr_t{y} * record.stride + intptr_t{x} * record.bytesPerPixel;
  }

  void FillNoise(uint32_t seed) {
    std::mt19937 random(seed);
    for (auto& byte : bytes) byte = uint8_t(random());
  }
};

// Bilinear sample of channel `channel` at texture position (x, y) (pixel
// centres at integers), clamped to the picture, rounded to the nearest byte.
inline int ReferenceSample(Picture& texture, int channel, double x, double y) {
  const double maxX = texture.record.width - 1, maxY = texture.record.height - 1;
  x = std::fmin(std::fmax(x, 0.0), maxX);
  y = std::fmin(std::fmax(y, 0.0), maxY);
  const int x0 = int(std::floor(x)), y0 = int(std::floor(y));
  const int x1 = std::min(x0 + 1, texture.record.width - 1), y1 = std::min(y0 + 1, texture.record.height - 1);
  const double fx = x - x0, fy = y - y0;
  auto value = [&](int px, int py) { return double(texture.At(px, py)[channel]); };
  const double top = value(x0, y0) * (1 - fx) + value(x1, y0) * fx;
  const double bottom = value(x0, y1) * (1 - fx) + value(x1, y1) * fx;
  return int(std::lround(top * (1 - fy) + bottom * fy));
}

// A vertex: texture u, v, w, screen x, y.
struct Vertex {
  float u, v, w, x, y;
};

}  // namespace tsebmp_test
