/*
 * Checks the import of Windows bitmaps into the library's own images. Hand-built section
 * descriptions go straight to tpl::ImageFromDibSection, which needs no drawing layer, and cover
 * row order, scaling, palettes and refusals. The last test makes real bitmap handles and goes
 * through TPLImageFromBitmap. A target with only a format set receives its size and a new pixel
 * buffer from the import; one that already has pixels keeps its size, and the picture is scaled to
 * it.
 */
#include "imaging/tpl/dib_import.h"
#include "platform/win/gdi.h"
#include "platform/win/test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// A negative height means top-down rows. Only the info header keeps the sign; bmHeight is the
// plain number of rows.
DIBSECTION Dib(int width, int height, int depth, void* bits) {
  DIBSECTION d{};
  d.dsBm.bmWidth = width;
  d.dsBm.bmHeight = height < 0 ? -height : height;
  // This can be less than the real distance between rows, which are padded to 4 bytes: 3 pixels of
  // 24 bits give 10 here but lie 12 bytes apart. The import must not step by this value.
  d.dsBm.bmWidthBytes = ((width * depth + 15) / 16) * 2;  // even, as the drawing layer reports it
  d.dsBm.bmPlanes = 1;
  d.dsBm.bmBitsPixel = static_cast<WORD>(depth);
  d.dsBm.bmBits = bits;
  d.dsBmih.biSize = 40;
  d.dsBmih.biWidth = width;
  d.dsBmih.biHeight = height;
  d.dsBmih.biPlanes = 1;
  d.dsBmih.biBitCount = static_cast<WORD>(depth);
  d.dsBmih.biCompression = BI_RGB;
  return d;
}

// Starts with a format and no pixels, so the import allocates the buffer and this object frees it.
// An image over memory the test owns must not be put in here.
struct Target {
  TPLImage image{};
  explicit Target(int format) { image.format = format; }
  ~Target() {
    if (image.pixels) (void)TPLFreeImage(&image);  // it has pixels: cannot fail
  }
  // The stride is widened to a signed type before multiplying, so a negative one also works.
  const uint8_t* row(int y) const { return image.pixels + static_cast<ptrdiff_t>(image.stride) * y; }
};

TEST(DibImportTest, BottomUpRowsArriveTopFirst) {
  // 3 × 2 pixels of 24 bits: rows of 12 bytes, the bottom row first in memory.
  std::vector<uint8_t> bits = {1,  2,  3,  4,  5,  6,  7,  8,  9,  0, 0, 0,  // bottom row
                               11, 12, 13, 14, 15, 16, 17, 18, 19, 0, 0, 0};
  Target t(TPL_FORMAT_BGRA);
  ASSERT_EQ(tpl::ImageFromDibSection(&t.image, Dib(3, 2, 24, bits.data()), nullptr, 0), TPL_OK);
  EXPECT_EQ(t.image.width, 3);
  EXPECT_EQ(t.image.height, 2);
  // The top row is the second one in memory, and each 24-bit pixel gains an alpha of 255.
  EXPECT_EQ(std::memcmp(t.row(0), "\x0B\x0C\x0D\xFF\x0E\x0F\x10\xFF\x11\x12\x13\xFF", 12), 0);
  EXPECT_EQ(std::memcmp(t.row(1), "\x01\x02\x03\xFF\x04\x05\x06\xFF\x07\x08\x09\xFF", 12), 0);
}

TEST(DibImportTest, ThirtyTwoBitsScaleIntoAnExistingImage) {
  std::vector<uint8_t> bits = {10, 20, 30, 40, 30, 40, 50, 60};  // top-down 2 × 1
  std::vector<uint8_t> pixels(4, 0);
  TPLImage image;
  // This image lies over the vector's memory, so it is no Target, which would try to free it. The
  // two source pixels are averaged into the single one, alpha included: (40 + 60) / 2 = 50.
  ASSERT_EQ(TPLInitImage(&image, 1, 1, TPL_FORMAT_BGRA, 4, pixels.data()), TPL_OK);
  ASSERT_EQ(tpl::ImageFromDibSection(&image, Dib(2, -1, 32, bits.data()), nullptr, 0), TPL_OK);
  EXPECT_EQ(pixels, (std::vector<uint8_t>{20, 30, 40, 50}));
}

