/*
 * Checks how ClExifFile finds the TIFF directory in a JPEG or TIFF file and how ClTiffIfd turns
 * its entries into numbers. Most cases build their bytes in memory, write them to a temporary file
 * and open that, many through ReadOrientation, whose result tells a refused file from one without
 * an orientation. Damaged and foreign files go the same way, with the refusal as the expected
 * value. One case opens a stored file and compares the process's read counters around Open.
 */
#include "imaging/exif_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <limits>
#include <string>

#include "support/image_files.h"

using namespace testimg;

namespace {

// What the project reads: IFD0's orientation, default 0; -1 when the file
// does not open.
int ReadOrientation(const Bytes& bytes, const char* name = "exif.jpg") {
  const std::string path = TempPath(name);
  WriteFile(path, bytes);
  ClExifFile exif;
  if (!exif.Open(path.c_str())) return -1;
  // A tag that is not there has a negative index and gives 0. Valid orientations run from 1 to 8,
  // so 0 stays apart from them and from the -1 of a file that did not open.
  const int index = exif.GetIfd().FindTag(TIFF_TAG_ORIENTATION);
  return index < 0 ? 0 : exif.GetIfd().GetNumber(index, 0);
}

// A big-endian RGB TIFF, uncompressed, one strip, orientation 8.
Bytes BigEndianTiff(int width, int height, uint16_t orientation) {
  // The sum is 140: header 8, entry count 2, ten entries of 12, next directory's offset 4, three
  // shorts 6. An entry added or removed below must change the 10, or the strip tag points away
  // from the pixels.
  const uint32_t stripOffset = 8 + 2 + 10 * 12 + 4 + 6;  // after the IFD and the three bits-per-sample
  Bytes pixels;
  for (int i = 0; i < width * height; ++i) pixels.insert(pixels.end(), {200, uint8_t(i * 10), 30});
  return BuildTiff(true,
                   {{256, 3, 1, {uint64_t(width)}},
                    {257, 3, 1, {uint64_t(height)}},
                    {258, 3, 3, {8, 8, 8}},
                    {259, 3, 1, {1}},
                    {262, 3, 1, {2}},
                    {273, 4, 1, {stripOffset}},
                    {274, 3, 1, {orientation}},
                    {277, 3, 1, {3}},
                    {278, 3, 1, {uint64_t(height)}},
                    {279, 4, 1, {pixels.size()}}},
                   42, pixels);
}

uint64_t FloatBits(float f) {
  uint32_t bits;
  memcpy(&bits, &f, 4);
  return bits;
}

uint64_t DoubleBits(double d) {
  uint64_t bits;
  memcpy(&bits, &d, 8);
  return bits;
}

}  // namespace

TEST(ExifFile, CameraJpegOrientations) {
  const Bytes jpeg = MakeJpeg(64, 48);
  ASSERT_EQ(jpeg[3], 0xE0) << "the encoder writes APP0 first";
  for (uint16_t orientation : {1, 3, 6, 8}) {
    for (bool bigEndian : {false, true}) {
      SCOPED_TRACE(testing::Message() << orientation << (bigEndian ? " MM" : " II"));
      const Bytes file = InsertAfterApp0(jpeg, ExifSegment(OrientationTiff(bigEndian, orientation)));
      EXPECT_EQ(ReadOrientation(file), orientation);
      // The picture still decodes.
      FIMEMORY* memory = FreeImage_OpenMemory(const_cast<BYTE*>(file.data()), DWORD(file.size()));
      // The memory handle reads straight from the buffer of `file`, which must outlive it. The
      // check below is no ASSERT, so that both clean-up calls run after a failed decode too.
      FIBITMAP* bitmap = FreeImage_LoadFromMemory(FIF_JPEG, memory, JPEG_ACCURATE);
      EXPECT_NE(bitmap, nullptr);
      FreeImage_Unload(bitmap);
      FreeImage_CloseMemory(memory);
    }
  }
}

