#include "imaging/decode_bounds.h"
#include "imaging/isolated_load.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "imaging/bitmap.h"
#include "imaging/bitmap_io.h"
#include "imaging/bitmap_limits.h"
#include "platform/png_read_limits.h"
#include "support/file_contents.h"
#include "support/image_files.h"
#include "support/peak_memory.h"
#include "support/rare_pictures.h"

using namespace testimg;

namespace {

struct Owned : ClBitmap {
  ~Owned() { Free(); }
};

// The reader's processor time within which a fault file is answered.
constexpr uint64_t kAnsweredReaderMilliseconds = 1000;

ClDecodeCost CostOf(const Bytes& bytes, int format) {
  ClBitmapMemoryHandle handle(bytes.data(), uint32_t(bytes.size()), nullptr);
  FreeImageIO io = ClBitmapMemoryHandle::Procs();
  ClDecodeCost cost;
  EXPECT_TRUE(ReadDecodeCost(io, &handle, format, &cost)) << format;
  return cost;
}

// A flat picture: the most any encoder compresses.
FIBITMAP* Flat(int width, int height, int bpp, FREE_IMAGE_TYPE type = FIT_BITMAP) {
  FIBITMAP* bitmap = FreeImage_AllocateT(type, width, height, bpp);
  if (!bitmap) return nullptr;
  const unsigned pitch = FreeImage_GetPitch(bitmap);
  // One-bit pictures blank, as a blank page.
  const int level = bpp == 1 ? 0 : 0x5A;
  for (int y = 0; y < height; ++y) memset(FreeImage_GetScanLine(bitmap, y), level, pitch);
  if (bpp == 8 && type == FIT_BITMAP) {
    RGBQUAD* palette = FreeImage_GetPalette(bitmap);
    for (int i = 0; i < 256; ++i) palette[i] = {BYTE(i), BYTE(i), BYTE(i), 0};
  }
  return bitmap;
}

}  // namespace

// Headers that claim a picture their files cannot hold, each just inside
// the pixel bound or far beyond it: the load error at once, from a file and
// from memory, without the decoder allocating the picture.
TEST(DecodeBounds, PicturesClaimingMoreThanTheirBytesHoldAreRefusedAtOnce) {
  const struct {
    const char* name;
    int format;
    uint64_t claimed;
  } kCases[] = {
      {"picture-bmp-54-bytes-claims-16384x16384.bmp", FIF_BMP, 16384ull * 16384},
      {"picture-jpeg-222-bytes-claims-16384x16384.jpg", FIF_JPEG, 16384ull * 16384},
      {"picture-progressive-jpeg-242-bytes-claims-60000x60000.jpg", FIF_JPEG, 60000ull * 60000},
      {"picture-png-65-bytes-claims-16384x16384x64.png", FIF_PNG, 16384ull * 16384},
      {"picture-tiff-166-bytes-claims-16384x16384x16.tif", FIF_TIFF, 16384ull * 16384},
      // Blank fax pages at one bit a row, larger than any scanner's.
      {"picture-tiff-g4-638-bytes-claims-65535x4096-costs-2gb.tif", FIF_TIFF, 65535ull * 4096},
      {"picture-tiff-g4-2kb-claims-16384x16384-costs-2gb.tif", FIF_TIFF, 16384ull * 16384},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string path = std::string(VR_TEST_DATA_DIR "/imaging/") + c.name;
    const Bytes bytes = vrtest::ReadFileBytes(path);
    ASSERT_FALSE(bytes.empty());
    const ClDecodeCost cost = CostOf(bytes, c.format);
    EXPECT_EQ(cost.pixels, c.claimed);
    EXPECT_FALSE(IsDecodeWithinBounds(cost, kMaxBitmapPixels));
    EXPECT_LE(cost.heldPixels, MostPixelsHeldBy(c.format, bytes.size()));
    for (const bool fromMemory : {false, true}) {
      const vrtest::PeakMemory peak;
      const uint64_t timedOut = IsolatedLoadCounts().timedOut;
      Owned picture;
      EXPECT_FALSE(fromMemory ? picture.LoadMemory(bytes.data(), uint32_t(bytes.size()), BITMAP_FILE_UNKNOWN, nullptr,
                                                   ClRgb(0, 0, 0, 255))
                              : picture.LoadFile(path.c_str(), BITMAP_FILE_UNKNOWN, nullptr, ClRgb(0, 0, 0, 255)))
          << fromMemory;
      // Refused by the reader itself, never stopped for its silence, and
      // the reader's decoder never grew it by the picture claimed.
      EXPECT_EQ(IsolatedLoadCounts().timedOut, timedOut) << fromMemory;
      EXPECT_LT(IsolatedLoadCounts().lastReaderKilobytes, vrtest::kRefusedLoadKilobytes) << fromMemory;
      EXPECT_LT(peak.BytesAboveStart(), vrtest::kRefusedLoadBytes) << fromMemory;
    }
  }
}

