#include "media/reduced_jpeg.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "imaging/isolated_load.h"
#include "support/file_contents.h"
#include "support/media_fixture.h"
#include "support/not_files.h"
#include "support/peak_memory.h"

using testimg::Bytes;
using testmedia::MediaTest;

namespace {

struct Reduced {
  bool decoded = false;
  int width = 0;
  int height = 0;
};

Reduced DecodeFile(const std::string& path, int minSide = 16) {
  ClBitmap picture;
  Reduced result;
  result.decoded = DecodeReducedJpegFile(path.c_str(), minSide, picture, &result.width, &result.height);
  picture.Free();
  return result;
}

// The JPEG with the size in its frame header replaced.
Bytes ClaimingSize(Bytes jpeg, uint16_t width, uint16_t height) {
  for (size_t i = 2; i + 8 < jpeg.size(); ++i) {
    if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {  // baseline frame: length, precision, height, width
      jpeg[i + 5] = uint8_t(height >> 8);
      jpeg[i + 6] = uint8_t(height);
      jpeg[i + 7] = uint8_t(width >> 8);
      jpeg[i + 8] = uint8_t(width);
      return jpeg;
    }
  }
  return {};
}

}  // namespace

// The thumbnail's decode refuses what is no regular file at once and still
// reads a picture and a link to one.
TEST_F(MediaTest, ReducedDecodeRefusesEntriesThatAreNoFilesAtOnce) {
  const std::vector<std::string> notFiles = vrtest::MakeNotFiles(m_folder);
  ASSERT_FALSE(notFiles.empty());
  for (const std::string& path : notFiles) {
    bool decoded = false;
    EXPECT_TRUE(vrtest::EndsInTime([path] { return DecodeFile(path).decoded; }, &decoded)) << path;
    EXPECT_FALSE(decoded) << path;
  }
  const std::string picture = WriteJpeg("picture.jpg", 320, 240);
  ASSERT_EQ(symlink(picture.c_str(), Path("link.jpg").c_str()), 0);
  for (const std::string& path : {picture, Path("link.jpg")}) {
    const Reduced reduced = DecodeFile(path, 80);
    EXPECT_TRUE(reduced.decoded) << path;
    EXPECT_EQ(reduced.width, 320) << path;
    EXPECT_EQ(reduced.height, 240) << path;
  }
}

// A header that claims a picture larger than any allowed gives no
// thumbnail, from a file or from memory, instead of a reduced picture the
// decoder allocated for it; a header within the bound still decodes.
TEST_F(MediaTest, ReducedDecodeRefusesAHeaderClaimingTooManyPixels) {
  const Bytes jpeg = testimg::MakeJpeg(64, 48);
  const struct {
    uint16_t width, height;
    bool decodes;
  } cases[] = {{65000, 65000, false}, {65000, 5000, false}, {64, 48, true}};
  for (const auto& c : cases) {
    const Bytes claimed = ClaimingSize(jpeg, c.width, c.height);
    ASSERT_FALSE(claimed.empty());
    const std::string path = Path("claimed.jpg");
    testimg::WriteFile(path, claimed);
    EXPECT_EQ(DecodeFile(path).decoded, c.decodes) << c.width << "x" << c.height;
    ClBitmap picture;
    int width = 0, height = 0;
    EXPECT_EQ(DecodeReducedJpegMemory(claimed.data(), uint32_t(claimed.size()), 16, picture, &width, &height),
              c.decodes)
        << c.width << "x" << c.height;
    if (c.decodes) {
      EXPECT_EQ(width, c.width);
    }
    picture.Free();
  }
}

// JPEGs whose frames claim 16,384 x 16,384 or 60,000 x 60,000 pixels in a
// few hundred bytes (the second progressive, whose decoder would hold the
// coefficients of every pixel): no thumbnail, at once, from a file or from
// memory, and the decoder allocates nothing.
TEST_F(MediaTest, ReducedDecodeRefusesJpegsClaimingMoreThanTheirBytesHold) {
  for (const char* name :
       {"picture-jpeg-222-bytes-claims-16384x16384.jpg", "picture-progressive-jpeg-242-bytes-claims-60000x60000.jpg",
        "picture-jpeg-182-bytes-frame-behind-a-stuffed-pair.jpg"}) {
    SCOPED_TRACE(name);
    const std::string path = std::string(VR_TEST_DATA_DIR "/imaging/") + name;
    const Bytes bytes = vrtest::ReadFileBytes(path);
    ASSERT_FALSE(bytes.empty());
    const vrtest::PeakMemory peak;
    const uint64_t timedOut = IsolatedLoadCounts().timedOut;
    EXPECT_FALSE(DecodeFile(path).decoded);
    ClBitmap picture;
    int width = 0, height = 0;
    EXPECT_FALSE(DecodeReducedJpegMemory(bytes.data(), uint32_t(bytes.size()), 16, picture, &width, &height));
    // Refused by the reader itself, never stopped for its silence, and
    // the reader's decoder never grew it by the picture claimed.
    EXPECT_EQ(IsolatedLoadCounts().timedOut, timedOut);
    EXPECT_LT(IsolatedLoadCounts().lastReaderKilobytes, vrtest::kRefusedLoadKilobytes);
    EXPECT_LT(peak.BytesAboveStart(), vrtest::kRefusedLoadBytes);
    picture.Free();
  }
}
