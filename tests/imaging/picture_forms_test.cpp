#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "imaging/bitmap.h"
#include "imaging/bitmap_io.h"
#include "imaging/bitmap_limits.h"
#include "imaging/bmp_decode.h"
#include "support/file_contents.h"
#include "support/image_files.h"

using namespace testimg;

namespace {

struct Owned : ClBitmap {
  ~Owned() { Free(); }
};

// Red, green and blue means of a quarter of a picture.
struct Means {
  double red, green, blue;
};

// The quarters: top left, top right, bottom left, bottom right.
struct Quarters {
  Means at[4];
};

// How far a picture's levels may lie from an independent decoder's.
constexpr double kMostLevelsAway = 3.0;

Quarters QuarterMeans(const TPLImage& picture) {
  const int pixelBytes = picture.bitsPerPixel / 8;
  double sums[4][3] = {};
  double counts[4] = {};
  for (int y = 0; y < picture.height; ++y) {
    const uint8_t* row = picture.pixels + static_cast<ptrdiff_t>(y) * picture.stride;
    for (int x = 0; x < picture.width; ++x) {
      const int q = (y >= picture.height / 2 ? 2 : 0) + (x >= picture.width / 2 ? 1 : 0);
      const uint8_t* p = row + x * pixelBytes;  // B,G,R(,A)
      sums[q][0] += p[2];
      sums[q][1] += p[1];
      sums[q][2] += p[0];
      ++counts[q];
    }
  }
  Quarters out{};
  for (int q = 0; q < 4; ++q) out.at[q] = {sums[q][0] / counts[q], sums[q][1] / counts[q], sums[q][2] / counts[q]};
  return out;
}

void ExpectNear(const Quarters& got, const Quarters& expected) {
  for (int q = 0; q < 4; ++q) {
    SCOPED_TRACE(q);
    EXPECT_NEAR(got.at[q].red, expected.at[q].red, kMostLevelsAway);
    EXPECT_NEAR(got.at[q].green, expected.at[q].green, kMostLevelsAway);
    EXPECT_NEAR(got.at[q].blue, expected.at[q].blue, kMostLevelsAway);
  }
}

std::string DataPath(const char* name) { return std::string(VR_TEST_DATA_DIR "/imaging/") + name; }

// Loads the picture of tests/data/imaging by its content, from its file and
// from its bytes in memory, and hands each load to `check`.
template <class Check>
void ForFileAndMemory(const char* name, Check check) {
  const std::string path = DataPath(name);
  const Bytes bytes = vrtest::ReadFileBytes(path);
  ASSERT_FALSE(bytes.empty());
  for (const bool fromMemory : {false, true}) {
    SCOPED_TRACE(fromMemory ? "from memory" : "from a file");
    Owned picture;
    ASSERT_TRUE(fromMemory ? picture.LoadMemory(bytes.data(), uint32_t(bytes.size()), BITMAP_FILE_UNKNOWN, nullptr,
                                                ClRgb(0, 0, 0, 255))
                           : picture.LoadFile(path.c_str(), BITMAP_FILE_UNKNOWN, nullptr, ClRgb(0, 0, 0, 255)));
    check(picture);
  }
}

}  // namespace