// Faults of the header bound, each read as the bound reads it: a real
// subsampled YCbCr TIFF (counted at 24 bits a pixel where it stores 12),
// a real flat arithmetic-coded JPEG (4000 x 3000 in 208 bytes), a blank
// fax page (3300 x 4700 in 762 bytes), small LZMA and Zstandard TIFFs
// (their codings were bounded by nothing), BMPs as image editors write them
// and a photo whose scan was damaged into a reserved marker pass and load,
// as do JPEGs whose thumbnail lies behind a reserved marker between scans
// (the JPEG library steps over it, and so does the walk, which hides the
// thumbnail behind it); one whose comment runs past the end of the file
// (the missing bytes were counted as coded data, letting 8192 x 8192
// through), one of 50,000 empty application blocks (which the JPEG
// library keeps in a list it walks for each new one) and one of 2,081
// progressive scans are refused.
TEST(DecodeBounds, FaultFilesAreBoundAsTheirBytesAllow) {
  const struct {
    const char* name;
    int format;
    int width = 0;  // 0: refused
    int height = 0;
  } kCases[] = {
      {"picture-tiff-ycbcr-4x1-must-load.tif", FIF_TIFF, 64, 64},
      {"picture-jpeg-arithmetic-flat-4000x3000-must-load.jpg", FIF_JPEG, 4000, 3000},
      {"picture-tiff-g4-blank-a4-page-must-load.tif", FIF_TIFF, 3300, 4700},
      {"picture-tiff-lzma-64x48-must-load.tif", FIF_TIFF, 64, 48},
      {"picture-tiff-zstd-64x48-must-load.tif", FIF_TIFF, 64, 48},
      {"picture-bmp-v5-header-as-image-editors-write-it-must-load.bmp", FIF_BMP, 64, 48},
      {"picture-bmp-rle8-must-load.bmp", FIF_BMP, 64, 48},
      {"picture-jpeg-damaged-scan-ff05-shows-with-grey-must-load.jpg", FIF_JPEG, 640, 480},
      {"picture-jpeg-3kb-thumbnail-behind-a-reserved-marker.jpg", FIF_JPEG, 64, 48},
      {"picture-jpeg-3kb-thumbnail-size-wraps-reads-past-its-block.jpg", FIF_JPEG, 64, 48},
      {"picture-jpeg-165-bytes-segment-runs-past-the-end.jpg", FIF_JPEG},
      {"picture-jpeg-200kb-50000-empty-segments-holds-a-load.jpg", FIF_JPEG},
      {"picture-jpeg-311kb-2081-progressive-scans-holds-a-load.jpg", FIF_JPEG},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const Bytes bytes = vrtest::ReadFileBytes(std::string(VR_TEST_DATA_DIR "/imaging/") + c.name);
    ASSERT_FALSE(bytes.empty());
    ClBitmapMemoryHandle handle(bytes.data(), uint32_t(bytes.size()), nullptr);
    FreeImageIO io = ClBitmapMemoryHandle::Procs();
    ClDecodeCost cost;
    const bool bounded = ReadDecodeCost(io, &handle, c.format, &cost) && IsDecodeWithinBounds(cost, kMaxBitmapPixels);
    EXPECT_EQ(bounded, c.width != 0);
    if (bounded) {
      EXPECT_EQ(cost.pixels, uint64_t(c.width) * uint64_t(c.height));
    }
    Owned picture;
    EXPECT_EQ(
        picture.LoadMemory(bytes.data(), uint32_t(bytes.size()), BITMAP_FILE_UNKNOWN, nullptr, ClRgb(0, 0, 0, 255)),
        c.width != 0);
    EXPECT_EQ(picture.width, c.width);
    EXPECT_EQ(picture.height, c.height);
  }
}

// A 64 x 48 PNG whose sixteen compressed texts inflate to 8 MB each: the
// header read skips them unread, growing the process by less than one of
// them.
TEST(DecodeBounds, PngTextIsNotInflatedByTheHeaderRead) {
  const Bytes bytes =
      vrtest::ReadFileBytes(VR_TEST_DATA_DIR "/imaging/picture-png-125kb-sixteen-compressed-texts-of-8mb.png");
  ASSERT_FALSE(bytes.empty());
  ClDecodeCost cost;
  const long grown = vrtest::PeakGrowthKilobytes([&] { cost = CostOf(bytes, FIF_PNG); });
  EXPECT_EQ(cost.pixels, 64u * 48u);
  EXPECT_TRUE(IsDecodeWithinBounds(cost, kMaxBitmapPixels));
  ASSERT_GE(grown, 0) << "the peak cannot be told";
  EXPECT_LT(uint64_t(grown) * 1024, kPngMostChunkBytes);
}

