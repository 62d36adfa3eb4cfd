#include "imaging/input_bound.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "imaging/bitmap_limits.h"
#include "imaging/decode_bounds.h"
#include "support/file_contents.h"
#include "support/image_files.h"

using namespace testimg;

namespace {

// The bound of the bytes as the program reads them from a file, behind a
// few bytes of something else (a picture embedded in a project).
ClInputBound BoundOf(const Bytes& bytes, int format) {
  constexpr size_t kBefore = 7;
  Bytes file(kBefore, 0xEE);
  file.insert(file.end(), bytes.begin(), bytes.end());
  const std::string path = TempPath("input-bound.bin");
  WriteFile(path, file);
  const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  const ClInputBound bound = ReadInputBound(format, descriptor, kBefore, bytes.size(), kMaxBitmapPixels);
  close(descriptor);
  return bound;
}

Bytes DataFile(const char* name) { return vrtest::ReadFileBytes(std::string(VR_TEST_DATA_DIR "/imaging/") + name); }

}  // namespace

// Pictures as encoders write them, named or told by their signature: the
// program's own read of their header gives the size the decoder gives, so
// no honest reader's picture is ever refused as more than the input holds.
TEST(InputBound, TheHeaderGivesThePicturesOwnSize) {
  FIBITMAP* pattern = MakePattern(37, 23);
  for (const FREE_IMAGE_FORMAT format : {FIF_JPEG, FIF_PNG, FIF_BMP, FIF_TIFF, FIF_TARGA}) {
    const Bytes bytes = Encode(pattern, format);
    for (const int named : {int(format), int(FIF_UNKNOWN)}) {
      const ClInputBound bound = BoundOf(bytes, named);
      // Targa has no signature: the reader tells it, and its bytes bound it.
      if (named == FIF_UNKNOWN && format == FIF_TARGA) {
        EXPECT_EQ(bound.format, FIF_UNKNOWN);
        EXPECT_GE(bound.mostPixels, 37u * 23u);
        continue;
      }
      EXPECT_EQ(bound.format, format) << format;
      EXPECT_EQ(bound.headerPixels, 37u * 23u) << format << " " << named;
      EXPECT_EQ(bound.mostPixels, 37u * 23u) << format << " " << named;
    }
  }
  FreeImage_Unload(pattern);
}

// Files read as the libraries read them: the frame behind a stuffed pair
// (the real one, 16384 x 16384, which only its bytes bound), a thumbnail
// in the Exif block (not the picture), a damaged scan, an arithmetic-coded
// frame of any size in 208 bytes, a BigTIFF, a frame whose bytes cannot
// hold it, and bytes of no known signature, bounded by what any format
// without one can hold.
TEST(InputBound, FilesAreBoundAsTheirDecodersReadThem) {
  constexpr uint64_t kSide = 16384;
  const struct {
    const char* name;
    uint64_t headerPixels;
    uint64_t mostPixels;  // 0: by the bytes, below the header
  } kCases[] = {
      {"picture-jpeg-182-bytes-frame-behind-a-stuffed-pair.jpg", kSide * kSide, 182 * kJpegPixelsPerScanByte},
      {"picture-jpeg-exif-thumbnail-claims-16384x16384.jpg", 64 * 48, 64 * 48},
      {"picture-jpeg-damaged-scan-ff05-shows-with-grey-must-load.jpg", 640 * 480, 640 * 480},
      {"picture-jpeg-arithmetic-flat-4000x3000-must-load.jpg", 4000 * 3000, 4000 * 3000},
      {"picture-bigtiff-64x48-loads.tif", 64 * 48, 64 * 48},
      {"picture-jpeg-222-bytes-claims-16384x16384.jpg", kSide * kSide, 222 * kJpegPixelsPerScanByte},
  };
  for (const auto& c : kCases) {
    const Bytes bytes = DataFile(c.name);
    ASSERT_FALSE(bytes.empty()) << c.name;
    const ClInputBound bound = BoundOf(bytes, FIF_UNKNOWN);
    EXPECT_EQ(bound.headerPixels, c.headerPixels) << c.name;
    EXPECT_EQ(bound.mostPixels, c.mostPixels) << c.name;
  }
  const Bytes noise(2000, 0x5A);
  const ClInputBound bound = BoundOf(noise, FIF_UNKNOWN);
  EXPECT_EQ(bound.format, FIF_UNKNOWN);
  EXPECT_EQ(bound.headerPixels, 0u);
  EXPECT_LT(bound.mostPixels, kMaxBitmapPixels / 8);
  EXPECT_GT(bound.mostPixels, 0u);
}
