// What the show model's tests share: a private {TMP}, real JPEG files,
// solid pictures, and frames to render into.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "imaging/bitmap.h"
#include "imaging/frame.h"
#include "media/support/media_fixture.h"
#include "show/project.h"
#include "show/scene.h"

namespace testshow {

constexpr int64_t kTicksPerSecond = 27000000;

inline ClTime Seconds(double s) { return ClTime(static_cast<int64_t>(s * kTicksPerSecond + 0.5)); }

// A B,G,R,A picture of one colour.
inline ClBitmap Solid(int width, int height, uint8_t r, uint8_t g, uint8_t b) {
  ClBitmap bitmap(width, height, TPL_FORMAT_BGRA);
  for (int y = 0; y < height; ++y) {
    uint8_t* row = bitmap.pixels + static_cast<ptrdiff_t>(y) * bitmap.stride;
    for (int x = 0; x < width; ++x) {
      row[x * 4 + 0] = b;
      row[x * 4 + 1] = g;
      row[x * 4 + 2] = r;
      row[x * 4 + 3] = 255;
    }
  }
  return bitmap;
}

// A frame that owns its picture.
class OwnedFrame {
 public:
  OwnedFrame(int width, int height, ClTime time, int kind = FRAME_FULL, float scale = 1.0f)
      : m_picture(width, height, TPL_FORMAT_BGRA), m_frame(m_picture, time, kind, scale) {
    m_picture.Fill(0, TPL_COLOR_RGBA);
  }
  ~OwnedFrame() { m_picture.Free(); }
  OwnedFrame(const OwnedFrame&) = delete;
  OwnedFrame& operator=(const OwnedFrame&) = delete;
  ClFieldFrame& Frame() { return m_frame; }
  const ClBitmap& Picture() const { return m_picture; }
  // B, G, R of a pixel.
  const uint8_t* Pixel(int x, int y) const { return m_picture.pixels + y * m_picture.stride + x * 4; }

 private:
  ClBitmap m_picture;
  ClFieldFrame m_frame;
};

class ShowTest : public testmedia::MediaTest {
 protected:
  // Inserts a solid picture as a scene of the project at the end.
  static void AddSolid(ClProject& project, ClTime length, uint8_t r, uint8_t g, uint8_t b, int width = 320,
                       int height = 240) {
    ClBitmap picture = Solid(width, height, r, g, b);
    try {
      project.InsertSceneFromBitmap(&picture, length, project.GetSceneCount(), nullptr, 1);
    } catch (...) {
      picture.Free();
      throw;
    }
    picture.Free();
  }
  static ClScene* Scene(ClProject& project, int index) {
    ClScene* scene = project.GetScene(index);
    scene->Release();  // the project keeps its own reference
    return scene;
  }
};

}  // namespace testshow