// Files the picture library reads unlike a second parser would, reads
// more of than their main picture, or spends long on: each is read as the
// library reads it, from a file and from memory, in under a second of the
// reader's processor time and without the decoder growing. Those that
// claim more than their bytes hold, or more blocks or scans than any
// encoder writes, are refused; the others give their main picture, their
// thumbnails and Photoshop resources never decoded.
TEST(DecodeBounds, FilesReadAsTheLibraryReadsThemAreBoundedOrLoadTheirMainPicture) {
  const struct {
    const char* name;
    int width = 0;  // 0: refused
    int height = 0;
  } kCases[] = {
      {"picture-tiff-138-bytes-row-size-wraps.tif"},
      {"picture-jpeg-182-bytes-frame-behind-a-stuffed-pair.jpg"},
      {"picture-tiff-byte-typed-fields-claims-16384x16384.tif"},
      {"picture-tiff-64x64-with-16384-tiles.tif"},
      {"picture-jpeg-exif-thumbnail-claims-16384x16384.jpg", 64, 48},
      {"picture-tiff-sub-directory-claims-16384x16384.tif", 1, 1},
      {"picture-tiff-photoshop-resource-negative-size.tif", 1, 1},
      {"picture-bigtiff-64x48-loads.tif", 64, 48},
      {"picture-jpeg-3kb-thumbnail-behind-a-reserved-marker.jpg", 64, 48},
      {"picture-jpeg-3kb-thumbnail-size-wraps-reads-past-its-block.jpg", 64, 48},
      {"picture-jpeg-200kb-50000-empty-segments-holds-a-load.jpg"},
      {"picture-jpeg-311kb-2081-progressive-scans-holds-a-load.jpg"},
      // The restart-interval blocks cost the library nothing to keep.
      {"picture-jpeg-6mb-million-restart-segments-slows-the-exif-read.jpg", 64, 48},
      {"picture-png-125kb-sixteen-compressed-texts-of-8mb.png", 64, 48},
      {"picture-psd-9kb-thumbnail-60000-crashes-the-reader.psd"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string path = std::string(VR_TEST_DATA_DIR "/imaging/") + c.name;
    const Bytes bytes = vrtest::ReadFileBytes(path);
    ASSERT_FALSE(bytes.empty());
    for (const bool fromMemory : {false, true}) {
      const vrtest::PeakMemory peak;
      const uint64_t timedOut = IsolatedLoadCounts().timedOut;
      const uint64_t readerMilliseconds = IsolatedLoadCounts().readerMilliseconds;
      Owned picture;
      const bool loaded = fromMemory
                              ? picture.LoadMemory(bytes.data(), uint32_t(bytes.size()), BITMAP_FILE_UNKNOWN, nullptr,
                                                   ClRgb(0, 0, 0, 255))
                              : picture.LoadFile(path.c_str(), BITMAP_FILE_UNKNOWN, nullptr, ClRgb(0, 0, 0, 255));
      EXPECT_EQ(loaded, c.width != 0) << fromMemory;
      if (loaded) {
        EXPECT_EQ(picture.width, c.width);
        EXPECT_EQ(picture.height, c.height);
      }
      // Refused by the reader itself, never stopped for its silence, and
      // the reader's decoder never grew it by the picture claimed.
      EXPECT_EQ(IsolatedLoadCounts().timedOut, timedOut) << fromMemory;
      EXPECT_LT(IsolatedLoadCounts().lastReaderKilobytes, vrtest::kRefusedLoadKilobytes) << fromMemory;
      EXPECT_LT(peak.BytesAboveStart(), vrtest::kRefusedLoadBytes) << fromMemory;
      EXPECT_LT(IsolatedLoadCounts().readerMilliseconds - readerMilliseconds, kAnsweredReaderMilliseconds)
          << fromMemory;
    }
  }
}

// A 640 x 480 photo whose scan data a bad card damaged into a reserved
// marker: the JPEG library decodes it to the damage and grey after it, as
// viewers show it. The rows above the damage match an independent
// decoder's (its 8 x 8 block means, made by make_damaged_scan_means.py),
// and those below are grey.
TEST(DecodeBounds, ADamagedPhotoShowsItsRowsAboveTheDamage) {
  const std::string path = VR_TEST_DATA_DIR "/imaging/picture-jpeg-damaged-scan-ff05-shows-with-grey-must-load.jpg";
  FIBITMAP* means =
      FreeImage_Load(FIF_PPMRAW, VR_TEST_DATA_DIR "/imaging/picture-jpeg-damaged-scan-ff05-top-rows-8x8-means.ppm", 0);
  ASSERT_NE(means, nullptr);
  constexpr int kBlock = 8;
  // The damage lies in the band of 16 rows from row 224; from row 240 on
  // the picture is the decoder's grey.
  constexpr int kGreyFrom = 240;
  constexpr int kGrey = 128;
  constexpr double kMostMeanDifference = 3;
  Owned picture;
  ASSERT_TRUE(picture.LoadFile(path.c_str(), BITMAP_FILE_UNKNOWN, nullptr, ClRgb(0, 0, 0, 255)));
  ASSERT_EQ(picture.width, 640);
  ASSERT_EQ(picture.height, 480);
  ASSERT_EQ(picture.format, TPL_FORMAT_BGRA);
  const int columns = int(FreeImage_GetWidth(means));
  const int rows = int(FreeImage_GetHeight(means));
  ASSERT_EQ(columns * kBlock, picture.width);
  const auto pixel = [&](int x, int y) { return picture.pixels + ptrdiff_t(y) * picture.stride + x * 4; };
  // Red, green and blue in the picture's B, G, R, A and in FreeImage's rows.
  constexpr int kPictureIndex[3] = {2, 1, 0};
  constexpr int kFreeImageIndex[3] = {FI_RGBA_RED, FI_RGBA_GREEN, FI_RGBA_BLUE};
  double difference[3] = {};
  for (int by = 0; by < rows; ++by) {
    // The means file's rows are stored bottom first.
    const BYTE* expected = FreeImage_GetScanLine(means, rows - 1 - by);
    for (int bx = 0; bx < columns; ++bx) {
      for (int c = 0; c < 3; ++c) {
        int total = 0;
        for (int y = 0; y < kBlock; ++y)
          for (int x = 0; x < kBlock; ++x) total += pixel(bx * kBlock + x, by * kBlock + y)[kPictureIndex[c]];
        const double mean = double(total) / (kBlock * kBlock);
        difference[c] += std::abs(mean - expected[bx * 3 + kFreeImageIndex[c]]);
      }
    }
  }
  FreeImage_Unload(means);
  for (int c = 0; c < 3; ++c) EXPECT_LE(difference[c] / (rows * columns), kMostMeanDifference) << "channel " << c;
  // Pixel by pixel, the same rows as the picture library decodes them here.
  const Bytes bytes = vrtest::ReadFileBytes(path);
  FIMEMORY* memory = FreeImage_OpenMemory(const_cast<BYTE*>(bytes.data()), DWORD(bytes.size()));
  FIBITMAP* plain = FreeImage_LoadFromMemory(FIF_JPEG, memory, JPEG_ACCURATE);
  FreeImage_CloseMemory(memory);
  ASSERT_NE(plain, nullptr);
  ASSERT_EQ(FreeImage_GetBPP(plain), 24u);
  double pixelDifference[3] = {};
  for (int y = 0; y < rows * kBlock; ++y) {
    const BYTE* row = FreeImage_GetScanLine(plain, picture.height - 1 - y);
    for (int x = 0; x < picture.width; ++x)
      for (int c = 0; c < 3; ++c)
        pixelDifference[c] += std::abs(int(pixel(x, y)[kPictureIndex[c]]) - int(row[x * 3 + kFreeImageIndex[c]]));
  }
  FreeImage_Unload(plain);
  for (int c = 0; c < 3; ++c)
    EXPECT_LE(pixelDifference[c] / (double(rows) * kBlock * picture.width), kMostMeanDifference) << "channel " << c;
  double grey = 0;
  for (int y = kGreyFrom; y < picture.height; ++y)
    for (int x = 0; x < picture.width; ++x)
      for (int c = 0; c < 3; ++c) grey += std::abs(pixel(x, y)[c] - kGrey);
  EXPECT_LE(grey / (3.0 * picture.width * (picture.height - kGreyFrom)), kMostMeanDifference);
}

// PNGs of 64 x 48 pixels whose compressed texts inflate to 8 MB each, 16 of
// them and 1,000: the picture library would inflate each and copy it; the
// texts are hidden from it, and the picture loads at once, from a file and
// from memory.
TEST(DecodeBounds, CompressedTextsAreNeverInflated) {
  constexpr size_t kTextBytes = 8 << 20;
  constexpr int kManyTexts = 1000;
  const Bytes sixteen =
      vrtest::ReadFileBytes(VR_TEST_DATA_DIR "/imaging/picture-png-125kb-sixteen-compressed-texts-of-8mb.png");
  ASSERT_FALSE(sixteen.empty());
  // The same picture with 1,000 such texts: its chunks up to the first
  // text, the texts, then its own chunks from the first text on.
  Bytes body = {'T', 'e', 'x', 't', 0, 0};
  Bytes zeros(kTextBytes, 0);
  Bytes deflated(kTextBytes);
  deflated.resize(FreeImage_ZLibCompress(deflated.data(), DWORD(deflated.size()), zeros.data(), DWORD(zeros.size())));
  ASSERT_FALSE(deflated.empty());
  body.insert(body.end(), deflated.begin(), deflated.end());
  Bytes text;
  PutPngChunk(text, "zTXt", body);
  const auto found = std::search(sixteen.begin(), sixteen.end(), text.begin() + 4, text.begin() + 8);
  ASSERT_NE(found, sixteen.end());
  const auto firstText = found - 4;
  Bytes many(sixteen.begin(), firstText);
  for (int i = 0; i < kManyTexts; ++i) many.insert(many.end(), text.begin(), text.end());
  many.insert(many.end(), firstText, sixteen.end());
  const std::string manyPath = TempPath("thousand-texts.png");
  WriteFile(manyPath, many);
  const std::string sixteenPath = VR_TEST_DATA_DIR "/imaging/picture-png-125kb-sixteen-compressed-texts-of-8mb.png";
  for (const auto& [path, bytes] : {std::pair{sixteenPath, sixteen}, std::pair{manyPath, many}}) {
    SCOPED_TRACE(path);
    for (const bool fromMemory : {false, true}) {
      const uint64_t readerMilliseconds = IsolatedLoadCounts().readerMilliseconds;
      const uint64_t timedOut = IsolatedLoadCounts().timedOut;
      Owned picture;
      EXPECT_TRUE(fromMemory ? picture.LoadMemory(bytes.data(), uint32_t(bytes.size()), BITMAP_FILE_UNKNOWN, nullptr,
                                                  ClRgb(0, 0, 0, 255))
                             : picture.LoadFile(path.c_str(), BITMAP_FILE_UNKNOWN, nullptr, ClRgb(0, 0, 0, 255)))
          << fromMemory;
      EXPECT_EQ(picture.width, 64);
      EXPECT_EQ(picture.height, 48);
      EXPECT_LT(IsolatedLoadCounts().lastReaderKilobytes, vrtest::kRefusedLoadKilobytes) << fromMemory;
      EXPECT_EQ(IsolatedLoadCounts().timedOut, timedOut) << fromMemory;
      EXPECT_LT(IsolatedLoadCounts().readerMilliseconds - readerMilliseconds, kAnsweredReaderMilliseconds)
          << fromMemory;
    }
  }
}

namespace {

// An Exif block whose second directory holds a JPEG thumbnail.
Bytes ExifWithThumbnail(const Bytes& thumbnail) {
  constexpr uint16_t kTagThumbnailOffset = 513;
  constexpr uint16_t kTagThumbnailBytes = 514;
  constexpr uint16_t kTypeLong = 4;
  Bytes tiff = BuildTiff(false, {{274, 3, 1, {1}}});
  const size_t nextDirectory = tiff.size() - 4;
  const uint32_t second = uint32_t(tiff.size());
  tiff[nextDirectory] = uint8_t(second);
  Put(tiff, 2, 2, false);
  const uint32_t thumbnailAt = second + 2 + 2 * 12 + 4;
  for (const auto& [tag, value] : {std::pair<uint16_t, uint32_t>{kTagThumbnailOffset, thumbnailAt},
                                   {kTagThumbnailBytes, uint32_t(thumbnail.size())}}) {
    Put(tiff, tag, 2, false);
    Put(tiff, kTypeLong, 2, false);
    Put(tiff, 1, 4, false);
    Put(tiff, value, 4, false);
  }
  Put(tiff, 0, 4, false);
  tiff.insert(tiff.end(), thumbnail.begin(), thumbnail.end());
  return ExifSegment(tiff);
}

// A JFIF extension block holding a JPEG thumbnail.
Bytes JfifThumbnail(const Bytes& thumbnail) {
  constexpr uint8_t kJpegThumbnail = 0x10;
  Bytes payload = {'J', 'F', 'X', 'X', 0, kJpegThumbnail};
  payload.insert(payload.end(), thumbnail.begin(), thumbnail.end());
  return Segment(0xE0, payload);
}

// The JPEG with the segments inserted before its scan of the given number
// (0: the first).
Bytes InsertBeforeScan(const Bytes& jpeg, int scan, const Bytes& segments) {
  for (size_t i = 2; i + 1 < jpeg.size(); ++i) {
    if (jpeg[i] != 0xFF || jpeg[i + 1] != 0xDA || scan-- > 0) continue;
    Bytes out(jpeg.begin(), jpeg.begin() + long(i));
    out.insert(out.end(), segments.begin(), segments.end());
    out.insert(out.end(), jpeg.begin() + long(i), jpeg.end());
    return out;
  }
  return {};
}

// The JPEG with its frame claiming another size.
Bytes ClaimingSize(Bytes jpeg, uint16_t width, uint16_t height) {
  for (size_t i = 2; i + 8 < jpeg.size(); ++i) {
    if (jpeg[i] != 0xFF || (jpeg[i + 1] != 0xC0 && jpeg[i + 1] != 0xC2)) continue;
    jpeg[i + 5] = uint8_t(height >> 8);
    jpeg[i + 6] = uint8_t(height);
    jpeg[i + 7] = uint8_t(width >> 8);
    jpeg[i + 8] = uint8_t(width);
    break;
  }
  return jpeg;
}

}  // namespace

// The ways a JPEG's bytes were counted unlike the decoder reads them, made
// from real files: bytes after the end of the image, or past the end of
// the file, hold no pixels; thumbnails (in an Exif block or a JFIF
// extension, before the frame or between the scans of a progressive file)
// are never decoded, whatever they claim, nor when they lie behind a
// marker the library steps over (a reserved one, a JPEG extension's); a
// file whose coded data holds a block shorter than its length field is
// refused (the library steps over it into its body).
TEST(DecodeBounds, JpegBytesCountAsTheDecoderReadsThem) {
  constexpr int kWidth = 64;
  constexpr int kHeight = 48;
  FIBITMAP* flat = Flat(kWidth, kHeight, 24);
  const Bytes baseline = Encode(flat, FIF_JPEG, JPEG_QUALITYNORMAL);
  const Bytes progressive = Encode(flat, FIF_JPEG, JPEG_PROGRESSIVE | JPEG_QUALITYNORMAL);
  FreeImage_Unload(flat);
  const Bytes huge =
      vrtest::ReadFileBytes(VR_TEST_DATA_DIR "/imaging/picture-progressive-jpeg-242-bytes-claims-60000x60000.jpg");
  const Bytes thumbnail = ClaimingSize(progressive, 16384, 16384);
  ASSERT_FALSE(baseline.empty() || progressive.empty() || huge.empty());
  Bytes trailing = ClaimingSize(baseline, 16384, 16384);
  trailing.resize(trailing.size() + 262144, 0);
  // A comment whose length runs 64 KB past the end of the file: as many
  // bytes more would hold 8192 x 8192 pixels.
  Bytes pastTheEnd = ClaimingSize(baseline, 8192, 8192);
  pastTheEnd.resize(pastTheEnd.size() - 2);
  pastTheEnd.insert(pastTheEnd.end(), {0xFF, 0xFE, 0xFF, 0xFF, 0, 0});
  const auto behind = [](Bytes marker, const Bytes& block) {
    marker.insert(marker.end(), block.begin(), block.end());
    return marker;
  };
  const struct {
    const char* what;
    Bytes file;
    bool loads;
  } kCases[] = {
      {"zeros after the end of a picture claiming 16384 x 16384", trailing, false},
      {"an Exif thumbnail before the frame", InsertAfterApp0(baseline, ExifWithThumbnail(thumbnail)), true},
      {"an Exif thumbnail of 60000 x 60000", InsertAfterApp0(baseline, ExifWithThumbnail(huge)), true},
      {"a JFIF extension thumbnail", InsertAfterApp0(baseline, JfifThumbnail(thumbnail)), true},
      {"an Exif thumbnail between scans", InsertBeforeScan(progressive, 1, ExifWithThumbnail(thumbnail)), true},
      {"a JFIF extension thumbnail between scans", InsertBeforeScan(progressive, 2, JfifThumbnail(huge)), true},
      {"a reserved marker, then an Exif thumbnail, between scans",
       InsertBeforeScan(progressive, 1, behind({0xFF, 0x02}, ExifWithThumbnail(thumbnail))), true},
      {"a marker of a JPEG extension, then a JFIF extension thumbnail, between scans",
       InsertBeforeScan(progressive, 1, behind({0xFF, 0xF0}, JfifThumbnail(huge))), true},
      {"a comment of length 0, then an Exif thumbnail, between scans",
       InsertBeforeScan(progressive, 1, behind({0xFF, 0xFE, 0, 0}, ExifWithThumbnail(huge))), false},
      {"a comment running past the end of a picture claiming 8192 x 8192", pastTheEnd, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    ASSERT_FALSE(c.file.empty());
    const vrtest::PeakMemory peak;
    const uint64_t timedOut = IsolatedLoadCounts().timedOut;
    Owned picture;
    EXPECT_EQ(
        picture.LoadMemory(c.file.data(), uint32_t(c.file.size()), BITMAP_FILE_UNKNOWN, nullptr, ClRgb(0, 0, 0, 255)),
        c.loads);
    if (c.loads) {
      EXPECT_EQ(picture.width, kWidth);
      EXPECT_EQ(picture.height, kHeight);
    }
    // Refused by the reader itself, never stopped for its silence, and
    // the reader's decoder never grew it by the picture claimed.
    EXPECT_EQ(IsolatedLoadCounts().timedOut, timedOut);
    EXPECT_LT(IsolatedLoadCounts().lastReaderKilobytes, vrtest::kRefusedLoadKilobytes);
    EXPECT_LT(peak.BytesAboveStart(), vrtest::kRefusedLoadBytes);
  }
}

namespace {

// `count` copies of the bytes.
Bytes Repeated(const Bytes& bytes, int count) {
  Bytes out;
  out.reserve(bytes.size() * size_t(count));
  for (int i = 0; i < count; ++i) out.insert(out.end(), bytes.begin(), bytes.end());
  return out;
}

// The progressive JPEG with its last scan repeated until it has `scans`.
Bytes WithScans(const Bytes& progressive, int scans) {
  int have = 0;
  size_t last = 0;
  for (size_t i = 2; i + 1 < progressive.size(); ++i) {
    if (progressive[i] == 0xFF && progressive[i + 1] == 0xDA) {
      ++have;
      last = i;
    }
  }
  const size_t end = progressive.size() - 2;  // the end-of-image marker
  Bytes out(progressive.begin(), progressive.begin() + long(end));
  const Bytes scan(progressive.begin() + long(last), progressive.begin() + long(end));
  const Bytes more = Repeated(scan, scans - have);
  out.insert(out.end(), more.begin(), more.end());
  out.insert(out.end(), progressive.begin() + long(end), progressive.end());
  return out;
}

}  // namespace

// What no camera or encoder writes, and the JPEG library spends long on,
// is refused by the walk: more than 4,096 application and comment blocks
// (the library keeps each in a list it walks to add the next), before the
// first scan or between scans, and more than 512 scans (a pass over the
// whole picture each). Restart-interval blocks are not kept, and any
// number of them passes.
TEST(DecodeBounds, JpegBlocksAndScansAreBoundedByWhatEncodersWrite) {
  constexpr int kMostKeptBlocks = 4096;
  constexpr int kMostScans = 512;
  FIBITMAP* flat = Flat(64, 48, 24);
  const Bytes baseline = Encode(flat, FIF_JPEG, JPEG_QUALITYNORMAL);
  const Bytes progressive = Encode(flat, FIF_JPEG, JPEG_PROGRESSIVE | JPEG_QUALITYNORMAL);
  FreeImage_Unload(flat);
  ASSERT_EQ(baseline[3], 0xE0) << "the encoder writes one application block first";
  const Bytes empty = Segment(0xE3, {});
  const Bytes comment = Segment(0xFE, {'x'});
  const Bytes restart = Segment(0xDD, {0, 0});
  const struct {
    const char* what;
    Bytes file;
    bool bounded;
  } kCases[] = {
      {"as many kept blocks as allowed", InsertAfterApp0(baseline, Repeated(empty, kMostKeptBlocks - 1)), true},
      {"one kept block more", InsertAfterApp0(baseline, Repeated(empty, kMostKeptBlocks)), false},
      {"comments beside them", InsertAfterApp0(baseline, Repeated(comment, kMostKeptBlocks)), false},
      {"kept blocks between scans", InsertBeforeScan(progressive, 1, Repeated(comment, kMostKeptBlocks)), false},
      {"20,000 restart-interval blocks", InsertAfterApp0(baseline, Repeated(restart, 20000)), true},
      {"as many scans as allowed", WithScans(progressive, kMostScans), true},
      {"one scan more", WithScans(progressive, kMostScans + 1), false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    ASSERT_FALSE(c.file.empty());
    ClBitmapMemoryHandle handle(c.file.data(), uint32_t(c.file.size()), nullptr);
    FreeImageIO io = ClBitmapMemoryHandle::Procs();
    ClDecodeCost cost;
    EXPECT_EQ(ReadDecodeCost(io, &handle, FIF_JPEG, &cost), c.bounded);
  }
}

// Flat pictures, which every encoder compresses the most, in each format's
// codings and depths: within the bounds and decoded whole.
TEST(DecodeBounds, FlatPicturesOfEveryCodingLoad) {
  constexpr int kSide = 2048;
  const struct {
    const char* what;
    FREE_IMAGE_FORMAT format;
    int bpp;
    FREE_IMAGE_TYPE type;
    int flags;
    bool libraryReads = true;  // the library writes run-length BMPs it does not read
  } kCases[] = {
      {"baseline JPEG", FIF_JPEG, 24, FIT_BITMAP, JPEG_QUALITYNORMAL},
      {"progressive JPEG", FIF_JPEG, 24, FIT_BITMAP, JPEG_PROGRESSIVE | JPEG_QUALITYBAD},
      {"progressive grey JPEG", FIF_JPEG, 8, FIT_BITMAP, JPEG_PROGRESSIVE | JPEG_QUALITYBAD},
      {"4:4:4 progressive JPEG", FIF_JPEG, 24, FIT_BITMAP, JPEG_PROGRESSIVE | JPEG_SUBSAMPLING_444},
      {"PNG", FIF_PNG, 24, FIT_BITMAP, PNG_Z_BEST_COMPRESSION},
      {"grey PNG", FIF_PNG, 8, FIT_BITMAP, PNG_Z_BEST_COMPRESSION},
      {"16-bit PNG", FIF_PNG, 64, FIT_RGBA16, PNG_Z_BEST_COMPRESSION},
      {"BMP", FIF_BMP, 24, FIT_BITMAP, 0},
      {"run-length BMP", FIF_BMP, 8, FIT_BITMAP, BMP_SAVE_RLE, false},
      {"TIFF", FIF_TIFF, 24, FIT_BITMAP, TIFF_NONE},
      {"PackBits TIFF", FIF_TIFF, 24, FIT_BITMAP, TIFF_PACKBITS},
      {"LZW TIFF", FIF_TIFF, 24, FIT_BITMAP, TIFF_LZW},
      {"deflate TIFF", FIF_TIFF, 8, FIT_BITMAP, TIFF_DEFLATE},
      {"16-bit deflate TIFF", FIF_TIFF, 48, FIT_RGB16, TIFF_DEFLATE},
      {"floating-point TIFF", FIF_TIFF, 32, FIT_FLOAT, TIFF_LZW},
      {"fax group 3 TIFF", FIF_TIFF, 1, FIT_BITMAP, TIFF_CCITTFAX3},
      {"fax group 4 TIFF", FIF_TIFF, 1, FIT_BITMAP, TIFF_CCITTFAX4},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    FIBITMAP* flat = Flat(kSide, kSide, c.bpp, c.type);
    ASSERT_NE(flat, nullptr);
    const Bytes file = Encode(flat, c.format, c.flags);
    FreeImage_Unload(flat);
    ASSERT_FALSE(file.empty());
    const ClDecodeCost cost = CostOf(file, c.format);
    EXPECT_EQ(cost.pixels, uint64_t{kSide} * kSide);
    EXPECT_TRUE(IsDecodeWithinBounds(cost, kMaxBitmapPixels)) << cost.heldPixels << " held in " << file.size();
    if (!c.libraryReads) continue;
    Owned picture;
    ASSERT_TRUE(
        picture.LoadMemory(file.data(), uint32_t(file.size()), BITMAP_FILE_UNKNOWN, nullptr, ClRgb(0, 0, 0, 255)));
    EXPECT_EQ(picture.width, kSide);
    EXPECT_EQ(picture.height, kSide);
  }
}

// Flat pictures of the pixel bound's size in the TIFF codings that code
// them in the fewest bytes: Zstandard (16 strips of about 530 bytes, the
// 4-byte run blocks of 128 KiB) and LZMA at its highest level (6,513
// bytes a byte) are held by their bytes, with little to spare, and so
// pass; a coding whose bytes bound nothing would hold any size. Their
// costs alone are read: decoding one takes 20 s.
TEST(DecodeBounds, TheLargestFlatPicturesOfTheTightestTiffCodingsAreHeldByTheirBytes) {
  for (const char* name : {"picture-tiff-zstd-9kb-claims-16384x16384-costs-2gb.tif",
                           "picture-tiff-lzma-flat-16384x16384-held-by-its-bytes.tif"}) {
    SCOPED_TRACE(name);
    const Bytes bytes = vrtest::ReadFileBytes(std::string(VR_TEST_DATA_DIR "/imaging/") + name);
    ASSERT_FALSE(bytes.empty());
    const ClDecodeCost cost = CostOf(bytes, FIF_TIFF);
    EXPECT_EQ(cost.pixels, kMaxBitmapPixels);
    EXPECT_TRUE(IsDecodeWithinBounds(cost, kMaxBitmapPixels));
    EXPECT_LT(cost.heldPixels, 2 * cost.pixels);
    EXPECT_LE(cost.heldPixels, MostPixelsHeldBy(FIF_TIFF, bytes.size()));
  }
}

// A progressive JPEG as large as a picture may be (its decoder holds the
// coefficients of all 16,384 x 16,384 pixels) still loads.
TEST(DecodeBounds, TheLargestProgressiveJpegLoads) {
  constexpr int kSide = 16384;
  FIBITMAP* flat = Flat(kSide, kSide, 24);
  ASSERT_NE(flat, nullptr);
  const Bytes file = Encode(flat, FIF_JPEG, JPEG_PROGRESSIVE | JPEG_QUALITYNORMAL);
  FreeImage_Unload(flat);
  ASSERT_FALSE(file.empty());
  const ClDecodeCost cost = CostOf(file, FIF_JPEG);
  EXPECT_GT(cost.workBytes, 0u) << "a progressive file keeps its coefficients";
  const std::string path = TempPath("largest_progressive.jpg");
  WriteFile(path, file);
  Owned picture;
  ASSERT_TRUE(picture.LoadFile(path.c_str(), BITMAP_FILE_UNKNOWN, nullptr, ClRgb(0, 0, 0, 255)));
  EXPECT_EQ(picture.width, kSide);
  EXPECT_EQ(picture.height, kSide);
  remove(path.c_str());
}
