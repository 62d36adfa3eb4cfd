/*
 * Checks colour arithmetic by colour kind and the basic operations of a bitmap descriptor: layout,
 * allocation, fill, sub-pictures and alpha. A sub-picture shares its parent's memory, so writes
 * through one are checked through the other.
 */
#include "imaging/bitmap.h"

#include <gtest/gtest.h>

TEST(Rgb, AddAndLevel) {
  const struct {
    int kind;
    uint8_t bytes[4];
    int amount;
    uint8_t expected[4];
    int level;
  } cases[] = {{TPL_COLOR_YUY2, {10, 20, 250, 40}, 10, {20, 20, 255, 40}, 20},
               {TPL_COLOR_RGBA, {10, 20, 250, 40}, 10, {20, 30, 255, 40}, 101},
               {TPL_COLOR_RGB, {10, 20, 30, 40}, -15, {0, 5, 15, 40}, 6},
               {TPL_COLOR_YUVA, {10, 20, 30, 40}, 1000, {255, 20, 30, 40}, 255},
               {TPL_COLOR_GRAY, {10, 20, 30, 40}, 5, {10, 20, 30, 40}, 0}};
  for (const auto& c : cases) {
    ClRgb color(c.bytes[0], c.bytes[1], c.bytes[2], c.bytes[3]);
    color.kind = c.kind;
    color.Add(c.amount);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(color.bytes[i], c.expected[i]) << c.kind << " byte " << i;
    EXPECT_EQ(color.GetLevel(), c.level) << c.kind;
  }
  const ClRgb packed(0x11223344u);
  // The lowest byte of the packed value comes first.
  EXPECT_EQ(packed.bytes[0], 0x44);
  EXPECT_EQ(packed.bytes[3], 0x11);
  EXPECT_EQ(packed.kind, TPL_COLOR_RGBA);
  EXPECT_EQ(packed.GetValue(), 0x11223344u);
}

TEST(Bitmap, DescriptorOperations) {
  const int bits[] = {16, 32, 32, 24, 8, 0, 0};
  for (int format = 0; format < 6; ++format) EXPECT_EQ(ClBitmap::BitsPerPixel(format), bits[format]);
  EXPECT_EQ(ClBitmap::BitsPerPixel(-1), 0);

  ClBitmap layout;
  ASSERT_TRUE(layout.SetLayout(5, 3, 0, TPL_FORMAT_BGR));
  // 5 pixels × 3 bytes = 15, rounded up to 16.
  EXPECT_EQ(layout.stride, 16);
  EXPECT_FALSE(layout.HasPixels());
  EXPECT_FALSE(layout.Fill(0, TPL_COLOR_RGBA)) << "nothing to draw into";
  layout.Free();  // no buffer: nothing freed
  EXPECT_EQ(layout.pixels, nullptr);
  EXPECT_FALSE(layout.SetLayout(5, 3, 0, 9));

  ClBitmap picture(6, 4, TPL_FORMAT_BGRA);
  ASSERT_TRUE(picture.HasPixels());
  EXPECT_EQ(picture.Height(), 4);
  ASSERT_TRUE(picture.Fill(0x00000000u, TPL_COLOR_RGBA));
  EXPECT_TRUE(picture.IsAlphaZero());
  ClBitmap sub;
  picture.SubImage(&sub, ClBitmapRect{2, 1, 3, 2});
  // One row down plus 2 pixels × 4 bytes.
  EXPECT_EQ(sub.pixels, picture.pixels + picture.stride + 8);
  EXPECT_EQ(sub.width, 3);
  EXPECT_EQ(sub.height, 2);
  EXPECT_EQ(sub.stride, picture.stride);
  ASSERT_TRUE(sub.SetOpaque());
  EXPECT_FALSE(picture.IsAlphaZero());
  EXPECT_EQ(picture.pixels[picture.stride + 8 + 3], 255);
  // Pixel 1 of the same row, just left of the rectangle.
  EXPECT_EQ(picture.pixels[picture.stride + 4 + 3], 0) << "outside the sub-picture";
  picture.Free();
  EXPECT_EQ(picture.pixels, nullptr);

  ClBitmap grey(3, 3, TPL_FORMAT_GRAY);
  // Grey has no alpha, so both alpha operations answer false.
  EXPECT_FALSE(grey.IsAlphaZero());
  EXPECT_FALSE(grey.SetOpaque());
  grey.Free();
  EXPECT_FALSE(ClBitmap().Allocate(0, 3, TPL_FORMAT_BGRA));
  ClBitmap failed(-1, 3, TPL_FORMAT_BGRA);
  EXPECT_EQ(failed.pixels, nullptr);
}
