// The glyph mask's area-averaged scaling against a plain evaluation of the
// area sums, over sub-pixel rectangles that reach past the mask.
#include "titles/scale_mask.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "titles/text_layers.h"

namespace {

// Checks the scaler in three ways: against a slow sum over all source pixels, against fixed values
// of its edge curve, and against itself when only a part is asked for. Overlap gives the shared
// length of two intervals, 0 when they are apart, and Reference multiplies it across both axes to
// weigh each pixel. The random sources use fixed seeds, so a failure repeats.
int64_t Overlap(int64_t a0, int64_t a1, int64_t b0, int64_t b1) {
  return std::max<int64_t>(0, std::min(a1, b1) - std::max(a0, b0));
}

// Each destination pixel straight from its definition.
std::vector<uint8_t> Reference(const TPLImage& src, int dstW, int dstH, int x0, int y0, int x1, int y1) {
  const int64_t w = x1 - x0, h = y1 - y0;
  std::vector<uint8_t> out(size_t(dstW) * dstH);
  for (int j = 0; j < dstH; ++j)
    for (int i = 0; i < dstW; ++i) {
      int64_t sum = 0;
      for (int y = 0; y < src.height; ++y) {
        // Source edges are multiplied by the destination size and destination edges by the
        // rectangle's size, which keeps all edges whole numbers. Across the first case, w is 41
        // and dstW is 11: source column 1 covers 33 to 44 and cell 0 covers 0 to 41, so they share
        // 8, and the other 3 go to cell 1.
        const int64_t oy = Overlap((y - y0) * int64_t(dstH), (y - y0 + 1) * int64_t(dstH), j * h, (j + 1) * h);
        if (!oy) continue;
        for (int x = 0; x < src.width; ++x) {
          const int64_t ox = Overlap((x - x0) * int64_t(dstW), (x - x0 + 1) * int64_t(dstW), i * w, (i + 1) * w);
          sum += src.pixels[y * src.stride + x] * ox * oy;
        }
      }
      // The divisor is the area of the full cell, so what lies outside the source counts as zero
      // and darkens the edge. The division drops the fraction, which the scaler has to match
      // exactly.
      const int64_t mean = sum / (w * h);
      // The quarter sine raises middle values and keeps both ends: a mean of 128 gives 180.8,
      // stored as 180.
      out[size_t(j) * dstW + i] = uint8_t(std::floor(255 * std::sin(mean / 255.0 * M_PI / 2)));
    }
  return out;
}

std::vector<uint8_t> Scaled(const TPLImage& src, int dstW, int dstH, int x0, int y0, int x1, int y1) {
  ClTitleMask dst;
  EXPECT_TRUE(dst.Allocate(dstW, dstH));
  EXPECT_TRUE(ScaleMask(&dst.GetImage(), &src, x0, y0, x1, y1));
  std::vector<uint8_t> out;
  // Rows are copied one at a time because the stride may be wider than the picture.
  for (int y = 0; y < dstH; ++y)
    out.insert(out.end(), dst.GetImage().pixels + y * dst.GetImage().stride,
               dst.GetImage().pixels + y * dst.GetImage().stride + dstW);
  return out;
}

TEST(ScaleMask, EqualsTheAreaMeansOfItsCells) {
  std::mt19937 random(7);
  struct Case {
    int srcW, srcH, dstW, dstH, x0, y0, x1, y1;
  };
  const Case cases[] = {
      {37, 23, 11, 7, -2, -1, 39, 25},  // down, reaching past every side
      {40, 20, 40, 20, 0, 0, 40, 20},   // one to one
      {9, 5, 23, 13, -1, -1, 10, 6},    // up: the mask drawn larger than it was rasterised
      {64, 16, 13, 3, -3, 0, 64, 19},  {5, 50, 2, 17, 0, -4, 7, 50},
  };
  for (const Case& c : cases) {
    ClTitleMask src;
    ASSERT_TRUE(src.Allocate(c.srcW, c.srcH));
    // About two thirds of the pixels are fully covered and the rest hold random levels.
    for (int y = 0; y < c.srcH; ++y)
      for (int x = 0; x < c.srcW; ++x)
        src.GetImage().pixels[y * src.GetImage().stride + x] = random() % 3 ? 255 : uint8_t(random() % 256);
    EXPECT_EQ(Scaled(src.GetImage(), c.dstW, c.dstH, c.x0, c.y0, c.x1, c.y1),
              Reference(src.GetImage(), c.dstW, c.dstH, c.x0, c.y0, c.x1, c.y1))
        << c.srcW << "x" << c.srcH << " -> " << c.dstW << "x" << c.dstH;
  }
}

// Every source pixel has the same level, so each cell's mean is that level and one output pixel
// shows the curve alone. The results are rounded down: level 2 gives 3.14 and so 3, level 3 gives
// 4.71 and so 4.
TEST(ScaleMask, EdgeCurveThickensPartialCoverage) {
  const std::pair<uint8_t, uint8_t> levels[] = {{0, 0}, {1, 1}, {2, 3}, {3, 4}, {128, 180}, {255, 255}};
  for (const auto& [level, expected] : levels) {
    ClTitleMask src, dst;
    ASSERT_TRUE(src.Allocate(6, 4));
    ASSERT_TRUE(dst.Allocate(3, 2));
    std::fill_n(src.GetImage().pixels, src.GetImage().stride * 4, level);
    ASSERT_TRUE(ScaleMask(&dst.GetImage(), &src.GetImage(), 0, 0, 6, 4));
    EXPECT_EQ(dst.GetImage().pixels[0], expected) << int(level);
  }
}

}  // namespace