TEST(DibImportTest, PaletteDepthsExpandOpaque) {
  // An RGBQUAD is stored blue, green, red, reserved. The 7 in the second entry must not turn up as
  // alpha, which is 255 for palette pictures.
  const RGBQUAD colors[3] = {{1, 2, 3, 0}, {4, 5, 6, 7}, {8, 9, 10, 0}};
  struct Case {
    int depth;
    std::vector<uint8_t> row;  // one top-down row of 4 pixels, padded to 4 bytes
    std::vector<int> indices;
  };
  // 0x21 holds indices 2 and 1, 0x0F holds 0 and 15, which is past the three colours; 0x50 is 0101
  // 0000 in bits.
  const Case cases[] = {
      {8, {2, 1, 0, 200}, {2, 1, 0, -1}},      // index 200 lies past the short palette: black
      {4, {0x21, 0x0F, 0, 0}, {2, 1, 0, -1}},  // high nibble first
      {1, {0x50, 0, 0, 0}, {0, 1, 0, 1}},      // most significant bit first
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bits = c.row;
    Target t(TPL_FORMAT_BGRA);
    ASSERT_EQ(tpl::ImageFromDibSection(&t.image, Dib(4, -1, c.depth, bits.data()), colors, 3), TPL_OK);
    for (int x = 0; x < 4; ++x) {
      const int i = c.indices[x];
      const uint8_t expected[4] = {uint8_t(i < 0 ? 0 : colors[i].rgbBlue), uint8_t(i < 0 ? 0 : colors[i].rgbGreen),
                                   uint8_t(i < 0 ? 0 : colors[i].rgbRed), 255};
      EXPECT_EQ(std::memcmp(t.row(0) + x * 4, expected, 4), 0) << "depth " << c.depth << " pixel " << x;
    }
  }
  // Into another format through a temporary picture.
  std::vector<uint8_t> bits = {2, 2, 2, 2};
  Target gray(TPL_FORMAT_GRAY);
  ASSERT_EQ(tpl::ImageFromDibSection(&gray.image, Dib(4, -1, 8, bits.data()), colors, 3), TPL_OK);
  // The palette entry reads red 10, green 9, blue 8: 0.299 × 10 + 0.587 × 9 + 0.114 × 8 is about
  // 9.2, stored as 9.
  EXPECT_EQ(gray.row(0)[3], 9);  // luma of (10, 9, 8)
}

TEST(DibImportTest, RefusesWhatItCannotRead) {
  std::vector<uint8_t> bits(64);
  for (int format : {TPL_FORMAT_BGRA, TPL_FORMAT_BGR}) {
    Target t(format);
    EXPECT_EQ(tpl::ImageFromDibSection(&t.image, Dib(4, 2, 16, bits.data()), nullptr, 0), TPL_ERR_FORMAT);
    EXPECT_EQ(t.image.pixels, nullptr);  // the buffer made for it is freed again
  }
  Target t(TPL_FORMAT_BGRA);
  DIBSECTION planes = Dib(4, 2, 24, bits.data());
  planes.dsBmih.biPlanes = 2;
  EXPECT_EQ(tpl::ImageFromDibSection(&t.image, planes, nullptr, 0), TPL_ERR_FORMAT);
  DIBSECTION rle = Dib(4, 2, 8, bits.data());
  rle.dsBmih.biCompression = BI_RLE8;
  EXPECT_EQ(tpl::ImageFromDibSection(&t.image, rle, nullptr, 0), TPL_ERR_FORMAT);
  EXPECT_EQ(tpl::ImageFromDibSection(&t.image, Dib(4, 2, 24, nullptr), nullptr, 0), TPL_ERR_PARAM);
  DIBSECTION shortRows = Dib(4, 2, 24, bits.data());
  // Four pixels of 24 bits need 12 bytes, so a row said to be 4 bytes long is refused before
  // anything is read.
  shortRows.dsBm.bmWidthBytes = 4;
  EXPECT_EQ(tpl::ImageFromDibSection(&t.image, shortRows, nullptr, 0), TPL_ERR_SIZE);
  // One target went through all the refusals since the loop, and none may leave a buffer behind.
  EXPECT_EQ(t.image.pixels, nullptr);
  EXPECT_EQ(tpl::ImageFromDibSection(nullptr, Dib(4, 2, 24, bits.data()), nullptr, 0), TPL_ERR_NULL);
}

}  // namespace

