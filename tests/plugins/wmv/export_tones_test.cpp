// The tones of a show's video do not depend on what was decoded before: a
// project of large photos with fine dark detail (which a reduced copy
// averages away) is opened through the application's own host and
// exported twice with its photos decoded in full between the two, as the
// preview leaves them; both exports give the same frames. The automatic
// levels the preview and exports of several sizes measure agree.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "effects/scene_effect_base.h"
#include "imaging/support/image_files.h"
#include "media/res_image_thumb.h"
#include "media/resource.h"
#include "media/resource_manager.h"
#include "playback/export_source.h"
#include "playback/project_export.h"
#include "plugins/wmv/solid_photo_frames.h"
#include "plugins/wmv/wmv_exporter.h"
#include "plugins/wmv/wmv_presets.h"
#include "plugins/wmv/wmv_test_support.h"
#include "shell/app/slideshow_app.h"
#include "show/enhance_settings.h"
#include "show/scene.h"
#include "show/support/show_fixture.h"

using testshow::OwnedFrame;
using testshow::Seconds;

namespace {

constexpr int kPhotos = 3;
constexpr double kSceneSeconds = 2.0;
// Five times the small export's width: a reduced copy loses the thin lines.
constexpr int kPhotoWidth = 1600;
constexpr int kPhotoHeight = 1200;
// One-pixel dark lines this far apart across a smooth gradient.
constexpr int kLinePeriod = 16;
constexpr uint8_t kLineLevel = 12;
// The 4:3 preset of 320 x 240 at 15 frames a second.
constexpr int kSmallConstantRate = 2;
constexpr int kSmallWidth = 320, kSmallHeight = 240;
constexpr int kLargeWidth = 960, kLargeHeight = 720;
// Levels measured on different copies of one photo agree this closely.
constexpr int kLevelsTolerance = 2;

// A photograph whose left half is crossed by thin dark lines (branches
// against a sky): measured in full, its levels start at the lines; on a
// copy five times smaller, far above them.
testimg::Bytes LinedPhoto(int photo) {
  FIBITMAP* bitmap = FreeImage_Allocate(kPhotoWidth, kPhotoHeight, 24);
  for (int y = 0; y < kPhotoHeight; ++y) {
    BYTE* row = FreeImage_GetScanLine(bitmap, y);
    for (int x = 0; x < kPhotoWidth; ++x) {
      const bool line = x < kPhotoWidth / 2 && (x % kLinePeriod == 0 || y % kLinePeriod == 0);
      const int light = 70 + 150 * x / kPhotoWidth + 10 * photo;
      row[x * 3 + 0] = static_cast<BYTE>(line ? kLineLevel : light - 20 * y / kPhotoHeight);
      row[x * 3 + 1] = static_cast<BYTE>(line ? kLineLevel : light);
      row[x * 3 + 2] = static_cast<BYTE>(line ? kLineLevel : light + 30 * y / kPhotoHeight);
    }
  }
  testimg::Bytes jpeg = testimg::Encode(bitmap, FIF_JPEG, 90);
  FreeImage_Unload(bitmap);
  return jpeg;
}

ClEnhanceSettings& SettingsOf(ClProject& show, int index) {
  ClScene* scene = show.GetScene(index);
  ClResImageThumb* picture = scene->GetImage();
  scene->Release();
  return dynamic_cast<ClEnhanceSettings&>(picture->GetCorrection());
}

// The export source as the exporter sees it, keeping every frame it answers.
class RecordingSource : public PLGExportSource {
 public:
  explicit RecordingSource(CExportSource& source) : m_source(source) {}

  int GetAudio(PLGAudioRequest* request) override { return m_source.GetAudio(request); }
  int GetVideoFrame(PLGVideoRequest* request) override {
    const int served = m_source.GetVideoFrame(request);
    if (!served) return served;
    const TPLImage& image = request->image;
    std::vector<uint8_t> rows(static_cast<size_t>(image.width) * image.height * 4);
    for (int y = 0; y < image.height; ++y) {
      std::memcpy(rows.data() + static_cast<size_t>(y) * image.width * 4,
                  image.pixels + static_cast<ptrdiff_t>(y) * image.stride, static_cast<size_t>(image.width) * 4);
    }
    frames.push_back(std::move(rows));
    return served;
  }
  int GetProjectName(PLGString* name) override { return m_source.GetProjectName(name); }
  int64_t GetDuration() override { return m_source.GetDuration(); }
  double GetAspectRatio() override { return m_source.GetAspectRatio(); }
  void SetPasses(int passIndex, int passCount) override { m_source.SetPasses(passIndex, passCount); }
  PLGInterface* GetInterface(int id) override { return m_source.GetInterface(id); }

  std::vector<std::vector<uint8_t>> frames;

