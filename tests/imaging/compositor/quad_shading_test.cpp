#include "imaging/compositor/quad_shading.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "compositor_test_support.h"
#include "imaging/compositor/compositor_bitmap.h"

namespace {

using compositor_test::OwnedImage;

constexpr int kWidth = 100, kHeight = 24;

struct Grey {
  OwnedImage image{kWidth, kHeight, TPL_FORMAT_BGRA};
  ClCompositorBitmap record;
  explicit Grey(int32_t fieldMode = kCompositorWholeFrame) {
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        uint8_t* pixel = image.Row(y) + x * 4;
        pixel[0] = pixel[1] = pixel[2] = 200;
        pixel[3] = 77;
      }
    }
    record.Attach(image.image, 0);
    record.fieldMode = fieldMode;
  }
  const uint8_t* At(int x, int y) const { return image.Row(y) + x * 4; }
};

// u runs from 0 at the left side to 1 at the right side.
const ClCompositorVertex kQuad[4] = {{0, 0, 1, 10, 2}, {1, 0, 1, 90, 2}, {1, 0, 1, 90, 18}, {0, 0, 1, 10, 18}};

TEST(QuadShading, MultiplyUsesTheFixedPointRampIndexPerColumn) {
  Grey target;
  std::vector<uint32_t> ramp(64);
  for (int i = 0; i < 64; ++i) ramp[i] = uint32_t(i * 4) | 0xABCD0000u;  // only the low byte counts
  MapQuad(target.record, kQuad, ramp.data(), 64, 1);
  // Corners move to x + 0.5, y − 0.5: rows 2 to 17, columns 10 to 89, and
  // the index starts at (n − 1) × u(11) × 256 and steps by (n − 1) × du/dx × 256.
  const float left = 10.5f, right = 90.5f;
  const float slope = 1.0f / (right - left);
  const float scale = 63.0f * 256.0f;
  const int start = int(scale * ((11.0f - left) * slope));
  const int step = int(scale * slope);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      int expected = 200;
      if (y >= 2 && y < 18 && x >= 10 && x < 90) {
        const int entry = std::clamp((start + (x - 10) * step) >> 8, 0, 63);
        expected = (200 * int(ramp[entry] & 0xFF)) >> 8;
      }
      ASSERT_EQ(target.At(x, y)[0], expected) << x << "," << y;
      ASSERT_EQ(target.At(x, y)[2], expected) << x << "," << y;
      ASSERT_EQ(target.At(x, y)[3], 77);
    }
  }
}

TEST(QuadShading, AddSaturatesAndTheLastColumnIsNeverWritten) {
  Grey target;
  const uint32_t ramp[2] = {100, 100};
  const ClCompositorVertex everywhere[4] = {
      {0, 0, 1, -50, -50}, {1, 0, 1, 500, -50}, {1, 0, 1, 500, 500}, {0, 0, 1, -50, 500}};
  MapQuad(target.record, everywhere, ramp, 2, 0);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      ASSERT_EQ(target.At(x, y)[1], x == kWidth - 1 ? 200 : 255) << x << "," << y;
      ASSERT_EQ(target.At(x, y)[3], 77);
    }
  }
  const uint32_t full[1] = {255};
  Grey dark;
  MapQuad(dark.record, everywhere, full, 1, 1);
  EXPECT_EQ(dark.At(5, 5)[0], 199);  // (200 × 255) >> 8
}

// u beyond 0 and 1 points before the ramp's first entry and past its last:
// the entry used is the nearest end (the ramp is read nowhere else).
TEST(QuadShading, RampIndexStaysInsideTheRamp) {
  Grey target;
  const std::vector<uint32_t> ramp = {64, 128, 192, 255};
  const ClCompositorVertex wide[4] = {{-1, 0, 1, 10, 2}, {2, 0, 1, 90, 2}, {2, 0, 1, 90, 18}, {-1, 0, 1, 10, 18}};
  MapQuad(target.record, wide, ramp.data(), int(ramp.size()), 1);
  EXPECT_EQ(target.At(10, 8)[0], (200 * 64) >> 8);
  EXPECT_EQ(target.At(89, 8)[0], (200 * 255) >> 8);
}

// Corners move up by half a pixel, so a quad from row 0 starts above the
// frame: row 0 is still shaded.
TEST(QuadShading, QuadOfTheWholeFrameShadesRowZero) {
  Grey target;
  const uint32_t ramp[1] = {0};
  const ClCompositorVertex frame[4] = {
      {0, 0, 1, 0, 0}, {1, 0, 1, kWidth, 0}, {1, 0, 1, kWidth, kHeight}, {0, 0, 1, 0, kHeight}};
  MapQuad(target.record, frame, ramp, 1, 1);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      ASSERT_EQ(target.At(x, y)[0], x == kWidth - 1 ? 200 : 0) << x << "," << y;
    }
  }
}

TEST(QuadShading, CoincidingCornersMakeATriangle) {
  Grey target;
  const uint32_t ramp[1] = {0};
  // Corners 1 and 2 coincide within 0.0001: the triangle (10,2), (90,2), (10,18).
  const ClCompositorVertex quad[4] = {
      {0, 0, 1, 10, 2}, {0, 0, 1, 90, 2}, {0, 0, 1, 90.00005f, 2.00005f}, {0, 0, 1, 10, 18}};
  MapQuad(target.record, quad, ramp, 1, 1);
  EXPECT_EQ(target.At(12, 3)[0], 0);
  EXPECT_EQ(target.At(80, 3)[0], 0);
  EXPECT_EQ(target.At(80, 15)[0], 200);  // beyond the hypotenuse
  EXPECT_EQ(target.At(12, 16)[0], 0);
}

TEST(QuadShading, FieldModeShadesOnlyTheFieldsRows) {
  for (const int32_t mode : {kCompositorEvenRows, kCompositorOddRows}) {
    Grey target(mode);
    const uint32_t ramp[1] = {0};
    MapQuad(target.record, kQuad, ramp, 1, 1);
    for (int y = 2; y < 18; ++y) {
      const bool ownRow = (y & 1) == (mode == kCompositorOddRows ? 1 : 0);
      EXPECT_EQ(target.At(40, y)[0], ownRow ? 0 : 200) << mode << ":" << y;
    }
  }
}

TEST(QuadShading, GreyTargetsShadeTheirOneByte) {
  OwnedImage image(kWidth, kHeight, TPL_FORMAT_GRAY, 200);
  ClCompositorBitmap record;
  record.Attach(image.image, 0);
  const uint32_t ramp[1] = {128};
  MapQuad(record, kQuad, ramp, 1, 1);
  EXPECT_EQ(image.Row(5)[40], 100);
  EXPECT_EQ(image.Row(5)[5], 200);
}

}  // namespace
