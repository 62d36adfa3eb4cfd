/*
 * Checks the wipe that reads its course from a grey map: the map value of a pixel and the progress
 * together give the weight of the first scene, from 0 to 256. The tests write a map as a PNG, name
 * it in a transition node, render between two stages and compare the frame with integer formulas.
 * Solid colours make the expected bytes depend on the weight alone. Other cases cover the colour
 * band, the cropped map, interlaced fields, a missing map file and saving.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>

#include "core/exception.h"
#include "effects/image_wipe.h"
#include "support/transition_fixture.h"

using namespace testtrans;

namespace {

class ImageWipe : public TransitionTest {
 protected:
  // Writes an 8-bit grey PNG whose value at (x, y) is the function's.
  std::string WriteMap(const std::string& name, int width, int height, const std::function<int(int, int)>& value) {
    ClBitmap map(width, height, TPL_FORMAT_GRAY);
    for (int y = 0; y < height; ++y) {
      // Rows are addressed through the stride, which may be larger than the width.
      for (int x = 0; x < width; ++x) map.pixels[y * map.stride + x] = static_cast<uint8_t>(value(x, y));
    }
    const std::string path = Path(name);
    // EXPECT rather than ASSERT, because a fatal assertion returns without a value and so cannot
    // stand in a function that returns a string.
    EXPECT_TRUE(map.SaveFile(path.c_str(), BITMAP_FILE_PNG, 0));
    map.Free();
    return path;
  }
  ClTransition* CreateWipe(const std::string& map, const std::string& keys) {
    const std::string xml =
        "<SceneTrns hkID=\"15002\" " + keys + "><ResImage ResImgName=\"" + map + "\" ResourceType=\"4\"/></SceneTrns>";
    return Create(xml.c_str());
  }
};

// With four equal bytes in each colour the order of the channels does not matter, and one formula
// covers alpha as well.
constexpr uint32_t kGrey200 = 0xC8C8C8C8u;  // every byte 200
constexpr uint32_t kGrey40 = 0x28282828u;   // every byte 40

// The weight w belongs to the first scene, grey 200. Mixed(256) is 200, Mixed(0) is 40 and
// Mixed(192) is (2560 + 38400) >> 8 = 160.
int Mixed(int w) { return (40 * (256 - w) + 200 * w) >> 8; }

TEST_F(ImageWipe, EveryByteFollowsTheMapRampAtItsSharpness) {
  const std::string map = WriteMap("ramp.png", 256, 144, [](int x, int) { return x; });
  SolidStage a(kGrey200), b(kGrey40);
  struct Case {
    const char* keys;
    int sharpness;
    std::function<int(int)> weight;  // of the map value x at progress 0.25
  };
  // The cases share one shape: offset (1 - (U + 1) x progress) x 256 and gain U x 256. Sharpness 0
  // has U = 1, which gives 128 + x; -100 has U = 0, a plain cross-fade at 192. At sharpness 100
  // the edge is almost hard: x = 62 gives -10, held to 0, then 63 gives 91, 64 gives 192, and 65
  // gives 293, held to 256.
  const Case cases[] = {
      {"Sharpness=\"0\"", 0, [](int x) { return std::clamp(128 + x, 0, 256); }},
      {"Sharpness=\"-100\"", -100, [](int) { return 192; }},
      {"Sharpness=\"-150\"", -100, [](int) { return 192; }},
      // U = 101: offset trunc((1 - 102 / 4) x 256) = -6272, gain 25856.
      {"Sharpness=\"150\"", 100, [](int x) { return std::clamp(-6272 + ((25856 * x) >> 8), 0, 256); }},
  };
  for (const Case& c : cases) {
    TransitionRef wipe(CreateWipe(map, c.keys));
    EXPECT_EQ(static_cast<ClTrnsImageWipe*>(wipe.transition)->GetSharpness(), c.sharpness) << c.keys;
    OwnedFrame frame(256, 144, ClTime());
    RenderAt(wipe.transition, frame, a, b, 0.25);
    // The map depends on x alone, so every 13th row is enough.
    for (int y = 0; y < 144; y += 13) {
      for (int x = 0; x < 256; ++x) {
        const int expected = Mixed(c.weight(x));
        for (int byte = 0; byte < 4; ++byte) ASSERT_EQ(frame.Pixel(x, y)[byte], expected) << c.keys << " " << x;
      }
    }
  }
}

TEST_F(ImageWipe, TheEndsShowOneSceneAndTheColourBandSitsBetween) {
  const std::string map = WriteMap("ramp.png", 64, 36, [](int x, int) { return x * 4; });
  SolidStage a(kGrey200), b(kGrey40);
  // The number is 0xFF0000FF, with red in the low byte and alpha in the high one. In the BGRA
  // frame red is byte 2.
  TransitionRef wipe(CreateWipe(map, "UseColor=\"1\" Color=\"4278190335\""));  // opaque red
  OwnedFrame frame(64, 36, ClTime());
  RenderAt(wipe.transition, frame, a, b, 0.0);
  EXPECT_EQ(frame.Pixel(10, 10)[2], 200);
  RenderAt(wipe.transition, frame, a, b, 1.0);
  EXPECT_EQ(frame.Pixel(63, 10)[2], 40);
  // Half way the pixels in the middle of the ramp are pure red.
  RenderAt(wipe.transition, frame, a, b, 0.5);
  bool red = false;
  // The scenes hold only the greys 200 and 40, so a pixel with red 255 and green 0 can come from
  // nothing but the band.
  for (int x = 0; x < 64; ++x) red |= frame.Pixel(x, 5)[2] == 255 && frame.Pixel(x, 5)[1] == 0;
  EXPECT_TRUE(red);
}

TEST_F(ImageWipe, KeepingTheAspectUsesTheMiddleRowsOfAWiderMap) {
  // A 4:3 map whose value is its row: in a 16:9 frame of width 256 it is
  // borrowed at 256 x 192 and rows 24 to 167 show.
  const std::string map = WriteMap("rows.png", 256, 192, [](int, int y) { return y; });
  SolidStage a(kGrey200), b(kGrey40);
  TransitionRef wipe(CreateWipe(map, "KeepAR=\"1\""));
  OwnedFrame frame(256, 144, ClTime());
  RenderAt(wipe.transition, frame, a, b, 0.5);  // offset 0, gain 256: w = m
  // The 192 map rows exceed the 144 frame rows by 48, and half of that is cut at the top. Frame
  // row 0 thus shows map row 24: Mixed(24) = 14080 >> 8 = 55.
  for (int y = 0; y < 144; ++y) ASSERT_EQ(frame.Pixel(100, y)[0], Mixed(y + 24)) << y;

  // Any width, full frames and fields: nothing outside the map is read.
  for (int width : {200, 333, 720, 1001, 1280, 1920}) {
    // Integer division leaves heights that are not exactly 16:9, such as 187 for width 333 and 93
    // for its field, so the crop has to cope with remainders. The pixels are not compared here; a
    // bad read would show as a crash or under a memory checker.
    const int height = width * 9 / 16;
    for (int kind : {FRAME_FULL, FRAME_ODD_FIELD, FRAME_EVEN_FIELD}) {
      OwnedFrame other(width, kind == FRAME_FULL ? height : height / 2, ClTime(), kind,
                       kind == FRAME_FULL ? 1.0f : 0.9f);
      RenderAt(wipe.transition, other, a, b, 0.5);
    }
  }
}

TEST_F(ImageWipe, TheTwoFieldsOfAFrameAreItsRows) {
  // The largest sum is 199 + 2 x 119 = 437, so the values span 0 to 255. The value changes with
  // the row too, so taking the wrong row shows.
  const std::string map = WriteMap("diagonal.png", 200, 120, [](int x, int y) { return (x + 2 * y) * 255 / 437; });
  SolidStage a(0xFF3060C0u), b(0xFFF0A010u);
  for (int keep : {0, 1}) {
    TransitionRef wipe(CreateWipe(map, keep ? "KeepAR=\"1\"" : ""));
    OwnedFrame full(200, 120, ClTime());
    OwnedFrame even(200, 60, ClTime(), FRAME_EVEN_FIELD);
    OwnedFrame odd(200, 60, ClTime(), FRAME_ODD_FIELD);
    for (double progress : {0.3, 0.6}) {
      RenderAt(wipe.transition, full, a, b, progress);
      RenderAt(wipe.transition, even, a, b, progress);
      RenderAt(wipe.transition, odd, a, b, progress);
      for (int y = 0; y < 60; ++y) {
        ASSERT_EQ(memcmp(even.Pixel(0, y), full.Pixel(0, 2 * y), 200 * 4), 0) << keep << " even " << y;
        ASSERT_EQ(memcmp(odd.Pixel(0, y), full.Pixel(0, 2 * y + 1), 200 * 4), 0) << keep << " odd " << y;
      }
    }
  }
}

TEST_F(ImageWipe, AMapThatCannotBeReadGivesACrossFade) {
  const std::string map = WriteMap("gone.png", 64, 36, [](int x, int) { return x * 4; });
  TransitionRef wipe(CreateWipe(map, "Sharpness=\"100\" KeepAR=\"1\""));
  // The file goes after the wipe is created but before its first rendering, so the failure is met
  // while drawing. The expected weight 192 is that of a cross-fade at 0.25, despite the sharpness
  // of 100.
  std::filesystem::remove(map);
  SolidStage a(kGrey200), b(kGrey40);
  OwnedFrame frame(64, 36, ClTime());
  RenderAt(wipe.transition, frame, a, b, 0.25);
  for (int x = 0; x < 64; x += 7) EXPECT_EQ(frame.Pixel(x, 20)[1], Mixed(192)) << x;
}

TEST_F(ImageWipe, ANodeWithoutAMapIsRefusedAndASavedWipeLoadsBackEqual) {
  EXPECT_THROW(TransitionRef(Create(R"(<SceneTrns hkID="15002"/>)")), ClErrConfiguration);

  const std::string map = WriteMap("ramp.png", 32, 18, [](int x, int) { return x * 8; });
  TransitionRef wipe(CreateWipe(map, "Sharpness=\"40\" UseColor=\"1\" Color=\"123\" KeepAR=\"1\""));
  XmlNode saved;
  wipe->Save(saved.get());
  TransitionRef again(CreateTransition(saved.get(), &m_resources));
  auto* copy = static_cast<ClTrnsImageWipe*>(again.transition);
  EXPECT_EQ(copy->GetSharpness(), 40);
  EXPECT_EQ(copy->GetUseColor(), 1);
  EXPECT_EQ(copy->GetColor(), 123u);
  EXPECT_EQ(copy->GetKeepAR(), 1);
  EXPECT_EQ(copy->GetMap(), static_cast<ClTrnsImageWipe*>(wipe.transition)->GetMap());
}

}  // namespace
