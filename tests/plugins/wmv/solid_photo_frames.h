// Shows of solid one-colour photos and the frames made of them: what the
// tests of an export around a photo that cannot be read draw and look at.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "imaging/support/image_files.h"
#include "platform/media_probe.h"
#include "show/project.h"
#include "show/scene.h"
#include "show/support/show_fixture.h"

namespace wmvtest {

// What the codec may change of a flat colour, per channel.
constexpr int kFlatTolerance = 16;

// A JPEG of one colour (B, G, R).
inline testimg::Bytes SolidJpeg(int width, int height, const uint8_t bgr[3]) {
  FIBITMAP* bitmap = FreeImage_Allocate(width, height, 24);
  for (int y = 0; y < height; ++y) {
    BYTE* row = FreeImage_GetScanLine(bitmap, y);
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < 3; ++c) row[x * 3 + c] = bgr[c];
  }
  testimg::Bytes jpeg = testimg::Encode(bitmap, FIF_JPEG, 95);
  FreeImage_Unload(bitmap);
  return jpeg;
}

// How a picture of B,G,R,A rows divides between the colour and the rest.
struct Shares {
  double near = 0;  // within the codec's tolerance of the colour
  double far = 0;   // at least `farDistance` from it (summed over B, G, R)
};
inline Shares SharesOf(const uint8_t* pixels, int width, int height, int stride, const uint8_t bgr[3],
                       int farDistance = 3 * 256) {
  int64_t near = 0, far = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const uint8_t* p = pixels + static_cast<ptrdiff_t>(y) * stride + x * 4;
      const int d = std::abs(p[0] - bgr[0]) + std::abs(p[1] - bgr[1]) + std::abs(p[2] - bgr[2]);
      if (d <= 3 * kFlatTolerance) ++near;
      if (d >= farDistance) ++far;
    }
  const double all = static_cast<double>(width) * height;
  return {static_cast<double>(near) / all, static_cast<double>(far) / all};
}

// The middle of a scene's time alone, in seconds.
inline double MiddleOf(ClProject& project, int index) {
  ClScene* scene = project.GetScene(index);
  const double start = static_cast<double>(scene->GetStart().GetTicks()) / testshow::kTicksPerSecond;
  const double length = static_cast<double>(scene->GetDuration().GetTicks()) / testshow::kTicksPerSecond;
  scene->Release();
  return start + length / 2;
}

// The exported video, which lasts as long as the show: its pictures (B,G,R,A
// rows) at the middle of each of the show's first `scenes` scenes.
inline void DecodeSceneMiddles(ClProject& show, const std::string& video, int scenes,
                               std::vector<std::vector<uint8_t>>* pictures) {
  VrMediaFileInfo info;
  ASSERT_TRUE(VrProbeMediaFile(video.c_str(), &info));
  EXPECT_NEAR(info.durationSeconds, static_cast<double>(show.GetDuration().GetTicks()) / testshow::kTicksPerSecond,
              0.2);
  std::vector<double> times;
  for (int i = 0; i < scenes; ++i) times.push_back(MiddleOf(show, i));
  ASSERT_TRUE(VrDecodeVideoPictures(video.c_str(), times, pictures));
  ASSERT_EQ(pictures->size(), times.size());
}

}  // namespace wmvtest
