/*
 * Checks the smoothing of polygon edges, which blends each pixel crossed by an edge with its
 * neighbours on both sides, weighted by where the line passes. Most tests paint a Picture with two
 * flat areas, run Smooth along their border and compare the result with hand-computed values or
 * with the area AreaAbove finds numerically. Others show that fields, picture borders and extreme
 * coordinates leave unrelated pixels alone. Mode 1 also takes the alpha of the two sides into
 * account.
 */
#include "imaging/compositor/edge_smoothing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <vector>

#include "compositor_test_support.h"
#include "imaging/compositor/compositor_bitmap.h"

namespace {

using compositor_test::OwnedImage;

constexpr int kSize = 64;

// A picture whose pixels get a value from their position: B, G, R (or the
// one byte) = value, alpha = 255.
struct Picture {
  // The record describes the pixels of image in place, so smoothing through record changes what At
  // and Bytes read.
  OwnedImage image;
  ClCompositorBitmap record;
  int bytes;
  Picture(int format, const std::function<int(int, int)>& value)
      : image(kSize, kSize, format), bytes(format == TPL_FORMAT_BGRA ? 4 : 1) {
    for (int y = 0; y < kSize; ++y) {
      for (int x = 0; x < kSize; ++x) {
        uint8_t* pixel = At(x, y);
        // Grey pictures have one byte per pixel, BGRA three colour bytes; the alpha is set
        // separately.
        for (int c = 0; c < std::min(bytes, 3); ++c) pixel[c] = uint8_t(value(x, y));
        if (bytes == 4) pixel[3] = 255;
      }
    }
    record.Attach(image.image, 0);
  }
  uint8_t* At(int x, int y) { return image.Row(y) + x * bytes; }
  // Copies the used bytes without row padding, so byte c of pixel (x, y) is at (y * kSize + x) *
  // bytes + c.
  std::vector<uint8_t> Bytes() const {
    std::vector<uint8_t> all;
    for (int y = 0; y < kSize; ++y) all.insert(all.end(), image.Row(y), image.Row(y) + kSize * bytes);
    return all;
  }
};

// Smooths the single edge between two points with a smoother made for this call.
void Smooth(Picture& picture, float x0, float y0, float x1, float y1, int mode = 0) {
  const ClCompositorVertex edge[2] = {{0, 0, 1, x0, y0}, {0, 0, 1, x1, y1}};
  ClEdgeSmoothing(picture.record, mode).DrawEdges(edge, 2, false);
}

// The step lies between rows 10 and 11.
int AboveOrBelow(int, int y) { return y <= 10 ? 0 : 200; }

TEST(EdgeSmoothing, HorizontalEdgeBlendsTheRowItCrosses) {
  for (const int format : {TPL_FORMAT_BGRA, TPL_FORMAT_GRAY}) {
    Picture picture(format, AboveOrBelow);
    const std::vector<uint8_t> before = picture.Bytes();
    Smooth(picture, 0, 10.25f, kSize, 10.25f);
    // The 32-bit smoothing leaves the first and the last column alone.
    const int first = format == TPL_FORMAT_BGRA ? 1 : 0, last = format == TPL_FORMAT_BGRA ? kSize - 2 : kSize - 1;
    const std::vector<uint8_t> after = picture.Bytes();
    for (int y = 0; y < kSize; ++y) {
      for (int x = 0; x < kSize; ++x) {
        for (int c = 0; c < picture.bytes; ++c) {
          const size_t at = size_t(y * kSize + x) * picture.bytes + c;
          const bool blended = y == 10 && x >= first && x <= last && c < 3;
          // The line at 10.25 leaves a quarter of row 10 above it: 0.25 × 0 from row 9 plus 0.75 ×
          // 200 from row 11 = 150.
          ASSERT_EQ(after[at], blended ? 150 : before[at]) << format << ": " << x << "," << y << "," << c;
        }
      }
    }
  }
}

TEST(EdgeSmoothing, FieldModeLeavesTheOtherFieldBitIdentical) {
  Picture picture(TPL_FORMAT_BGRA, [](int x, int y) { return (x * 7 + y * 31) % 256; });
  // Set after Attach, so a whole frame is treated as if only its odd rows were being drawn.
  picture.record.fieldMode = kCompositorOddRows;
  const std::vector<uint8_t> before = picture.Bytes();
  // Four directions: horizontal, slanting, steep and vertical.
  Smooth(picture, 0, 10.25f, kSize, 10.25f);
  Smooth(picture, 3, 0.5f, 50, 40.7f);
  Smooth(picture, 5, 2, 9, 60);
  Smooth(picture, 20.5f, 3, 20.5f, 60);
  const std::vector<uint8_t> after = picture.Bytes();
  for (int y = 0; y < kSize; y += 2) {
    for (int x = 0; x < kSize * 4; ++x) ASSERT_EQ(after[y * kSize * 4 + x], before[y * kSize * 4 + x]) << y;
  }
  EXPECT_NE(after, before);  // the odd rows were smoothed
}

TEST(EdgeSmoothing, VerticalEdgeBlendsTheColumnItCrosses) {
  Picture picture(TPL_FORMAT_BGRA, [](int x, int) { return x <= 20 ? 0 : 200; });
  Smooth(picture, 20.25f, 5, 20.25f, 25);
  // (1 − f) × right + f × left on rows 4 to 25.
  for (int y = 0; y < kSize; ++y) EXPECT_EQ(picture.At(20, y)[0], y >= 4 && y <= 25 ? 150 : 0) << y;
  EXPECT_EQ(picture.At(19, 10)[0], 0);
  EXPECT_EQ(picture.At(21, 10)[0], 200);
}

// The part of pixel (x, y) above the line y = a + s·x, by summing thin strips.
double AreaAbove(double a, double s, int x, int y) {
  double area = 0;
  for (int i = 0; i < 2000; ++i) {
    const double lineY = a + s * (x + (i + 0.5) / 2000);
    area += std::clamp(lineY - y, 0.0, 1.0) / 2000;
  }
  return area;
}

// A shallow edge: each crossed pixel becomes the blend of the pixels above
// and below weighted by the part of it that lies above the line.
TEST(EdgeSmoothing, ShallowEdgeWeightsByTheAreaAboveTheLine) {
  const double a = 10.3, s = 0.2;
  // The picture is split by pixel centres: 0 above the line, 200 below.
  auto side = [&](int x, int y) { return y + 0.5 < a + s * (x + 0.5) ? 0 : 200; };
  // True if the line passes through pixel (x, y) anywhere between its left and right sides.
  auto crossed = [&](int x, int y) {
    const double y0 = a + s * x, y1 = a + s * (x + 1);
    return std::max(y0, y1) > y && std::min(y0, y1) < y + 1;
  };
  Picture picture(TPL_FORMAT_BGRA, side);
  Smooth(picture, 4, float(a + s * 4), 60, float(a + s * 60));
  int checked = 0;
  // The first and last rows are skipped because the expected value needs a row on either side.
  for (int y = 1; y < kSize - 1; ++y) {
    for (int x = 0; x < kSize; ++x) {
      const int value = picture.At(x, y)[0];
      if (x < 4 || x > 60 || !crossed(x, y)) {  // the walk ends in the pixel holding the end
        ASSERT_EQ(value, side(x, y)) << x << "," << y;
        continue;
      }
      // Where the line crosses two pixels of a column, the lower one blends with an already
      // changed neighbour, so the original values no longer predict it.
      if (crossed(x, y - 1)) continue;  // its upper neighbour was smoothed first
      const double w = AreaAbove(a, s, x, y);
      // The blend is truncated.
      ASSERT_NEAR(value, w * side(x, y - 1) + (1 - w) * side(x, y + 1) - 0.5, 1.0) << x << "," << y;
      ++checked;
    }
  }
  // Guards against the skips above leaving almost nothing checked.
  EXPECT_GT(checked, 30);
}

TEST(EdgeSmoothing, SteepEdgeBlendsAcrossColumns) {
  auto side = [](int x, int y) { return x + 0.5 < 10 + 0.25 * y ? 0 : 200; };
  Picture picture(TPL_FORMAT_BGRA, side);
  Smooth(picture, 10, 0, 25, 60);  // x = 10 + y / 4
  int blended = 0;
  // The rows at both ends of the edge are left out.
  for (int y = 2; y < 58; ++y) {
    for (int x = 0; x < kSize; ++x) {
      const int value = picture.At(x, y)[0];
      // A blend of 0 and 200 cannot leave that range; weights outside 0 to 1 would show here.
      ASSERT_GE(value, 0);
      ASSERT_LE(value, 200);
      const double lineX = 10 + 0.25 * (y + 0.5);
      // Pixels whose centre is more than 1.5 columns from the line must keep their value.
      if (std::fabs(x + 0.5 - lineX) > 1.5) {
        ASSERT_EQ(value, side(x, y)) << x << "," << y;
      }
      blended += value != 0 && value != 200;
    }
  }
  EXPECT_GT(blended, 40);
}

TEST(EdgeSmoothing, AlphaAwareTakesTheColourOfTheOpaqueSide) {
  Picture picture(TPL_FORMAT_BGRA, AboveOrBelow);
  for (int y = 11; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) picture.At(x, y)[3] = 0;  // below the edge: transparent
  }
  Smooth(picture, 0, 10.25f, kSize, 10.25f, 1);
  EXPECT_EQ(picture.At(30, 10)[3], 63);  // 0.25 × 255 + 0.75 × 0
  EXPECT_EQ(picture.At(30, 10)[0], 0);   // the colour of the opaque row above
  EXPECT_EQ(picture.At(30, 9)[3], 255);