 private:
  CExportSource& m_source;
};

double MeanOf(const std::vector<uint8_t>& frame) {
  double sum = 0;
  for (size_t i = 0; i < frame.size(); ++i) sum += i % 4 == 3 ? 0 : frame[i];
  return sum / (frame.size() * 3 / 4);
}

class ExportTones : public testshow::ShowTest {
 protected:
  void SetUp() override {
    ShowTest::SetUp();
    // As the program's start-up registers them.
    ClEnhanceSettings::Register();
    RegisterEffectClasses();
    m_module.SetHost(&m_host);
    ASSERT_TRUE(
        WmvLoadPresets((std::string(VR_BIN_DIR) + "/Plugins/WMProfiles/wmprofile.wpp").c_str(), "43", m_presets));
    CSlideshowApp author;
    for (int i = 0; i < kPhotos; ++i) {
      const std::string photo = Path("photo" + std::to_string(i) + ".jpg");
      testimg::WriteFile(photo, LinedPhoto(i));
      author.InsertScene(photo.c_str(), Seconds(kSceneSeconds), i, nullptr);
    }
    m_projectPath = Path("lined.vxp");
    author.SaveFile(m_projectPath.c_str(), nullptr);
  }
  void TearDown() override {
    WmvFreePresets(m_presets);
    RegisterImageCorrectionMaker(nullptr);
    ShowTest::TearDown();
  }

  // The frames of one export of the show through the exporter's engine.
  std::vector<std::vector<uint8_t>> ExportFrames(CSlideshowApp& app, const std::string& video) {
    ClProjectExport adapter(app);
    CExportSource source(adapter, nullptr);
    RecordingSource recording(source);
    CWmvExporter exporter;
    EXPECT_EQ(wmvtest::RunExportTo(exporter, recording, m_presets[kSmallConstantRate], video), 1);
    for (const auto& box : m_host.boxes) ADD_FAILURE() << box.text;
    return std::move(recording.frames);
  }

  // A photo decoded in full, as the preview leaves it.
  static void DecodeInFull(CSlideshowApp& app, int index) {
    ClScene* scene = app.GetScene(index);
    ClResImageThumb* picture = scene->GetImage();
    scene->Release();
    ClResourceLock hold(picture, nullptr);
    ASSERT_EQ(picture->GetBitmap()->width, kPhotoWidth);
  }

  wmvtest::RecordingHost m_host;
  wmvtest::TestModule m_module;
  WmvPreset* m_presets[kWmvMaxPresets] = {};
  std::string m_projectPath;
};

}  // namespace

TEST_F(ExportTones, TwoExportsGiveTheSameFramesWithThePhotosDecodedInFullBetween) {
  CSlideshowApp app;
  app.LoadFile(m_projectPath.c_str(), nullptr);
  ASSERT_EQ(app.GetSceneCount(), kPhotos);
  const std::vector<std::vector<uint8_t>> first = ExportFrames(app, Path("first.wmv"));
  for (int i = 0; i < kPhotos; ++i) ASSERT_NO_FATAL_FAILURE(DecodeInFull(app, i));
  const std::vector<std::vector<uint8_t>> second = ExportFrames(app, Path("second.wmv"));
  ASSERT_EQ(first.size(), second.size());
  ASSERT_FALSE(first.empty());
  int differing = 0;
  for (size_t i = 0; i < first.size(); ++i) {
    if (first[i] == second[i]) continue;
    if (differing++ == 0)
      ADD_FAILURE() << "frame " << i << ": mean " << MeanOf(first[i]) << " then " << MeanOf(second[i]);
  }
  EXPECT_EQ(differing, 0);
}

TEST_F(ExportTones, ThePreviewAndExportsOfEverySizeMeasureTheSameLevels) {
  // What each use of a freshly opened project measures first: the full
  // picture, or an export's copy reduced to its size.
  const struct {
    const char* use;
    int exportWidth, exportHeight;  // 0: the preview
  } kUses[] = {
      {"preview", 0, 0}, {"small export", kSmallWidth, kSmallHeight}, {"large export", kLargeWidth, kLargeHeight}};
  std::vector<ClPictureLevels> seen[std::size(kUses)];
  for (size_t u = 0; u < std::size(kUses); ++u) {
    SCOPED_TRACE(kUses[u].use);
    CSlideshowApp app;
    app.LoadFile(m_projectPath.c_str(), nullptr);
    ASSERT_EQ(app.GetSceneCount(), kPhotos);
    for (int i = 0; i < kPhotos; ++i) {
      if (kUses[u].exportWidth == 0) {
        ASSERT_NO_FATAL_FAILURE(DecodeInFull(app, i));
      } else {
        OwnedFrame frame(kUses[u].exportWidth, kUses[u].exportHeight, Seconds(wmvtest::MiddleOf(app, i)));
        app.BeginExportMode(kUses[u].exportWidth, kUses[u].exportHeight);
        EXPECT_EQ(app.ServeFrameRequest(&frame.Frame()), 1);
        app.EndExportMode();
      }
      ClPictureLevels levels;
      ASSERT_TRUE(SettingsOf(app, i).GetMeasuredLevels(&levels)) << i;
      seen[u].push_back(levels);
    }
  }
  for (int i = 0; i < kPhotos; ++i) {
    SCOPED_TRACE(i);
    const ClPictureLevels& preview = seen[0][static_cast<size_t>(i)];
    // The lines are averaged into the measure, not taken as the black point.
    EXPECT_GT(preview.low, kLineLevel + 20);
    for (size_t u = 1; u < std::size(kUses); ++u) {
      EXPECT_NEAR(seen[u][static_cast<size_t>(i)].low, preview.low, kLevelsTolerance) << kUses[u].use;
      EXPECT_NEAR(seen[u][static_cast<size_t>(i)].high, preview.high, kLevelsTolerance) << kUses[u].use;
    }
  }
}
