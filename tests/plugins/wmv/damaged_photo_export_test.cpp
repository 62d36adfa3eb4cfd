// A show of three linked photos saved, then one photo cut short as a
// failed copy leaves it: the project opens from its file without a
// question (the file is there), the export runs through the exporter's
// own wizard over the application's project, makes the whole video with
// the background where the photo was, and its last page names the photo
// instead of a plain success. The preview afterwards tells the photo once.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/path_aliases.h"
#include "core/progress.h"
#include "core/registry_access.h"
#include "core/ui_test_util.h"
#include "effects/scene_effect_base.h"
#include "imaging/support/image_files.h"
#include "media/resource_manager.h"
#include "platform/win/win.h"
#include "playback/export_source.h"
#include "playback/project_export.h"
#include "plugins/wmv/export_wizard_driver.h"
#include "plugins/wmv/solid_photo_frames.h"
#include "plugins/wmv/wmv_export_wizard.h"
#include "plugins/wmv/wmv_exporter.h"
#include "plugins/wmv/wmv_test_support.h"
#include "shell/app/app_export_progress.h"
#include "shell/app/slideshow_app.h"
#include "show/scene.h"
#include "show/support/show_fixture.h"
#include "support/pump_until.h"
#include "titles/register_titles.h"

using testshow::OwnedFrame;
using testshow::Seconds;

namespace {

const char kExportKey[] = "GUI\\ExportWMV";
constexpr int kPhotos = 3;
constexpr int kDamaged = 1;
constexpr int kSmallConstantRate = 2;  // 320 x 240, 15 frames a second
constexpr int kWidth = 320, kHeight = 240;
constexpr double kSceneSeconds = 2.0;
// The photos' colour (B, G, R) and the background's.
constexpr uint8_t kPhoto[3] = {40, 200, 40};
constexpr uint8_t kBackground[3] = {120, 30, 20};

// A solid photo as a camera writes it: several kilobytes of its own
// header before the picture, so that its first 2,000 bytes hold none of it.
testimg::Bytes CameraPhoto() {
  const testimg::Bytes plain = wmvtest::SolidJpeg(kWidth, kHeight, kPhoto);
  constexpr size_t kBlock = 8000;
  testimg::Bytes camera(plain.begin(), plain.begin() + 2);
  camera.insert(camera.end(), {0xFF, 0xE9, static_cast<uint8_t>((kBlock + 2) >> 8), static_cast<uint8_t>(kBlock + 2)});
  for (size_t i = 0; i < kBlock; ++i) camera.push_back(static_cast<uint8_t>(i * 7));
  camera.insert(camera.end(), plain.begin() + 2, plain.end());
  return camera;
}

class DamagedPhotoExport : public testshow::ShowTest {
 protected:
  void SetUp() override {
    DefinePathAliases();
    ShowTest::SetUp();
    setenv("VR_REGISTRY_USER", Path("user.reg").c_str(), 1);
    RegisterEffectClasses();
    RegisterTitleClasses();
    m_module.SetHost(&m_host);
  }
  void TearDown() override {
    VrSetModalLoopHook(nullptr);
    WmvSetExportWizard(nullptr);
    m_module.Release();
    unsetenv("VR_REGISTRY_USER");
    ShowTest::TearDown();
  }

  wmvtest::RecordingHost m_host;
  wmvtest::TestModule m_module;
  CWmvExporter m_exporter;
};

}  // namespace