namespace {

HBITMAP MakeSection(int width, int height, int depth, const RGBQUAD* colors, int colorCount, void** bits) {
  // BITMAPINFO declares a single colour, so the buffer is made large enough for a full palette of
  // 256; colorCount must not exceed that.
  std::vector<uint8_t> info(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD));
  auto* bmi = reinterpret_cast<BITMAPINFO*>(info.data());
  bmi->bmiHeader = {40, width, height, 1, static_cast<WORD>(depth), BI_RGB, 0, 0, 0, static_cast<DWORD>(colorCount), 0};
  if (colorCount) std::memcpy(bmi->bmiColors, colors, colorCount * sizeof(RGBQUAD));
  // The section owns the memory that bits points to, and the caller must release the handle with
  // DeleteObject.
  return CreateDIBSection(nullptr, bmi, DIB_RGB_COLORS, bits, nullptr, 0);
}

TEST(ImageFromBitmapTest, ReadsSectionsThroughTheDrawingLayer) {
  VrPumpMessages();  // brings up the toolkit that device contexts need
  void* bits = nullptr;
  HBITMAP section = MakeSection(2, -2, 32, nullptr, 0, &bits);
  ASSERT_NE(section, nullptr);
  const uint8_t pixels[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  std::memcpy(bits, pixels, 16);
  Target t(TPL_FORMAT_BGRA);
  ASSERT_EQ(TPLImageFromBitmap(&t.image, section), TPL_OK);
  // All four bytes are compared, so the fourth byte of a 32-bit section has to arrive as alpha and
  // not be replaced by 255.
  EXPECT_EQ(std::memcmp(t.row(0), pixels, 8), 0);
  EXPECT_EQ(std::memcmp(t.row(1), pixels + 8, 8), 0);
  // Deleting the section also ends the life of bits, which the next MakeSection sets anew; the
  // imported image has its own pixels.
  DeleteObject(section);

  const RGBQUAD colors[2] = {{10, 20, 30, 0}, {40, 50, 60, 0}};
  HBITMAP palette = MakeSection(8, -1, 1, colors, 2, &bits);
  ASSERT_NE(palette, nullptr);
  // 0x81 is 1000 0001 in bits, so the first and last of the 8 pixels take colour 1 and the others
  // colour 0. The last pixel starts at byte 7 × 4 = 28.
  static_cast<uint8_t*>(bits)[0] = 0x81;
  Target p(TPL_FORMAT_BGRA);
  ASSERT_EQ(TPLImageFromBitmap(&p.image, palette), TPL_OK);
  EXPECT_EQ(std::memcmp(p.row(0), "\x28\x32\x3C\xFF\x0A\x14\x1E\xFF", 8), 0);
  EXPECT_EQ(std::memcmp(p.row(0) + 28, "\x28\x32\x3C\xFF", 4), 0);
  DeleteObject(palette);

  Target none(TPL_FORMAT_BGRA);
  EXPECT_EQ(TPLImageFromBitmap(&none.image, nullptr), TPL_ERR_PARAM);
  // Both arguments are null, and the missing image is the one reported, so it is checked before
  // the bitmap.
  EXPECT_EQ(TPLImageFromBitmap(nullptr, nullptr), TPL_ERR_NULL);
}

}  // namespace