TEST(ExifFile, BigEndianTiffFile) {
  const Bytes tiff = BigEndianTiff(4, 3, 8);
  const std::string path = TempPath("big_endian.tif");
  WriteFile(path, tiff);
  FIBITMAP* bitmap = FreeImage_Load(FIF_TIFF, path.c_str());
  ASSERT_NE(bitmap, nullptr) << "a real TIFF file";
  EXPECT_EQ(FreeImage_GetWidth(bitmap), 4u);
  FreeImage_Unload(bitmap);

  ClExifFile exif;
  ASSERT_TRUE(exif.Open(path.c_str()));
  const ClTiffIfd& ifd = exif.GetIfd();
  EXPECT_EQ(ifd.GetEntryCount(), 10);
  EXPECT_EQ(ifd.GetNumber(ifd.FindTag(TIFF_TAG_ORIENTATION), 0), 8);
  EXPECT_EQ(ifd.GetNumber(ifd.FindTag(256), 0), 4);
  uint16_t bits[3] = {};
  // Three shorts take 6 bytes, more than the 4 an entry has room for, so this read has to follow
  // the entry's offset. The result counts values, not bytes.
  EXPECT_EQ(ifd.GetValues(ifd.FindTag(258), TIFF_TYPE_SHORT, bits, sizeof bits), 3);
  EXPECT_EQ(bits[2], 8);
  uint32_t wrongType;
  EXPECT_EQ(ifd.GetValues(ifd.FindTag(TIFF_TAG_ORIENTATION), TIFF_TYPE_LONG, &wrongType, 4), 0);
  exif.Close();
  EXPECT_EQ(exif.GetIfd().GetEntryCount(), 0);
}

TEST(ExifFile, SegmentOrder) {
  const Bytes jpeg = MakeJpeg(16, 16);
  const Bytes exif = ExifSegment(OrientationTiff(false, 6));
  Bytes xmpThenExif = XmpSegment();
  xmpThenExif.insert(xmpThenExif.end(), exif.begin(), exif.end());
  EXPECT_EQ(ReadOrientation(InsertAfterApp0(jpeg, xmpThenExif)), 6) << "later APP1 blocks are searched";

  // Two payload bytes cannot hold the six of the Exif identifier. The walk has to step over this
  // APP1 and go on to the next.
  Bytes shortApp1 = Segment(0xE1, {'E', 'x'});
  shortApp1.insert(shortApp1.end(), exif.begin(), exif.end());
  EXPECT_EQ(ReadOrientation(InsertAfterApp0(jpeg, shortApp1)), 6);

  // An Exif block after the start of scan is not looked at.
  Bytes afterScan = {0xFF, 0xD8};
  // 0xDA starts the scan, and what follows it is coded picture data, not segments. The walk ends
  // here, so the intact Exif block behind it goes unseen.
  const Bytes scan = Segment(0xDA, {1, 2, 3, 4});
  afterScan.insert(afterScan.end(), scan.begin(), scan.end());
  afterScan.insert(afterScan.end(), exif.begin(), exif.end());
  EXPECT_EQ(ReadOrientation(afterScan), -1);
  EXPECT_EQ(ReadOrientation(InsertAfterApp0(jpeg, {})), -1) << "no Exif block";
}

namespace {

// The bytes the process has read from files, and its read calls
// (/proc/self/io).
struct ReadCounts {
  uint64_t bytes = 0;
  uint64_t calls = 0;
};

// The names compared end in a colon because the stream splits each line at the space. When the
// file cannot be read both counts stay 0, which the caller's ASSERT_GT on the bytes catches.
ReadCounts ProcessReads() {
  ReadCounts counts;
  std::ifstream io("/proc/self/io");
  std::string name;
  uint64_t value = 0;
  while (io >> name >> value) {
    if (name == "rchar:") counts.bytes = value;
    if (name == "syscr:") counts.calls = value;
  }
  return counts;
}

// A JPEG whose Exif block follows `count` restart-interval segments.
Bytes ExifAfterRestartSegments(const Bytes& jpeg, size_t count, uint16_t orientation) {
  // Six bytes each: marker 2, length 2, interval 2. An interval of 0 means no restarts, so any
  // number of these leaves the picture's coding as it was.
  const Bytes restart = Segment(0xDD, {0, 0});
  Bytes segments;
  segments.reserve(count * restart.size());
  for (size_t i = 0; i < count; ++i) segments.insert(segments.end(), restart.begin(), restart.end());
  const Bytes exif = ExifSegment(OrientationTiff(false, orientation));
  segments.insert(segments.end(), exif.begin(), exif.end());
  return InsertAfterApp0(jpeg, segments);
}

}  // namespace