// Pictures as real programs write them, loaded through the reader from a
// file and from memory, by their content: each at its size, and each
// quarter's levels within 3 of an independent decoder's (read offline by
// tests/data/imaging/reference_quadrant_means.py; the LZMA and Zstandard
// strips, which it does not open, by the TIFF tools' tiffcp uncompressing
// them). BMPs of the 124-byte
// header, run-length 8 and 4 bits and bit fields; 16-bit grey and
// colour at their own dark levels (not stretched to the full
// range); a PNG whose gamma chunk does not brighten it; a 1-bit Sun raster
// whose set bits are black; a blank fax page; a whole PCX; 8-bit grey in
// LZMA and Zstandard strips.
TEST(PictureForms, RealPicturesLoadWithTheLevelsOfAnIndependentDecoder) {
  const struct {
    const char* name;
    int width;
    int height;
    Quarters means;
  } kCases[] = {
      {"picture-bmp-v5-header-as-image-editors-write-it-must-load.bmp",
       64,
       48,
       {{{191.3, 162.8, 192.1}, {166.9, 185.1, 181.4}, {67.3, 61.2, 50.9}, {59.7, 64.5, 84.2}}}},
      {"picture-bmp-rle8-must-load.bmp",
       64,
       48,
       {{{197.7, 188.6, 168.8}, {179.8, 191.1, 165.6}, {58.5, 44.8, 55.3}, {70.5, 38.5, 80.6}}}},
      {"picture-bmp-rle4-must-load.bmp",
       64,
       48,
       {{{54.8, 213.1, 116.9}, {119.0, 164.0, 145.0}, {153.4, 137.7, 124.8}, {187.0, 112.0, 109.0}}}},
      {"picture-bmp-bitfields-565-must-load.bmp",
       64,
       48,
       {{{61.2, 56.3, 205.0}, {192.8, 56.3, 41.0}, {61.2, 177.6, 41.0}, {192.8, 177.6, 205.0}}}},
      {"picture-bmp-v5-bitfields-32-rgba-order-must-load.bmp",
       64,
       48,
       {{{62.0, 57.5, 200.0}, {190.0, 57.5, 40.0}, {62.0, 177.5, 40.0}, {190.0, 177.5, 200.0}}}},
      {"picture-tiff-16bit-grey-dark-levels-kept.tif",
       256,
       64,
       {{{15.5, 15.5, 15.5}, {15.5, 15.5, 15.5}, {47.5, 47.5, 47.5}, {47.5, 47.5, 47.5}}}},
      {"picture-tiff-16bit-rgb-dark-levels-kept.tif",
       256,
       64,
       {{{15.5, 47.5, 11.4}, {47.5, 15.5, 27.4}, {15.5, 47.5, 19.4}, {47.5, 15.5, 35.4}}}},
      {"picture-png-16bit-grey-dark-levels-kept.png",
       256,
       64,
       {{{15.5, 15.5, 15.5}, {47.5, 47.5, 47.5}, {15.5, 15.5, 15.5}, {47.5, 47.5, 47.5}}}},
      {"picture-png-gamma-1.0-shows-its-levels.png",
       64,
       48,
       {{{62.0, 57.5, 200.0}, {190.0, 57.5, 40.0}, {62.0, 177.5, 40.0}, {190.0, 177.5, 200.0}}}},
      {"picture-ras-1bit-set-bits-are-black.ras",
       64,
       48,
       {{{0.0, 0.0, 0.0}, {170.0, 170.0, 170.0}, {0.0, 0.0, 0.0}, {255.0, 255.0, 255.0}}}},
      {"picture-pcx-447x144-whole.pcx",
       447,
       144,
       {{{93.7, 93.7, 93.7}, {163.5, 163.5, 163.5}, {164.5, 164.5, 164.5}, {91.6, 91.6, 91.6}}}},
      {"picture-tiff-g4-blank-a4-page-must-load.tif",
       3300,
       4700,
       {{{255.0, 255.0, 255.0}, {255.0, 255.0, 255.0}, {255.0, 255.0, 255.0}, {255.0, 255.0, 255.0}}}},
      {"picture-tiff-lzma-64x48-must-load.tif",
       64,
       48,
       {{{62.0, 62.0, 62.0}, {190.0, 190.0, 190.0}, {160.0, 160.0, 160.0}, {160.0, 160.0, 160.0}}}},
      {"picture-tiff-zstd-64x48-must-load.tif",
       64,
       48,
       {{{62.0, 62.0, 62.0}, {190.0, 190.0, 190.0}, {160.0, 160.0, 160.0}, {160.0, 160.0, 160.0}}}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    ForFileAndMemory(c.name, [&](const TPLImage& picture) {
      EXPECT_EQ(picture.width, c.width);
      EXPECT_EQ(picture.height, c.height);
      ExpectNear(QuarterMeans(picture), c.means);
    });
  }
}

namespace {

// The alpha means of the quarters of a 32-bit picture.
void ExpectAlphaNear(const TPLImage& picture, const double (&expected)[4]) {
  ASSERT_EQ(picture.bitsPerPixel, 32);
  double sums[4] = {};
  double counts[4] = {};
  for (int y = 0; y < picture.height; ++y) {
    const uint8_t* row = picture.pixels + static_cast<ptrdiff_t>(y) * picture.stride;
    for (int x = 0; x < picture.width; ++x) {
      const int q = (y >= picture.height / 2 ? 2 : 0) + (x >= picture.width / 2 ? 1 : 0);
      sums[q] += row[x * 4 + 3];
      ++counts[q];
    }
  }
  for (int q = 0; q < 4; ++q) EXPECT_NEAR(sums[q] / counts[q], expected[q], kMostLevelsAway) << "quarter " << q;
}

}  // namespace

// TIFF grey with alpha, from a file and from memory, each quarter's grey
// and alpha within 3 levels of an independent decoder's: 16-bit (its dark
// levels by their high byte, the alpha a ramp down the picture), 8-bit
// deflated in strips, and the same 8-bit picture stored with associated
// alpha in two planes (read as the first: the grey divided by its alpha).
TEST(PictureForms, GreyWithAlphaLoadsWithItsLevelsAndAlpha) {
  const struct {
    const char* name;
    int width;
    int height;
    Quarters means;
    double alpha[4];
  } kCases[] = {
      {"picture-tiff-16bit-grey-alpha-dark-levels-kept.tif",
       256,
       64,
       {{{15.3, 15.3, 15.3}, {47.2, 47.2, 47.2}, {15.3, 15.3, 15.3}, {47.2, 47.2, 47.2}}},
       {208.5, 208.5, 112.5, 112.5}},
      {"picture-tiff-8bit-grey-alpha-must-load.tif",
       64,
       48,
       {{{62.0, 62.0, 62.0}, {190.0, 190.0, 190.0}, {62.0, 62.0, 62.0}, {190.0, 190.0, 190.0}}},
       {197.5, 197.5, 77.5, 77.5}},
      {"picture-tiff-8bit-grey-associated-alpha-in-planes-must-load.tif",
       64,
       48,
       {{{62.0, 62.0, 62.0}, {190.0, 190.0, 190.0}, {62.0, 62.0, 62.0}, {190.0, 190.0, 190.0}}},
       {197.5, 197.5, 77.5, 77.5}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    ForFileAndMemory(c.name, [&](const TPLImage& picture) {
      EXPECT_EQ(picture.width, c.width);
      EXPECT_EQ(picture.height, c.height);
      ExpectNear(QuarterMeans(picture), c.means);
      ExpectAlphaNear(picture, c.alpha);
    });
  }
}

// A picture that cannot be shown as it is, refused from a file and from
// memory: a PCX whose data stop after 130 of their bytes, as every other
// cut picture is (its reader took the missing rows as black).
TEST(PictureForms, CutPicturesAreRefused) {
  for (const char* name : {"picture-pcx-447x144-cut-after-130-data-bytes.pcx"}) {
    SCOPED_TRACE(name);
    const std::string path = DataPath(name);
    const Bytes bytes = vrtest::ReadFileBytes(path);
    ASSERT_FALSE(bytes.empty());
    Owned fromFile;
    EXPECT_FALSE(fromFile.LoadFile(path.c_str(), BITMAP_FILE_UNKNOWN, nullptr, ClRgb(0, 0, 0, 255)));
    Owned fromMemory;
    EXPECT_FALSE(
        fromMemory.LoadMemory(bytes.data(), uint32_t(bytes.size()), BITMAP_FILE_UNKNOWN, nullptr, ClRgb(0, 0, 0, 255)));
  }
}

namespace {

// A picture of every palette depth and of 24 bits that the picture
// library writes as a BMP, read back by our reader.
FIBITMAP* Pattern(int bpp) {
  constexpr int kWidth = 37;  // rows padded to whole words at every depth
  constexpr int kHeight = 11;
  FIBITMAP* bitmap = FreeImage_Allocate(kWidth, kHeight, bpp);
  if (bpp <= 8) {
    RGBQUAD* palette = FreeImage_GetPalette(bitmap);
    for (unsigned i = 0; i < FreeImage_GetColorsUsed(bitmap); ++i)
      palette[i] = {BYTE(i * 7), BYTE(255 - i), BYTE(i * 3 + 1), 0};
  }
  for (int y = 0; y < kHeight; ++y) {
    BYTE* row = FreeImage_GetScanLine(bitmap, y);
    for (unsigned b = 0; b < FreeImage_GetLine(bitmap); ++b) row[b] = BYTE(b * 29 + y * 13);
  }
  return bitmap;
}

}  // namespace

// The plain forms the picture library writes: read back by our reader,
// every pixel is the colour the library gives it.
TEST(PictureForms, BmpReaderReadsThePlainFormsPixelForPixel) {
  for (const int bpp : {1, 4, 8, 24}) {
    SCOPED_TRACE(bpp);
    FIBITMAP* source = Pattern(bpp);
    ASSERT_NE(source, nullptr);
    FIMEMORY* memory = FreeImage_OpenMemory();
    ASSERT_TRUE(FreeImage_SaveToMemory(FIF_BMP, source, memory, 0));
    BYTE* data = nullptr;
    DWORD size = 0;
    FreeImage_AcquireMemory(memory, &data, &size);
    ClBitmapMemoryHandle handle(data, size, nullptr);
    FreeImageIO io = ClBitmapMemoryHandle::Procs();
    FIBITMAP* decoded = DecodeBmp(io, &handle, kMaxBitmapPixels);
    ASSERT_NE(decoded, nullptr);
    EXPECT_EQ(FreeImage_GetBPP(decoded), 24u);
    FIBITMAP* expected = FreeImage_ConvertTo24Bits(source);
    int wrong = 0;
    for (unsigned y = 0; y < FreeImage_GetHeight(source); ++y) {
      if (std::memcmp(FreeImage_GetScanLine(decoded, int(y)), FreeImage_GetScanLine(expected, int(y)),
                      FreeImage_GetWidth(source) * 3) != 0)
        ++wrong;
    }
    EXPECT_EQ(wrong, 0);
    // Cut anywhere in its pixels, or claiming more than allowed: nothing.
    ClBitmapMemoryHandle cut(data, size - 1, nullptr);
    EXPECT_EQ(DecodeBmp(io, &cut, kMaxBitmapPixels), nullptr);
    ClBitmapMemoryHandle again(data, size, nullptr);
    EXPECT_EQ(DecodeBmp(io, &again, FreeImage_GetWidth(source) * FreeImage_GetHeight(source) - 1), nullptr);
    FreeImage_Unload(expected);
    FreeImage_Unload(decoded);
    FreeImage_CloseMemory(memory);
    FreeImage_Unload(source);
  }
}

// Damage our BMP reader refuses: run-length data cut before the end of the
// picture, masks that overlap or are not one run of bits, a mask beyond
// the pixel's bits, run-length rows top down.
TEST(PictureForms, BmpReaderRefusesDamagedForms) {
  const Bytes rle4 = vrtest::ReadFileBytes(DataPath("picture-bmp-rle4-must-load.bmp"));
  const Bytes fields = vrtest::ReadFileBytes(DataPath("picture-bmp-bitfields-565-must-load.bmp"));
  ASSERT_FALSE(rle4.empty());
  ASSERT_FALSE(fields.empty());
  constexpr size_t kHeightAt = 22;
  constexpr size_t kMasksAt = 54;
  const auto decodes = [](const Bytes& bytes, size_t size) {
    ClBitmapMemoryHandle handle(bytes.data(), uint32_t(size), nullptr);
    FreeImageIO io = ClBitmapMemoryHandle::Procs();
    FIBITMAP* bitmap = DecodeBmp(io, &handle, kMaxBitmapPixels);
    if (bitmap) FreeImage_Unload(bitmap);
    return bitmap != nullptr;
  };
  EXPECT_TRUE(decodes(rle4, rle4.size()));
  EXPECT_FALSE(decodes(rle4, rle4.size() / 2));
  Bytes topDown = rle4;
  topDown[kHeightAt + 3] = 0xFF;  // a negative height
  EXPECT_FALSE(decodes(topDown, topDown.size()));

  EXPECT_TRUE(decodes(fields, fields.size()));
  const uint32_t kBadMasks[][3] = {{0xF800, 0xF800, 0x1F}, {0xF00F, 0x07E0, 0x01F0}, {0x1F800, 0x07E0, 0x1F}};
  for (const auto& masks : kBadMasks) {
    Bytes bad = fields;
    std::memcpy(bad.data() + kMasksAt, masks, sizeof masks);
    EXPECT_FALSE(decodes(bad, bad.size())) << masks[0];
  }
}