TEST_F(DamagedPhotoExport, TheLastPageNamesThePhotoAndThePreviewTellsItOnce) {
  std::vector<std::string> photos;
  std::string project;
  {
    CSlideshowApp author;
    for (int i = 0; i < kPhotos; ++i) {
      photos.push_back(Path("photo" + std::to_string(i) + ".jpg"));
      testimg::WriteFile(photos.back(), CameraPhoto());
      author.InsertScene(photos.back().c_str(), Seconds(kSceneSeconds), i, nullptr);
    }
    author.SetBackgroundColor(ClRgb(kBackground[2], kBackground[1], kBackground[0], 255));
    project = Path("three.vxp");
    author.SaveFile(project.c_str(), nullptr);
  }
  const testimg::Bytes whole = CameraPhoto();
  testimg::WriteFile(photos[kDamaged], testimg::Bytes(whole.begin(), whole.begin() + 2000));

  // Opened from its file: the photo is there, so nothing is asked.
  CSlideshowApp app;
  std::vector<std::string> boxes;
  auto recordBoxes = [&] {
    VrSetModalLoopHook([&](HWND box) {
      boxes.push_back(uitest::BoxText(box));
      EndDialog(box, IDOK);
    });
  };
  recordBoxes();
  app.LoadFile(project.c_str(), nullptr);
  ASSERT_EQ(app.GetSceneCount(), kPhotos);
  EXPECT_TRUE(boxes.empty()) << boxes[0];
  VrSetModalLoopHook(nullptr);
  ClResourceManager* store = app.GetResourceManager();
  store->SetBackgroundLoading(true);

  // Exported through the wizard, as the Output page runs the exporter.
  const DWORD preset = kSmallConstantRate;
  ASSERT_TRUE(RegWriteUser(REG_DWORD, kExportKey, "ProfileIndex", &preset, sizeof preset));
  const std::string last = Path("last.wmv");
  ASSERT_TRUE(RegWriteUser(REG_SZ, kExportKey, "LastExportLocation", last.c_str(), static_cast<DWORD>(last.size())));
  WmvSetExportWizard(&RunWmvExportWizard);
  std::string result;
  wmvtest::FinishNextExportWizard(&result);
  int exported = 0;
  {
    CAppExportProgress display(app);
    ClProgress* progress = display.Open();
    ASSERT_NE(progress, nullptr);
    progress->Start(nullptr);
    {
      ClProjectExport adapter(app);
      CExportSource source(adapter, progress);
      exported = m_exporter.Export(&source);
    }
    progress->Stop();
    display.Close();
  }
  VrSetModalLoopHook(nullptr);
  for (const auto& box : m_host.boxes) ADD_FAILURE() << box.text;
  EXPECT_EQ(exported, 1);
  EXPECT_EQ(result.find(wmvtest::ExportSucceededText()), std::string::npos) << result;
  EXPECT_NE(result.find("photo1.jpg"), std::string::npos) << result;
  EXPECT_EQ(result.find("photo0.jpg"), std::string::npos) << result;

  // The whole video, the background where the photo was.
  std::vector<std::vector<uint8_t>> pictures;
  ASSERT_NO_FATAL_FAILURE(wmvtest::DecodeSceneMiddles(app, Path("Untitled.wmv"), kPhotos, &pictures));
  for (int i = 0; i < kPhotos; ++i) {
    SCOPED_TRACE(i);
    const uint8_t* pixels = pictures[static_cast<size_t>(i)].data();
    EXPECT_GT(wmvtest::SharesOf(pixels, kWidth, kHeight, kWidth * 4, i == kDamaged ? kBackground : kPhoto).near, 0.95);
  }

  // The preview: frames that never wait for their pictures, the failures
  // told by the main window's idle turn. One message names the photo.
  recordBoxes();
  for (int round = 0; round < 2; ++round) {
    for (int i = 0; i < kPhotos; ++i) {
      OwnedFrame frame(kWidth, kHeight, Seconds(wmvtest::MiddleOf(app, i)));
      ClSceneRenderRequest request;
      request.frame = &frame.Frame();
      request.draft = 1;
      request.requester = 1;
      EXPECT_NO_THROW(app.RenderFrame(&request));
      EXPECT_TRUE(vrtest::PumpUntil([store] { return !store->IsBusy(); }));
    }
    store->ReportLoadErrors(nullptr);
  }
  VrSetModalLoopHook(nullptr);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find(photos[kDamaged]), std::string::npos) << boxes[0];
  EXPECT_NE(boxes[0].find("not a picture that can be read"), std::string::npos) << boxes[0];
}