  Picture clear(TPL_FORMAT_BGRA, AboveOrBelow);
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) clear.At(x, y)[3] = 100;
  }
  Smooth(clear, 0, 10.25f, kSize, 10.25f, 1);
  // With alpha 100 on both sides neither is opaque, so the blended pixel becomes fully transparent
  // instead of keeping 100.
  EXPECT_EQ(clear.At(30, 10)[3], 0);
  EXPECT_EQ(clear.At(30, 10)[0], 0);  // colour kept
}

TEST(EdgeSmoothing, EdgesAtTheBorderAreLeftAlone) {
  Picture picture(TPL_FORMAT_BGRA, [](int x, int y) { return (x * 13 + y * 5) % 256; });
  const std::vector<uint8_t> before = picture.Bytes();
  // The four lines run inside column 0, row 0, column 62 and row 62; the last index is 63.
  Smooth(picture, 0.5f, 3, 0.7f, 50);
  Smooth(picture, 3, 0.2f, 50, 0.9f);
  Smooth(picture, kSize - 1.5f, 3, kSize - 1.2f, 50);
  Smooth(picture, 3, kSize - 1.5f, 50, kSize - 1.1f);
  EXPECT_EQ(picture.Bytes(), before);
}

// Random and extreme edges, whole frames and fields, every kind: nothing is
// read or written outside the picture (the sanitizers watch).
TEST(EdgeSmoothing, AnyEdgeStaysInsideThePicture) {
  std::mt19937 random(11);
  std::uniform_real_distribution<float> position(-20, kSize + 20);
  // Points fall up to 20 pixels outside the picture on each side, so many edges need clipping.
  for (const int format : {TPL_FORMAT_BGRA, TPL_FORMAT_GRAY, TPL_FORMAT_YUY2}) {
    for (const int32_t fieldMode : {kCompositorWholeFrame, kCompositorEvenRows, kCompositorOddRows}) {
      OwnedImage image(kSize, kSize, format, 90);
      ClCompositorBitmap record;
      record.Attach(image.image, 0);
      record.fieldMode = fieldMode;
      for (const int mode : {0, 1}) {
        ClEdgeSmoothing smoothing(record, mode);
        std::vector<ClCompositorVertex> polygon;
        for (int i = 0; i < 200; ++i) polygon.push_back({0, 0, 1, position(random), position(random)});
        // The 200 points form one polygon, so each edge starts where the one before it ended.
        smoothing.DrawEdges(polygon.data(), int(polygon.size()), true);
        // Far beyond what an int can hold, so limits must be applied before any conversion to
        // whole pixels. The NAN vertex fails every ordered comparison, which a plain range test
        // can let through.
        const float far = 1e30f;
        const ClCompositorVertex extreme[5] = {{0, 0, 1, -far, 0.5f},
                                               {0, 0, 1, far, 1.5f},
                                               {0, 0, 1, 1.5f, far},
                                               {0, 0, 1, 0.5f, -far},
                                               {0, 0, 1, NAN, 3}};
        smoothing.DrawEdges(extreme, 5, true);
        // Points exactly on the borders: kSize itself is one past the last column or row.
        const ClCompositorVertex rims[4] = {
            {0, 0, 1, 0, 0}, {0, 0, 1, kSize, 0.5f}, {0, 0, 1, kSize - 0.5f, kSize}, {0, 0, 1, 0.5f, kSize - 0.5f}};
        smoothing.DrawEdges(rims, 4, true);
      }
    }
  }
}

}  // namespace