// The segments are walked within the file's first kExifSearchBytes: an Exif
// block behind thousands of segments there is found, one past them is not
// looked for.
TEST(ExifFile, ExifBlockIsLookedForInTheFirstBytes) {
  const Bytes jpeg = MakeJpeg(16, 16);
  const size_t restartBytes = Segment(0xDD, {0, 0}).size();
  // The 1024 bytes held back leave room in the span for the file's start, APP0 and the Exif block.
  // With kExifSearchBytes / restartBytes segments the division drops at most 5 bytes, fewer than
  // SOI and APP0 add, so the block begins past the span.
  const size_t within = (kExifSearchBytes - 1024) / restartBytes;
  EXPECT_EQ(ReadOrientation(ExifAfterRestartSegments(jpeg, 10, 6)), 6);
  EXPECT_EQ(ReadOrientation(ExifAfterRestartSegments(jpeg, within, 6)), 6);
  EXPECT_EQ(ReadOrientation(ExifAfterRestartSegments(jpeg, kExifSearchBytes / restartBytes, 6)), -1);
}

// A 64 x 48 photo behind a million restart-interval segments (6 MB), its
// orientation after them: the read takes the first bytes in a few calls,
// not a call a segment, and gives up there.
TEST(ExifFile, MillionSegmentsCostOneBoundedRead) {
  const std::string path =
      VR_TEST_DATA_DIR "/imaging/picture-jpeg-6mb-million-restart-segments-slows-the-exif-read.jpg";
  ClExifFile exif;
  const ReadCounts before = ProcessReads();
  EXPECT_FALSE(exif.Open(path.c_str()));
  const ReadCounts after = ProcessReads();
  ASSERT_GT(after.bytes, before.bytes) << "the reads cannot be told";
  constexpr uint64_t kFewReads = 8;
  // Beside the span: the block read to tell the file's kind, and the read
  // of the counts themselves.
  constexpr uint64_t kOtherBytes = 16 * 1024;
  EXPECT_LE(after.bytes - before.bytes, kExifSearchBytes + kOtherBytes);
  // The counters cover the whole process, so nothing but Open may read between the two calls. A
  // read for each segment would make this difference about a million.
  EXPECT_LE(after.calls - before.calls, kFewReads);
}

TEST(ExifFile, OtherFilesDoNotOpen) {
  FIBITMAP* bitmap = MakePattern(8, 8);
  EXPECT_EQ(ReadOrientation(Encode(bitmap, FIF_PNG), "picture.png"), -1);
  EXPECT_EQ(ReadOrientation(Encode(bitmap, FIF_BMP), "picture.bmp"), -1);
  FreeImage_Unload(bitmap);
  EXPECT_EQ(ReadOrientation({}, "empty.jpg"), -1);
  ClExifFile exif;
  EXPECT_FALSE(exif.Open(nullptr));
  EXPECT_FALSE(exif.Open(TempPath("does-not-exist.jpg").c_str()));
}

TEST(ExifFile, CorruptFilesFailCleanly) {
  const Bytes jpeg = MakeJpeg(16, 16);
  const Bytes tiff = OrientationTiff(false, 6);
  Bytes truncatedExif = ExifSegment(tiff);
  truncatedExif.resize(14);  // header cut in the middle

  Bytes ifdPastEnd = tiff;
  ifdPastEnd[4] = 0xF0;  // IFD0 offset far beyond the file

  Bytes manyEntries = tiff;
  manyEntries[8] = 0xFF;  // 65535 entries announced, 2 present
  manyEntries[9] = 0xFF;

  const struct {
    const char* name;
    Bytes file;
    // -1: Open refuses the file. 0: it opens without an orientation, as when 13 bytes leave the
    // header, the entry count and 3 bytes of the first 12-byte entry. 6: the entries that are
    // present are still read.
    int expected;
  } cases[] = {
      {"segment length 0", Bytes{0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x00, 0xFF, 0xE1}, -1},
      {"segment length 1", Bytes{0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x01, 0, 0, 0, 0}, -1},
      {"not a marker", Bytes{0xFF, 0xD8, 0x12, 0x34, 0x00, 0x10, 0, 0, 0, 0}, -1},
      {"segment past the end", Bytes{0xFF, 0xD8, 0xFF, 0xE0, 0xFF, 0xFF, 1}, -1},
      {"truncated Exif header", InsertAfterApp0(Bytes{0xFF, 0xD8}, truncatedExif), -1},
      {"JPEG cut after SOI", Bytes{0xFF, 0xD8}, -1},
      {"TIFF magic 43", BuildTiff(false, {{274, 3, 1, {6}}}, 43), -1},
      {"bad byte order", InsertAfterApp0(jpeg, ExifSegment(Bytes{'I', 'M', 42, 0, 8, 0, 0, 0})), -1},
      {"IFD0 past the end", ifdPastEnd, -1},
      {"entries cut short", manyEntries, 6},
      {"cut in the IFD", Bytes(tiff.begin(), tiff.begin() + 13), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ReadOrientation(c.file), c.expected);
  }
}

