#include "platform/yuv_rows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "platform/picture_to_yuv.h"

namespace {

// Rows of random pixels with some runs of extremes, so saturating steps
// would show; spare bytes after the picture for the kernels' reach.
std::vector<uint8_t> RandomPixels(int width, int height, int bytesPerPixel, uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * bytesPerPixel + 64);
  for (size_t i = 0; i < pixels.size(); ++i) {
    const uint32_t r = random();
    pixels[i] = (r & 0x300) == 0 ? ((r & 0x400) ? 255 : 0) : static_cast<uint8_t>(r);
  }
  return pixels;
}

struct Planes {
  int width, height;
  std::vector<uint8_t> y, u, v;
};

Planes RunKernel(vryuv::RowPairKernel kernel, const std::vector<uint8_t>& pixels, int width, int height,
                 int bytesPerPixel) {
  const int cw = (width + 1) / 2, ch = (height + 1) / 2;
  Planes out{width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height),
             std::vector<uint8_t>(static_cast<size_t>(cw) * ch), std::vector<uint8_t>(static_cast<size_t>(cw) * ch)};
  const size_t rowBytes = static_cast<size_t>(width) * bytesPerPixel;
  for (int y = 0; y < height; y += 2) {
    const vryuv::RowPair rows{&pixels[rowBytes * std::max(y - 1, 0)],
                              &pixels[rowBytes * y],
                              &pixels[rowBytes * (y + 1)],
                              &pixels[rowBytes * std::min(y + 2, height - 1)],
                              &out.y[static_cast<size_t>(width) * y],
                              &out.y[static_cast<size_t>(width) * (y + 1)],
                              &out.u[static_cast<size_t>(cw) * (y / 2)],
                              &out.v[static_cast<size_t>(cw) * (y / 2)]};
    kernel(rows, 0, width, bytesPerPixel);
  }
  return out;
}

}  // namespace

// The vector kernel writes the plain kernel's bytes for every width (whole
// groups and tails) and both pixel sizes.
TEST(YuvRows, VectorKernelWritesThePlainKernelsBytes) {
  const vryuv::RowPairKernel vector = vryuv::Avx2RowPairKernel();
  if (!vector) GTEST_SKIP() << "no AVX2 on this processor";
  for (const int bytesPerPixel : {3, 4}) {
    for (int width = 2; width <= 72; width += 2) {
      for (const int height : {2, 4, 6}) {
        SCOPED_TRACE(testing::Message() << width << "x" << height << " bytes " << bytesPerPixel);
        const std::vector<uint8_t> pixels = RandomPixels(width, height, bytesPerPixel, width * 31 + height);
        const Planes want = RunKernel(vryuv::ConvertRowPairPlain, pixels, width, height, bytesPerPixel);
        const Planes got = RunKernel(vector, pixels, width, height, bytesPerPixel);
        EXPECT_EQ(got.y, want.y);
        EXPECT_EQ(got.u, want.u);
        EXPECT_EQ(got.v, want.v);
      }
    }
  }
}

// Against the formulas: BT.601 limited-range luma per pixel; chroma from
// the mean of each block's two columns, down the rows weighted 1, 3, 3, 1
// over the row above, the pair and the row below (the edge rows repeated),
// each rounded to the nearest step.
TEST(YuvRows, SamplesAreTheFormulasRounded) {
  constexpr int kWidth = 38, kHeight = 10, kBytes = 4;
  const std::vector<uint8_t> pixels = RandomPixels(kWidth, kHeight, kBytes, 7);
  VrPictureToYuv converter;
  const int cw = (kWidth + 1) / 2;
  std::vector<uint8_t> y(kWidth * kHeight), u(cw * ((kHeight + 1) / 2)), v(u.size());
  uint8_t* const planes[3] = {y.data(), u.data(), v.data()};
  const int strides[3] = {kWidth, cw, cw};
  ASSERT_TRUE(converter.Convert(pixels.data(), kWidth * kBytes, kWidth, kHeight, kBytes, planes, strides));
  auto at = [&](int x, int row, int channel) {
    row = std::clamp(row, 0, kHeight - 1);
    return double(pixels[(static_cast<size_t>(row) * kWidth + x) * kBytes + channel]);
  };
  constexpr double kTolerance = 0.5 + 0.02;  // rounding, and the weights' fixed-point steps
  for (int row = 0; row < kHeight; ++row)
    for (int x = 0; x < kWidth; ++x) {
      const double luma = 16 + 219.0 / 255 * (0.114 * at(x, row, 0) + 0.587 * at(x, row, 1) + 0.299 * at(x, row, 2));
      EXPECT_NEAR(y[row * kWidth + x], luma, kTolerance) << x << "," << row;
    }
  for (int row = 0; row < (kHeight + 1) / 2; ++row)
    for (int x = 0; x < cw; ++x) {
      double mean[3] = {0, 0, 0};
      constexpr double kRowWeights[4] = {1, 3, 3, 1};
      for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 4; ++r)
          mean[c] += kRowWeights[r] * (at(2 * x, 2 * row - 1 + r, c) + at(2 * x + 1, 2 * row - 1 + r, c)) / 16;
      const double scale = 224.0 / 255;
      const double cb = 128 + scale * (0.5 * mean[0] - 0.331264 * mean[1] - 0.168736 * mean[2]);
      const double cr = 128 + scale * (-0.081312 * mean[0] - 0.418688 * mean[1] + 0.5 * mean[2]);
      EXPECT_NEAR(u[row * cw + x], cb, kTolerance) << x << "," << row;
      EXPECT_NEAR(v[row * cw + x], cr, kTolerance) << x << "," << row;
    }
}