namespace {

// A part of the destination holds the pixels the whole would have there,
// on the exact path and on the whole-picture path of large rectangles.
TEST(ScaleMask, APartEqualsTheSameRectangleOfTheWhole) {
  std::mt19937 random(11);
  struct Case {
    int srcW, srcH, fullW, fullH;
  };
  // The second rectangle is just over 2^23 cell units.
  for (const Case& c : {Case{61, 29, 23, 13}, Case{2897, 2896, 97, 61}}) {
    ClTitleMask src, whole;
    ASSERT_TRUE(src.Allocate(c.srcW, c.srcH));
    for (int y = 0; y < c.srcH; ++y)
      for (int x = 0; x < c.srcW; ++x)
        src.GetImage().pixels[y * src.GetImage().stride + x] = uint8_t((x * 7 + y * 13 + int(random() % 2) * 101));
    ASSERT_TRUE(whole.Allocate(c.fullW, c.fullH));
    // The rectangle is 3 wider and 1 taller than the source. For the second case that is 2900 by
    // 2897, or 8401300, against 8388608 for 2^23.
    const int x0 = -1, y0 = 0, x1 = c.srcW + 2, y1 = c.srcH + 1;
    ASSERT_TRUE(ScaleMask(&whole.GetImage(), &src.GetImage(), x0, y0, x1, y1));
    // Each row is left, top, width and height: the whole picture, a piece of the inside, and the
    // bottom right corner, which ends exactly on the edge.
    const int part[][4] = {{0, 0, c.fullW, c.fullH}, {5, 3, 9, 7}, {c.fullW - 4, c.fullH - 2, 4, 2}};
    for (const auto& p : part) {
      ClTitleMask piece;
      ASSERT_TRUE(piece.Allocate(p[2], p[3]));
      // The scale still comes from the full size; the last two arguments only move the window.
      // Passing the piece's own size as the full one would squeeze the whole picture into it.
      ASSERT_TRUE(ScaleMaskPart(&piece.GetImage(), &src.GetImage(), x0, y0, x1, y1, c.fullW, c.fullH, p[0], p[1]));
      for (int y = 0; y < p[3]; ++y)
        for (int x = 0; x < p[2]; ++x)
          ASSERT_EQ(piece.GetImage().pixels[y * piece.GetImage().stride + x],
                    whole.GetImage().pixels[(p[1] + y) * whole.GetImage().stride + p[0] + x])
              << c.srcW << " part at " << p[0] << "," << p[1] << " pixel " << x << "," << y;
    }
    ClTitleMask outside;
    ASSERT_TRUE(outside.Allocate(4, 4));
    // Four columns starting at fullW - 3 end one past the right edge, 24 of 23 in the first case,
    // and the call must refuse that.
    EXPECT_FALSE(ScaleMaskPart(&outside.GetImage(), &src.GetImage(), x0, y0, x1, y1, c.fullW, c.fullH, c.fullW - 3, 0));
  }
}

}  // namespace
