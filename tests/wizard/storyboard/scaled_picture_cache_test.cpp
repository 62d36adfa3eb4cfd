// Scaled copies of pictures: painting from a copy gives exactly the pixels
// of scaling the picture again, and a copy follows its picture's changes.
#include "wizard/storyboard/scaled_picture_cache.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "plugin_api/picture.h"
#include "shell/framework/drawing.h"

namespace {

constexpr int kCanvasWidth = 120, kCanvasHeight = 90;
constexpr uint32_t kCanvasColor = 0xFF204060u;

// A picture of `bitsPerPixel` with rows `stride` bytes apart (negative:
// bottom-up in memory), filled with a pattern that no turn or mirror keeps.
struct Picture {
  std::vector<uint8_t> bytes;
  TPLImage image{};
  Picture(int width, int height, int bitsPerPixel, int stride, uint8_t seed) {
    const int rowBytes = stride < 0 ? -stride : stride;
    bytes.resize(static_cast<size_t>(rowBytes) * height);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < rowBytes; ++x)
        bytes[static_cast<size_t>(y) * rowBytes + x] = static_cast<uint8_t>(seed + x * 7 + y * y * 3 + (x * y) % 11);
    image.format = bitsPerPixel == 24 ? TPL_FORMAT_BGR : TPL_FORMAT_BGRA;
    image.width = width;
    image.height = height;
    image.stride = stride;
    image.bitsPerPixel = bitsPerPixel;
    // The top row: the last in memory for a bottom-up picture.
    image.pixels = stride < 0 ? bytes.data() + static_cast<size_t>(height - 1) * rowBytes : bytes.data();
  }
};

// A 32-bit canvas in the background colour, its pixels read back after painting.
class Canvas {
 public:
  Canvas() {
    BITMAPINFOHEADER header{};
    header.biSize = sizeof header;
    header.biWidth = kCanvasWidth;
    header.biHeight = -kCanvasHeight;
    header.biPlanes = 1;
    header.biBitCount = 32;
    header.biCompression = BI_RGB;
    m_section =
        CreateDIBSection(nullptr, reinterpret_cast<const BITMAPINFO*>(&header), DIB_RGB_COLORS, &m_bits, nullptr, 0);
    m_dc = CreateCompatibleDC(nullptr);
    m_old = SelectObject(m_dc, m_section);
    auto* pixels = static_cast<uint32_t*>(m_bits);
    for (int i = 0; i < kCanvasWidth * kCanvasHeight; ++i) pixels[i] = kCanvasColor;
  }
  ~Canvas() {
    SelectObject(m_dc, m_old);
    DeleteDC(m_dc);
    DeleteObject(m_section);
  }
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;
  HDC Dc() const { return m_dc; }
  std::vector<uint8_t> Bytes() const {
    GdiFlush();
    const auto* first = static_cast<const uint8_t*>(m_bits);
    return std::vector<uint8_t>(first, first + kCanvasWidth * kCanvasHeight * 4);
  }

 private:
  HBITMAP m_section = nullptr;
  void* m_bits = nullptr;
  HDC m_dc = nullptr;
  HGDIOBJ m_old = nullptr;
};

std::vector<uint8_t> Stretched(const TPLImage& picture, const RECT& target) {
  Canvas canvas;
  EXPECT_TRUE(StretchPicture(canvas.Dc(), picture, target));
  return canvas.Bytes();
}

std::vector<uint8_t> FromCache(ClScaledPictureCache& cache, const TPLImage& picture, uint64_t change,
                               const RECT& target) {
  Canvas canvas;
  EXPECT_TRUE(cache.Draw(canvas.Dc(), picture, change, target));
  return canvas.Bytes();
}

TEST(ScaledPictureCacheTest, PaintsExactlyWhatScalingPaintsTheFirstTimeAndFromTheCopy) {
  struct Case {
    const char* name;
    int width, height, bitsPerPixel, stride;
    RECT target;
  };
  const Case cases[] = {
      {"32-bit landscape shrunk", 200, 150, 32, 800, {11, 7, 69, 50}},
      {"32-bit portrait shrunk", 150, 200, 32, 600, {20, 3, 63, 61}},
      {"24-bit padded rows", 201, 133, 24, 604, {0, 0, 58, 38}},
      {"32-bit bottom-up rows", 180, 120, 32, -720, {30, 40, 88, 79}},
      {"enlarged", 20, 10, 32, 80, {5, 5, 65, 35}},
      {"one to one", 40, 30, 32, 160, {60, 50, 100, 80}},
  };
  uint64_t change = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Picture picture(c.width, c.height, c.bitsPerPixel, c.stride, static_cast<uint8_t>(change * 13));
    ClScaledPictureCache cache;
    const std::vector<uint8_t> expected = Stretched(picture.image, c.target);
    EXPECT_EQ(FromCache(cache, picture.image, change, c.target), expected) << "made now";
    EXPECT_EQ(FromCache(cache, picture.image, change, c.target), expected) << "from the copy";
    EXPECT_EQ(cache.Count(), 1u);
    ++change;
  }
}

TEST(ScaledPictureCacheTest, AChangedPictureOrSizeIsScaledAgainAndTheBudgetHolds) {
  const RECT box{4, 4, 62, 62};
  const Picture before(100, 100, 32, 400, 1), after(100, 100, 32, 400, 99);
  ClScaledPictureCache cache;
  EXPECT_EQ(FromCache(cache, before.image, 1, box), Stretched(before.image, box));
  // Same size, new change value: the new pixels, not the copy of the old.
  EXPECT_EQ(FromCache(cache, after.image, 2, box), Stretched(after.image, box));
  EXPECT_NE(Stretched(after.image, box), Stretched(before.image, box));
  // Same change value at another size is scaled for that size.
  const RECT wide{0, 0, 90, 90};
  EXPECT_EQ(FromCache(cache, after.image, 2, wide), Stretched(after.image, wide));

  // A budget of three copies keeps the three drawn last.
  const size_t copyBytes = 58 * 58 * 4;
  ClScaledPictureCache small(3 * copyBytes);
  for (uint64_t change = 10; change < 20; ++change) {
    small.Draw(Canvas().Dc(), before.image, change, box);
    EXPECT_LE(small.Bytes(), 3 * copyBytes);
  }
  EXPECT_EQ(small.Count(), 3u);
  small.Clear();
  EXPECT_EQ(small.Count(), 0u);
  EXPECT_EQ(small.Bytes(), 0u);
}

}  // namespace
