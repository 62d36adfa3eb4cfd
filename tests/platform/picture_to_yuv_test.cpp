#include "platform/picture_to_yuv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/media_probe.h"

namespace {

struct Rows {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> bgra;  // top-down, width x 4 bytes a row
};

// A photo, decoded as top-down B,G,R,A rows.
Rows Photo() {
  const std::string path = std::string(VR_TEST_DATA_DIR) + "/photo_board_160x106.jpg";
  Rows rows;
  VrMediaFileInfo info;
  std::vector<std::vector<uint8_t>> pictures;
  if (!VrProbeMediaFile(path.c_str(), &info) || !VrDecodeVideoPictures(path.c_str(), {0.0}, &pictures)) return rows;
  rows.width = info.width;
  rows.height = info.height;
  rows.bgra = std::move(pictures.front());
  return rows;
}

// Every level of each primary and of grey, then hue ramps, in bands of
// rows whose height is odd, so chroma pairs mix neighbouring bands.
Rows ColourRamp(int height) {
  Rows rows{256, height, {}};
  rows.bgra.resize(static_cast<size_t>(rows.width) * rows.height * 4);
  for (int y = 0; y < rows.height; ++y)
    for (int x = 0; x < rows.width; ++x) {
      uint8_t* p = &rows.bgra[(static_cast<size_t>(y) * rows.width + x) * 4];
      const int band = y / 9;
      const int level = x, other = (x * 7 + y * 13) & 0xFF;
      const int b = band == 0 || band == 3 ? level : band == 4 ? other : band == 5 ? 255 - level : 0;
      const int g = band == 1 || band == 3 ? level : band == 4 ? 255 - level : band == 6 ? other : 0;
      const int r = band == 2 || band == 3 ? level : band == 4 ? level / 2 : band == 5 ? other : 255 - level;
      p[0] = static_cast<uint8_t>(b);
      p[1] = static_cast<uint8_t>(g);
      p[2] = static_cast<uint8_t>(r);
      p[3] = 255;
    }
  return rows;
}

struct Planes {
  std::vector<uint8_t> y, u, v;
};

// Converts the rows as 3- or 4-byte pixels, top-down or bottom-up.
Planes Convert(VrPictureToYuv& converter, const Rows& rows, int bytesPerPixel, bool bottomUp) {
  const int w = rows.width, h = rows.height, cw = (w + 1) / 2, ch = (h + 1) / 2;
  std::vector<uint8_t> pixels(static_cast<size_t>(w) * h * bytesPerPixel + 64);
  for (int y = 0; y < h; ++y) {
    const int stored = bottomUp ? h - 1 - y : y;
    for (int x = 0; x < w; ++x)
      std::copy_n(&rows.bgra[(static_cast<size_t>(y) * w + x) * 4], bytesPerPixel,
                  &pixels[(static_cast<size_t>(stored) * w + x) * bytesPerPixel]);
  }
  Planes planes{std::vector<uint8_t>(static_cast<size_t>(w) * h), std::vector<uint8_t>(static_cast<size_t>(cw) * ch),
                std::vector<uint8_t>(static_cast<size_t>(cw) * ch)};
  uint8_t* const out[3] = {planes.y.data(), planes.u.data(), planes.v.data()};
  const int strides[3] = {w, cw, cw};
  const ptrdiff_t rowBytes = static_cast<ptrdiff_t>(w) * bytesPerPixel;
  const uint8_t* top = bottomUp ? pixels.data() + rowBytes * (h - 1) : pixels.data();
  EXPECT_TRUE(converter.Convert(top, bottomUp ? -rowBytes : rowBytes, w, h, bytesPerPixel, out, strides));
  return planes;
}

int LargestDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  int most = 0;
  for (size_t i = 0; i < a.size(); ++i) most = std::max(most, std::abs(a[i] - b[i]));
  return most;
}

}  // namespace

// The fast conversion the writer runs keeps every sample within one step of
// the accurate one, whatever the layout of the rows.
TEST(PictureToYuv, FastConversionStaysWithinOneStepOfTheAccurateOne) {
  const Rows photo = Photo();
  ASSERT_GT(photo.width, 0);
  // An odd height as well: such pictures take another way.
  for (const Rows& rows : {photo, ColourRamp(64), ColourRamp(63)}) {
    for (const int bytesPerPixel : {3, 4}) {
      for (const bool bottomUp : {false, true}) {
        SCOPED_TRACE(testing::Message() << rows.width << "x" << rows.height << " bytes " << bytesPerPixel
                                        << (bottomUp ? " bottom-up" : " top-down"));
        VrPictureToYuv fast, accurate(true);
        const Planes got = Convert(fast, rows, bytesPerPixel, bottomUp);
        const Planes want = Convert(accurate, rows, bytesPerPixel, bottomUp);
        EXPECT_LE(LargestDifference(got.y, want.y), 1);
        EXPECT_LE(LargestDifference(got.u, want.u), 1);
        EXPECT_LE(LargestDifference(got.v, want.v), 1);
      }
    }
  }
}

// Limited range: black and white land on the studio levels, grey has no
// colour.
TEST(PictureToYuv, BlackWhiteAndGreyLandOnTheStudioLevels) {
  Rows rows{16, 4, std::vector<uint8_t>(16 * 4 * 4, 0)};
  for (int x = 8; x < 16; ++x)
    for (int y = 0; y < 4; ++y) std::fill_n(&rows.bgra[(static_cast<size_t>(y) * 16 + x) * 4], 4, 255);
  VrPictureToYuv converter;
  const Planes planes = Convert(converter, rows, 4, false);
  EXPECT_NEAR(planes.y[0], 16, 1);
  EXPECT_NEAR(planes.y[15], 235, 1);
  for (size_t i = 0; i < planes.u.size(); ++i) {
    EXPECT_NEAR(planes.u[i], 128, 1);
    EXPECT_NEAR(planes.v[i], 128, 1);
  }
}
