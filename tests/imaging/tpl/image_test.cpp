/*
 * Checks the image calls by what they return and write: status codes, descriptor fields and exact
 * bytes. Some error cases pass arguments that are wrong in several ways at once, which pins down
 * the check that must come first. The result cases compare fills, blends, mixes, copies and
 * conversions with worked numbers, with the same work done in separate steps, or with the
 * reference model. Images that need memory of their own sit in a guard that frees them, while the
 * others describe vectors local to the test. The photograph test switches the installed kernel
 * table and selects again at its end.
 */
#include "imaging/tpl/image.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "imaging/tpl/cpu_detect.h"
#include "imaging/tpl/kernel_table.h"
#include "reference_model.h"
#include "test_pictures.h"

namespace {

using namespace tpltest;

// Creates an image and frees it at scope exit. The constructor uses EXPECT, so a failed creation
// is reported but the object lives on without pixels, which is why the destructor tests the
// pointer first. Tests that need a variant copy only the inner descriptor, which frees nothing.
struct OwnedImage {
  TPLImage image{};
  OwnedImage(int w, int h, int format) { EXPECT_EQ(TPLCreateImage(&image, w, h, format), TPL_OK); }
  ~OwnedImage() {
    if (image.pixels) (void)TPLFreeImage(&image);  // it has pixels: cannot fail
  }
  TPLImage* operator->() { return &image; }
  TPLImage* get() { return &image; }
  // Here x counts bytes, not pixels, so BGRA callers pass x * 4. The stride is widened before the
  // multiplication, which also keeps a negative stride correct.
  uint8_t* at(int x, int y) { return image.pixels + static_cast<ptrdiff_t>(image.stride) * y + x; }
};

TEST(ImageTest, CreateUsesTheDefaultStride) {
  struct Case {
    int width, format, stride, bits;
  };
  // The default stride is the row's bytes rounded up to a multiple of 4: five BGR pixels take 15
  // bytes and get 16, one grey pixel gets 4. YUY2 first rounds the width up to whole pairs, so 3
  // pixels take 2 pairs, or 8 bytes.
  for (const Case& c : {Case{3, TPL_FORMAT_YUY2, 8, 16}, Case{5, TPL_FORMAT_BGR, 16, 24},
                        Case{1, TPL_FORMAT_GRAY, 4, 8}, Case{3, TPL_FORMAT_YUVA, 12, 32}}) {
    OwnedImage image(c.width, 2, c.format);
    EXPECT_EQ(image->stride, c.stride);
    EXPECT_EQ(image->bitsPerPixel, c.bits);
    EXPECT_NE(image->pixels, nullptr);
  }
}

TEST(ImageTest, CreateChecksInOrder) {
  TPLImage image{};
  // Pointer, size and format are all wrong here, and the null pointer must win. The next line
  // drops the null and shows that size is reported before format.
  EXPECT_EQ(TPLCreateImage(nullptr, 0, 0, 9), TPL_ERR_NULL);
  EXPECT_EQ(TPLCreateImage(&image, 0, 5, 9), TPL_ERR_SIZE);
  EXPECT_EQ(TPLCreateImage(&image, 5, -1, 1), TPL_ERR_SIZE);
  // Formats run from 0 to 4, so 5 is the first invalid number.
  EXPECT_EQ(TPLCreateImage(&image, 5, 5, 5), TPL_ERR_FORMAT);
  // A row longer than a 32-bit stride can hold is a size error, not a wrap.
  EXPECT_EQ(TPLCreateImage(&image, 600000000, 1, TPL_FORMAT_BGRA), TPL_ERR_SIZE);
  // Every creation above failed, so the descriptor must still be without pixels.
  EXPECT_EQ(TPLFreeImage(&image), TPL_ERR_NULL);  // no pixels: nothing to free
  EXPECT_EQ(TPLFreeImage(nullptr), TPL_ERR_NULL);
}

TEST(ImageTest, InitDescribesACallersBuffer) {
  uint8_t buffer[64];
  TPLImage image;
  // A stride of 0 asks for the default one, so 15 bytes of BGR become 16 as in TPLCreateImage.
  EXPECT_EQ(TPLInitImage(&image, 5, 2, TPL_FORMAT_BGR, 0, buffer), TPL_OK);
  EXPECT_EQ(image.stride, 16);
  EXPECT_EQ(image.pixels, buffer);
  // With a negative stride the pixel pointer names the top row, which lies last in memory: row 0
  // starts at buffer + 20 and row 1 at buffer + 0.
  EXPECT_EQ(TPLInitImage(&image, 5, 2, TPL_FORMAT_BGR, -20, buffer + 20), TPL_OK);
  EXPECT_EQ(image.stride, -20);
  EXPECT_EQ(TPLInitImage(&image, 5, 2, 7, 0, buffer), TPL_ERR_FORMAT);
  EXPECT_EQ(TPLInitImage(nullptr, 5, 2, 1, 0, buffer), TPL_ERR_NULL);
}

// Returns the four bytes that a colour becomes in the given format. The 0xEE prefill makes a byte
// that the call leaves unwritten show up in the comparison.
std::vector<uint8_t> ColorBytes(int format, uint32_t color, int kind) {
  std::vector<uint8_t> out(4, 0xEE);
  EXPECT_EQ(TPLConvertColor(out.data(), format, color, kind), TPL_OK);
  return out;
}

TEST(ImageTest, ConvertColorTable) {
  using V = std::vector<uint8_t>;
  const uint32_t blueHalf = 0x80FF0000;  // R 0, G 0, B 255, A 128
  EXPECT_EQ(ColorBytes(TPL_FORMAT_BGRA, blueHalf, TPL_COLOR_RGBA), (V{255, 0, 0, 128}));
  // The RGB kind carries no alpha, so the 0x80 in the top byte is ignored and the pixel becomes
  // opaque.
  EXPECT_EQ(ColorBytes(TPL_FORMAT_BGRA, blueHalf, TPL_COLOR_RGB), (V{255, 0, 0, 255}));
  EXPECT_EQ(ColorBytes(TPL_FORMAT_BGR, blueHalf, TPL_COLOR_RGBA), (V{255, 0, 0, 255}));
  EXPECT_EQ(ColorBytes(TPL_FORMAT_BGRA, 0x40808080, TPL_COLOR_YUVA), (V{128, 128, 128, 0x40}));
  // A YUY2 colour holds first luma, U, second luma and V from the lowest byte up. Going to YUVA
  // keeps the first luma and both chroma bytes, drops the second luma 0x33 and sets alpha to 255;
  // going to grey repeats the first luma.
  EXPECT_EQ(ColorBytes(TPL_FORMAT_YUY2, 0x44332211, TPL_COLOR_YUY2), (V{0x11, 0x22, 0x33, 0x44}));
  EXPECT_EQ(ColorBytes(TPL_FORMAT_YUVA, 0x44332211, TPL_COLOR_YUY2), (V{0x11, 0x22, 0x44, 255}));
  EXPECT_EQ(ColorBytes(TPL_FORMAT_GRAY, 0x44332211, TPL_COLOR_YUY2), (V{0x11, 0x11, 0x11, 0x11}));
  // Pure red has luma 76, U 84 and V 255. The YUY2 result stores that luma twice, and the YUVA
  // result below keeps the alpha 0x7F in its last byte.
  EXPECT_EQ(ColorBytes(TPL_FORMAT_YUY2, 0x000000FF, TPL_COLOR_RGBA), (V{76, 84, 76, 255}));
  EXPECT_EQ(ColorBytes(TPL_FORMAT_YUVA, 0x7F0000FF, TPL_COLOR_RGBA), (V{76, 84, 255, 0x7F}));
  EXPECT_EQ(ColorBytes(TPL_FORMAT_GRAY, 0x000000FF, TPL_COLOR_RGB), (V{76, 76, 76, 76}));
  EXPECT_EQ(ColorBytes(TPL_FORMAT_YUY2, 0x5A, TPL_COLOR_GRAY), (V{0x5A, 128, 0x5A, 128}));
  EXPECT_EQ(ColorBytes(TPL_FORMAT_YUVA, 0x5A, TPL_COLOR_GRAY), (V{0x5A, 128, 128, 255}));
  EXPECT_EQ(ColorBytes(TPL_FORMAT_BGR, 0x5A, TPL_COLOR_GRAY), (V{0x5A, 0x5A, 0x5A, 255}));
  uint8_t out[4];
  // An unknown pixel format and an unknown colour kind share one error code; the first call has a
  // bad format, the second a bad kind.
  EXPECT_EQ(TPLConvertColor(out, 5, 0, 1), TPL_ERR_FORMAT);
  EXPECT_EQ(TPLConvertColor(out, 1, 0, 5), TPL_ERR_FORMAT);

  TPLColor c;
  EXPECT_EQ(TPLRgbToYuv(&c, 0x200000FF), TPL_OK);
  // From the low byte up this is Y 0x4C (76), U 0x54 (84), V 0xFF and the untouched alpha 0x20.
  EXPECT_EQ(c.value, 0x20FF544Cu);
  EXPECT_EQ(c.kind, TPL_COLOR_YUVA);
  // Chroma of 0x80 is neutral, so luma 0x64 comes back as the same value in R, G and B, again with
  // alpha kept.
  EXPECT_EQ(TPLYuvToRgb(&c, 0x11808064), TPL_OK);
  EXPECT_EQ(c.value, 0x11646464u);
  EXPECT_EQ(c.kind, TPL_COLOR_RGBA);
}

TEST(ImageTest, FillWritesEveryPixel) {
  OwnedImage bgra(3, 2, TPL_FORMAT_BGRA);
  EXPECT_EQ(TPLFillImage(bgra.get(), 0x80FF0000, TPL_COLOR_RGBA), TPL_OK);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(std::memcmp(bgra.at(x * 4, y), "\xFF\x00\x00\x80", 4), 0);
  // An odd YUY2 row gets its last pixel too.
  OwnedImage yuy2(5, 1, TPL_FORMAT_YUY2);
  // Five pixels take three pairs, or 12 bytes. They are cleared first so that the last pair, at
  // byte 8, can only match if the fill wrote it.
  std::memset(yuy2->pixels, 0, 12);
  EXPECT_EQ(TPLFillImage(yuy2.get(), 0x44332211, TPL_COLOR_YUY2), TPL_OK);
  EXPECT_EQ(std::memcmp(yuy2.at(8, 0), "\x11\x22\x33\x44", 4), 0);
  EXPECT_EQ(TPLFillImage(yuy2.get(), 0, 9), TPL_ERR_FORMAT);
  TPLImage empty{};
  EXPECT_EQ(TPLFillImage(&empty, 0, 1), TPL_ERR_NULL);
}

TEST(ImageTest, BlendChecksAndResults) {
  OwnedImage dst(4096, 1, TPL_FORMAT_BGRA), src(4096, 1, TPL_FORMAT_BGRA);
  ASSERT_EQ(TPLFillImage(dst.get(), 0x40102030, TPL_COLOR_RGBA), TPL_OK);
  ASSERT_EQ(TPLFillImage(src.get(), 0xFF0000FF, TPL_COLOR_RGBA), TPL_OK);  // opaque red
  // Weight 4096 is the full weight, so an opaque source replaces the target completely, alpha
  // included.
  EXPECT_EQ(TPLBlendImage(dst.get(), src.get(), 4096), TPL_OK);
  // ASSERT stops at the first wrong pixel instead of printing up to 4096 failures.
  for (int x = 0; x < 4096; ++x) ASSERT_EQ(std::memcmp(dst.at(x * 4, 0), "\x00\x00\xFF\xFF", 4), 0);

  OwnedImage grayA(4, 2, TPL_FORMAT_GRAY), grayB(4, 2, TPL_FORMAT_GRAY), shorter(4096, 2, TPL_FORMAT_BGRA);
  // Grey images cannot be blended even when both agree in format and size. The next two calls
  // differ in height (1 row against 2) and exceed the largest weight, 4096.
  EXPECT_EQ(TPLBlendImage(grayA.get(), grayB.get(), 10), TPL_ERR_FORMAT);
  EXPECT_EQ(TPLBlendImage(dst.get(), shorter.get(), 10), TPL_ERR_SIZE);
  EXPECT_EQ(TPLBlendImage(dst.get(), src.get(), 5000), TPL_ERR_PARAM);

  // BGR blends by the byte mix over exactly the row's bytes.
  std::vector<uint8_t> a(9 * 2, 100), b(9 * 2, 200);
  TPLImage ia, ib;
  ASSERT_EQ(TPLInitImage(&ia, 3, 2, TPL_FORMAT_BGR, 9, a.data()), TPL_OK);
  ASSERT_EQ(TPLInitImage(&ib, 3, 2, TPL_FORMAT_BGR, 9, b.data()), TPL_OK);
  // Each byte becomes (100 * 3072 + 200 * 1024) / 4096 = 125. The rows are 9 bytes with no
  // padding, so a kernel that ran one byte over would mix the start of row 1 twice and give 143
  // there.
  EXPECT_EQ(TPLBlendImage(&ia, &ib, 1024), TPL_OK);
  EXPECT_EQ(a, std::vector<uint8_t>(18, 125));
}

TEST(ImageTest, MixImagesChecksAndResults) {
  // YUY2 of width 3 holds two whole pairs, 8 bytes a row; tight rows here.
  TPLImage ia, ib, io;
  std::vector<uint8_t> ya(8 * 3, 0), yb(8 * 3, 255), yo(8 * 3, 7);
  ASSERT_EQ(TPLInitImage(&ia, 3, 3, TPL_FORMAT_YUY2, 8, ya.data()), TPL_OK);
  ASSERT_EQ(TPLInitImage(&ib, 3, 3, TPL_FORMAT_YUY2, 8, yb.data()), TPL_OK);
  ASSERT_EQ(TPLInitImage(&io, 3, 3, TPL_FORMAT_YUY2, 8, yo.data()), TPL_OK);
  // Equal weights give 255 / 2 = 127.5, which is truncated to 127. The output starts at 7, so an
  // unwritten byte of the second pair would be noticed.
  EXPECT_EQ(TPLMixImages(&io, &ia, &ib, 2048, 0), TPL_OK);
  EXPECT_EQ(yo, std::vector<uint8_t>(24, 127));

  TPLImage small;
  // The stride matches but the width is 2 instead of 3. The sizes must agree in pixels, and equal
  // strides are not enough.
  ASSERT_EQ(TPLInitImage(&small, 2, 3, TPL_FORMAT_YUY2, 8, yb.data()), TPL_OK);
  EXPECT_EQ(TPLMixImages(&io, &ia, &small, 2048, 0), TPL_ERR_SIZE);
  ASSERT_EQ(TPLInitImage(&small, 3, 3, TPL_FORMAT_GRAY, 8, yb.data()), TPL_OK);
  EXPECT_EQ(TPLMixImages(&io, &ia, &small, 2048, 0), TPL_ERR_FORMAT);
  EXPECT_EQ(TPLMixImages(&io, &ia, nullptr, 2048, 0), TPL_ERR_NULL);

  // Alpha-weighted: transparent pixels mix plainly.
  std::vector<uint8_t> pa = {10, 20, 31, 0}, pb = {30, 40, 50, 0}, po(4);
  ASSERT_EQ(TPLInitImage(&ia, 1, 1, TPL_FORMAT_BGRA, 4, pa.data()), TPL_OK);
  ASSERT_EQ(TPLInitImage(&ib, 1, 1, TPL_FORMAT_BGRA, 4, pb.data()), TPL_OK);
  ASSERT_EQ(TPLInitImage(&io, 1, 1, TPL_FORMAT_BGRA, 4, po.data()), TPL_OK);
  // The last argument 1 selects the alpha-weighted mix. With both alphas 0 there is nothing to
  // weight by, so the colours are averaged: (31 + 50) / 2 = 40 after truncation.
  EXPECT_EQ(TPLMixImages(&io, &ia, &ib, 2048, 1), TPL_OK);
  EXPECT_EQ(po, (std::vector<uint8_t>{20, 30, 40, 0}));
}

TEST(ImageTest, CopyChecksFormatAndSize) {
  OwnedImage src(5, 3, TPL_FORMAT_YUY2), dst(5, 3, TPL_FORMAT_YUY2), wrong(5, 3, TPL_FORMAT_GRAY),
      small(4, 3, TPL_FORMAT_YUY2);
  // Five YUY2 pixels fill 12 bytes, so the three rows have no padding and can be numbered and
  // compared as one block of 36.
  for (int i = 0; i < 12 * 3; ++i) src->pixels[i] = static_cast<uint8_t>(i);
  EXPECT_EQ(TPLCopyImage(dst.get(), src.get()), TPL_OK);
  // The last pair of an odd row is copied whole.
  EXPECT_EQ(std::memcmp(dst->pixels, src->pixels, 36), 0);
  EXPECT_EQ(TPLCopyImage(wrong.get(), src.get()), TPL_ERR_FORMAT);
  EXPECT_EQ(TPLCopyImage(small.get(), src.get()), TPL_ERR_SIZE);
  // Rows that would overlap are refused.
  TPLImage overlapping = *dst.get();
  // The copied descriptor still points at dst's pixels. Its stride of 4 is shorter than the
  // 12-byte row, so row 1 would begin inside row 0.
  overlapping.stride = 4;
  EXPECT_EQ(TPLCopyImage(&overlapping, src.get()), TPL_ERR_SIZE);
}

TEST(ImageTest, ConvertImageCopiesBetweenStrides) {
  std::vector<uint8_t> a(3 * 4 * 2), b(20 * 2, 0xEE);
  for (size_t i = 0; i < a.size(); ++i) a[i] = static_cast<uint8_t>(i * 7);
  TPLImage src, dst;
  ASSERT_EQ(TPLInitImage(&src, 3, 2, TPL_FORMAT_BGRA, 12, a.data()), TPL_OK);
  ASSERT_EQ(TPLInitImage(&dst, 3, 2, TPL_FORMAT_BGRA, 20, b.data()), TPL_OK);
  EXPECT_EQ(TPLConvertImage(&dst, &src), TPL_OK);
  // The target's rows are 20 bytes apart, so row 1 is looked up at byte 20 while the tight source
  // has it at byte 12. Byte 12 of the target is the first padding byte and must stay 0xEE.
  EXPECT_EQ(std::memcmp(b.data(), a.data(), 12), 0);
  EXPECT_EQ(std::memcmp(b.data() + 20, a.data() + 12, 12), 0);
  EXPECT_EQ(b[12], 0xEE);
}

// Shrinking scales first (in the source format); enlarging converts first.
TEST(ImageTest, ConvertImageWorksAtTheSmallerSize) {
  const Photo& photo = BoardPhoto();
  std::vector<uint8_t> pixels = photo.bgra;
  const TPLImage src = ImageOver(pixels, photo.width, photo.height, TPL_FORMAT_BGRA);

  OwnedImage small(40, 30, TPL_FORMAT_YUY2), scaled(40, 30, TPL_FORMAT_BGRA), expected(40, 30, TPL_FORMAT_YUY2);
  // The one-call result must equal scaling in BGRA and then converting. Both steps round, so the
  // opposite order could give other bytes, and an exact comparison fixes the order.
  EXPECT_EQ(TPLConvertImage(small.get(), &src), TPL_OK);
  EXPECT_EQ(TPLScalePixels(scaled.get(), &src), TPL_OK);
  EXPECT_EQ(TPLConvertPixels(expected.get(), scaled.get()), TPL_OK);
  EXPECT_EQ(std::memcmp(small->pixels, expected->pixels, 80 * 30), 0);

  OwnedImage large(200, 150, TPL_FORMAT_BGRA), converted(40, 30, TPL_FORMAT_BGRA),
      expectedLarge(200, 150, TPL_FORMAT_BGRA);
  // Enlarging starts from the small YUY2 image and is matched against converting at 40 × 30 first
  // and scaling the BGRA result afterwards.
  EXPECT_EQ(TPLConvertImage(large.get(), small.get()), TPL_OK);
  EXPECT_EQ(TPLConvertPixels(converted.get(), small.get()), TPL_OK);
  EXPECT_EQ(TPLScalePixels(expectedLarge.get(), converted.get()), TPL_OK);
  EXPECT_EQ(std::memcmp(large->pixels, expectedLarge->pixels, 800 * 150), 0);

  TPLImage noPixels{};
  EXPECT_EQ(TPLConvertImage(&noPixels, &src), TPL_ERR_NULL);
  OwnedImage gray(10, 10, TPL_FORMAT_GRAY);
  // Only the descriptor is copied; gray still owns and frees the pixels, so changing the format
  // here does not disturb the cleanup.
  TPLImage badFormat = *gray.get();
  badFormat.format = 9;
  EXPECT_EQ(TPLConvertImage(&badFormat, &src), TPL_ERR_FORMAT);
}

// A photograph at a camera's size goes to a 320 × 240 YUY2 frame and back up
// to 1024 × 768 BGRA; every byte matches the independent model.
TEST(ImageTest, PhotographRoundTripMatchesTheFormulas) {
  const Photo& photo = BoardPhoto();
  const int w = 1600, h = 1200;
  std::vector<uint8_t> big(static_cast<size_t>(w) * h * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // The photograph enlarged by 10 with a little grain, so no two blocks are flat.
      const uint8_t* p =
          &photo.bgra[(static_cast<size_t>(y * photo.height / h) * photo.width + x * photo.width / w) * 4];
      uint8_t* d = &big[(static_cast<size_t>(y) * w + x) * 4];
      // The grain runs from -4 to 4 and differs between channels. Without the clamp, a channel
      // near 0 or 255 would wrap to the other end.
      for (int c = 0; c < 3; ++c) d[c] = static_cast<uint8_t>(ClampByte(p[c] + ((x * 7 + y * 13 + c) % 9) - 4));
      d[3] = 255;
    }
  const TPLImage src = ImageOver(big, w, h, TPL_FORMAT_BGRA);
  OwnedImage frame(320, 240, TPL_FORMAT_YUY2), shown(1024, 768, TPL_FORMAT_BGRA);
  for (int table = 0; table < TPL_TABLE_COUNT; ++table) {
    // TPLConvertImage takes no table argument, so the table under test has to be installed for the
    // calls that follow.
    TPLInstallKernels(table);
    ASSERT_EQ(TPLConvertImage(frame.get(), &src), TPL_OK);
    ASSERT_EQ(TPLConvertImage(shown.get(), frame.get()), TPL_OK);
    // The statics are computed on the first pass and reused for the other tables, since the
    // model's answer does not depend on the table. The second is built from the expected frame,
    // not from the converted one, so an error in the first step cannot hide in the second.
    static const std::vector<uint8_t> expectedFrame = RefBgraToYuy2(RefScalePacked(big, 4, w, h, 320, 240), 320, 240);
    static const std::vector<uint8_t> expectedShown =
        RefScalePacked(RefYuy2ToBgra(expectedFrame, 320, 240), 4, 320, 240, 1024, 768);
    EXPECT_EQ(std::memcmp(frame->pixels, expectedFrame.data(), expectedFrame.size()), 0) << "table " << table;
    EXPECT_EQ(std::memcmp(shown->pixels, expectedShown.data(), expectedShown.size()), 0) << "table " << table;
  }
  // Without this the table from the loop's last pass would stay installed for later tests in the
  // same process.
  TPLSelectKernels();
}

}  // namespace