// GetNumber converts to int32_t. Fractions are cut towards zero: -9/2 gives -4 and -3.75 gives -3.
// A LONG of 0xFFFFFFFE comes back as -2. The caller's fallback stands in where no number fits: a
// denominator of 0, -2147483648 / -1, NaN and 1e30, and also for text, undefined bytes and type
// 13.
TEST(ExifFile, NumbersOfEveryType) {
  const uint64_t bigOffset = 0x7FFFFFF0;
  for (bool bigEndian : {false, true}) {
    SCOPED_TRACE(bigEndian ? "MM" : "II");
    const Bytes tiff =
        BuildTiff(bigEndian, {{1, 1, 1, {200}},
                              {2, 3, 2, {6, 7}},
                              {3, 4, 1, {0xFFFFFFFEu}},
                              {4, 5, 1, {(72ull << 32) | 1}},
                              {5, 5, 1, {(72ull << 32) | 0}},
                              {6, 6, 1, {0xF6}},
                              {7, 10, 1, {(uint64_t(uint32_t(-9)) << 32) | 2}},
                              {8, 10, 1, {(0x80000000ull << 32) | 0xFFFFFFFFu}},
                              {9, 11, 1, {FloatBits(-3.75f)}},
                              {10, 11, 1, {FloatBits(std::numeric_limits<float>::quiet_NaN())}},
                              {11, 12, 1, {DoubleBits(1234.9)}},
                              {12, 12, 1, {DoubleBits(1e30)}},
                              {13, 2, 4, {'a', 'b', 'c', 0}},
                              {14, 7, 1, {5}},
                              {15, 8, 1, {0xFFFF}},
                              {16, 9, 1, {uint32_t(-5)}},
                              {20, 4, 2, {bigOffset, bigOffset}},
                              {19, 13, 1, {0}},
                              {17, 12, 0x40000000, {DoubleBits(2.0)}, true},  // count x size beyond 32 bits
                              {21, 3, 1, {1}},
                              {21, 3, 1, {2}}});
    const std::string path = TempPath("numbers.tif");
    WriteFile(path, tiff);
    ClExifFile exif;
    ASSERT_TRUE(exif.Open(path.c_str()));
    const ClTiffIfd& ifd = exif.GetIfd();
    const struct {
      uint16_t tag;
      int32_t expected;
    } cases[] = {{1, 200},   {2, 6},   {3, -2},  {4, 72},  {5, -1},  {6, -10}, {7, -4}, {8, -1},  {9, -3}, {10, -1},
                 {11, 1234}, {12, -1}, {13, -1}, {14, -1}, {15, -1}, {16, -5}, {17, 2}, {19, -1}, {21, 2}};
    // The entries are out of order, 20 before 19 and 17, so FindTag cannot stop at the first
    // larger tag. Of the two entries with tag 21 the last one counts, giving 2.
    for (const auto& c : cases) {
      SCOPED_TRACE(c.tag);
      EXPECT_EQ(ifd.GetNumber(ifd.FindTag(c.tag), -1), c.expected);
    }
    // -1 is no entry's index, and the entry count is the first index past the end. Both give the
    // fallback, so FindTag's result can be passed on unchecked.
    EXPECT_EQ(ifd.GetNumber(-1, 77), 77);
    EXPECT_EQ(ifd.GetNumber(ifd.GetEntryCount(), 77), 77);
    uint8_t buffer[16];
    // Count times size is 0x40000000 * 8 = 2^33, which is 0 in 32 bits. The buffer has room for
    // two doubles, but the file holds one.
    EXPECT_EQ(ifd.GetValues(ifd.FindTag(17), TIFF_TYPE_DOUBLE, buffer, sizeof buffer), 1)
        << "only what the file holds is read";
    EXPECT_EQ(ifd.GetValues(ifd.FindTag(20), TIFF_TYPE_LONG, buffer, sizeof buffer), 2);
    EXPECT_EQ(ifd.GetValues(ifd.FindTag(2), TIFF_TYPE_SHORT, nullptr, 8), 0);
    EXPECT_EQ(ifd.GetValues(ifd.FindTag(2), TIFF_TYPE_SHORT, buffer, 0), 0);
    // Only whole values are copied: 3 bytes have room for one SHORT, though the entry has two.
    EXPECT_EQ(ifd.GetValues(ifd.FindTag(2), TIFF_TYPE_SHORT, buffer, 3), 1);
  }
}
