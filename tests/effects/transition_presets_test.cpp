/*
 * Runs the transition presets and wipe maps in the program's folder through the real loader and
 * renderer. Each preset is built by the factory, saved, rebuilt from the saved text and saved
 * again, then rendered between two photos at the start, middle and end. The maps are scanned for
 * their grey range and shape, and one hard wipe is rendered to see which side each scene ends up
 * on.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "core/store/xml_store.h"
#include "effects/page_roll.h"
#include "support/file_contents.h"
#include "support/transition_fixture.h"

using namespace testtrans;

namespace {

class TransitionPresets : public TransitionTest {
 protected:
  // Saves the transition into a new document written to a file; its text.
  std::string SavedText(ClTransition* transition, const std::string& name) {
    XmlNode out;
    transition->Save(out.get());
    const std::string path = Path(name);
    EXPECT_TRUE(out.get()->Save(path.c_str()));
    return vrtest::ReadFileText(path);
  }
};

TEST_F(TransitionPresets, EveryShippedPresetLoadsSavesBackEqualAndRenders) {
  const std::filesystem::path folder = std::filesystem::path(VR_BIN_DIR) / "Presets" / "Transitions";
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) files.push_back(entry.path());
  // Without this an empty folder would pass with nothing tested.
  ASSERT_FALSE(files.empty());
  // The directory iterator promises no order; sorting makes runs comparable.
  std::sort(files.begin(), files.end());

  // Both photos take the frame's size, so the last frame can be compared with photoB directly. The
  // stages keep only references, so the photos are freed after the loop.
  ClBitmap photoA = LoadPhoto(WriteJpeg("a.jpg", 640, 480), 192, 108);
  ClBitmap photoB = LoadPhoto(WriteJpeg("b.jpg", 300, 400), 192, 108);
  PictureStage a(photoA), b(photoB);
  for (const auto& file : files) {
    SCOPED_TRACE(file.filename().string());
    CTAFXmlStore* store = new CTAFXmlStore(1);
    ASSERT_TRUE(store->Open(file.string().c_str(), 0, "SceneTrns"));
    TransitionRef preset(CreateTransition(store, &m_resources));
    store->Release();
    ASSERT_NE(preset.transition, nullptr);

    const std::string first = SavedText(preset.transition, "first.xml");
    XmlNode reread(first.c_str());
    TransitionRef again(CreateTransition(reread.get(), &m_resources));
    // Compares two saves with each other, not with the shipped file, whose layout may differ.
    EXPECT_EQ(SavedText(again.transition, "second.xml"), first);

    if (auto* roll = dynamic_cast<ClTrnsPageRoll*>(preset.transition)) {
      EXPECT_EQ(roll->GetProgress().GetValue(0.0), 0.0);
      EXPECT_EQ(roll->GetProgress().GetValue(1.0), 1.0);
    }
    OwnedFrame frame(192, 108, ClTime());
    // 1.0 has to come last: the frame is reused, and the comparison below reads what the final
    // pass left in it.
    for (double progress : {0.0, 0.5, 1.0}) EXPECT_NO_THROW(RenderAt(preset.transition, frame, a, b, progress));
    // The last frame is the incoming scene, whatever the transition.
    EXPECT_GE(Psnr(frame.Picture(), photoB, 48, 27, 144, 81), 30.0);
  }
  photoA.Free();
  photoB.Free();
}

TEST_F(TransitionPresets, WipeMapsUseTheWholeGreyRangeAndDriveTheWipe) {
  const std::filesystem::path folder = std::filesystem::path(VR_BIN_DIR) / "Presets" / "WipeMaps";
  int maps = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    SCOPED_TRACE(entry.path().filename().string());
    ClBitmap map;
    ASSERT_TRUE(map.LoadFile(entry.path().string().c_str(), BITMAP_FILE_UNKNOWN, nullptr, ClRgb(0, 0, 0, 255)));
    const int bytes = map.bitsPerPixel / 8;  // grey, or grey in every colour byte
    int low = 255, high = 0;
    for (int y = 0; y < map.height; ++y) {
      for (int x = 0; x < map.width; ++x) {
        const int value = map.pixels[y * map.stride + x * bytes];
        low = std::min(low, value);
        high = std::max(high, value);
      }
    }
    EXPECT_EQ(low, 0);
    EXPECT_EQ(high, 255);
    const double aspect = static_cast<double>(map.width) / map.height;
    // The tolerance allows for a rounded height: 720 x 404 gives 1.782 against 1.778.
    EXPECT_TRUE(std::abs(aspect - 16.0 / 9) < 0.01 || std::abs(aspect - 4.0 / 3) < 0.01) << aspect;
    map.Free();
    ++maps;
  }
  // Adding or removing a map means changing this count.
  EXPECT_EQ(maps, 22);

  // The hard left-to-right wipe half way: the incoming scene on the left.
  CTAFXmlStore* store = new CTAFXmlStore(1);
  const std::string preset = std::string(VR_BIN_DIR) + "/Presets/Transitions/WipeLeftRightHard.xml";
  ASSERT_TRUE(store->Open(preset.c_str(), 0, nullptr));
  TransitionRef wipe(CreateTransition(store, &m_resources));
  store->Release();
  // The low byte is red, so these are opaque red and opaque blue.
  SolidStage a(0xFF0000FFu), b(0xFFFF0000u);
  OwnedFrame frame(320, 180, ClTime());
  RenderAt(wipe.transition, frame, a, b, 0.5);
  // Half way, the edge is expected near x = 160 of 320; both samples lie 120 pixels from it.
  EXPECT_EQ(frame.Pixel(40, 90)[0], 255);   // blue: the incoming scene
  EXPECT_EQ(frame.Pixel(280, 90)[2], 255);  // red: the outgoing scene
}

}  // namespace
