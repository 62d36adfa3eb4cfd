// A show of six linked photos saved and opened through the application's
// own host, one photo unreadable (deleted and skipped at the open, or
// damaged once the project is open): the preview and the export draw that
// scene without its picture (the background and its title) and every other
// scene with its photo. The export runs as the
// Output page runs it: an export source over the application's project
// under its progress display, into the exporter's engine, with background
// loading on as the program has it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/path_aliases.h"
#include "core/progress.h"
#include "core/store/xml_store.h"
#include "core/ui_test_util.h"
#include "effects/scene_effect_base.h"
#include "imaging/support/image_files.h"
#include "media/res_image_thumb.h"
#include "media/resource_manager.h"
#include "platform/win/win.h"
#include "playback/export_source.h"
#include "playback/project_export.h"
#include "plugins/wmv/solid_photo_frames.h"
#include "plugins/wmv/wmv_exporter.h"
#include "plugins/wmv/wmv_presets.h"
#include "plugins/wmv/wmv_test_support.h"
#include "shell/app/app_export_progress.h"
#include "shell/app/missing_file_prompt.h"
#include "shell/app/slideshow_app.h"
#include "show/scene.h"
#include "show/support/show_fixture.h"
#include "support/pump_until.h"
#include "titles/register_titles.h"

using testshow::OwnedFrame;
using testshow::Seconds;

namespace {

constexpr int kPhotos = 6;
constexpr int kGone = 2;
constexpr double kSceneSeconds = 2.0;
constexpr double kOverlapSeconds = 0.5;
// The 4:3 preset of 320 x 240 at 15 frames a second.
constexpr int kSmallConstantRate = 2;
constexpr int kWidth = 320, kHeight = 240;
// B, G, R of the photos (solid, one colour each) and of the background.
constexpr uint8_t kPhotoColours[kPhotos][3] = {{40, 200, 40},  {200, 60, 40},  {40, 60, 200},
                                               {200, 200, 40}, {40, 200, 200}, {200, 40, 200}};
constexpr uint8_t kBackground[3] = {120, 30, 20};
// A pixel this far from the background (sum over B, G, R) is the title's.
constexpr int kTitleDistance = 120;

using wmvtest::MiddleOf;
using wmvtest::Shares;

// How a picture of B,G,R,A rows divides between the colour, the title's
// pixels and the rest.
Shares SharesOf(const uint8_t* pixels, int width, int height, int stride, const uint8_t bgr[3]) {
  return wmvtest::SharesOf(pixels, width, height, stride, bgr, kTitleDistance);
}

// The gap scene's frame: the background around its title, no photo.
void ExpectBackgroundAndTitle(const Shares& shares) {
  EXPECT_GT(shares.near, 0.5) << "the background fills the frame around the title";
  EXPECT_GT(shares.far, 0.005) << "the title is drawn";
}

class SkippedPhotoExport : public testshow::ShowTest {
 protected:
  void SetUp() override {
    ShowTest::SetUp();
    setenv("VR_REGISTRY_USER", Path("user.reg").c_str(), 1);
    RegisterEffectClasses();
    RegisterTitleClasses();
    m_module.SetHost(&m_host);
    ASSERT_TRUE(
        WmvLoadPresets((std::string(VR_BIN_DIR) + "/Plugins/WMProfiles/wmprofile.wpp").c_str(), "43", m_presets));
  }
  void TearDown() override {
    VrSetModalLoopHook(nullptr);
    WmvFreePresets(m_presets);
    unsetenv("VR_REGISTRY_USER");
    ShowTest::TearDown();
  }

  // Six photos saved, the gap's made unreadable (deleted before the open and
  // skipped, or damaged after it), previewed and exported.
  void ExportShowWithGap(bool skipped);

  wmvtest::RecordingHost m_host;
  wmvtest::TestModule m_module;
  WmvPreset* m_presets[kWmvMaxPresets] = {};
};

void SkippedPhotoExport::ExportShowWithGap(bool skipped) {
  m_host.boxes.clear();
  const std::string tag = skipped ? "skipped" : "damaged";
  CSlideshowApp app;
  std::vector<std::string> photos;
  for (int i = 0; i < kPhotos; ++i) {
    photos.push_back(Path(tag + "-photo" + std::to_string(i) + ".jpg"));
    testimg::WriteFile(photos.back(), wmvtest::SolidJpeg(kWidth, kHeight, kPhotoColours[i]));
    app.InsertScene(photos.back().c_str(), Seconds(kSceneSeconds), i, nullptr);
  }
  for (int i = 0; i + 1 < kPhotos; ++i) Scene(app, i)->SetOverlapLength(Seconds(kOverlapSeconds));
  {
    CTAFXmlStore* preset = new CTAFXmlStore(1);
    ASSERT_TRUE(preset->Open((std::string(VR_BIN_DIR) + "/Presets/Titles/GlowBlock.xml").c_str(), 0, nullptr));
    Scene(app, kGone)->SetTitle(preset);
    preset->Release();
    Scene(app, kGone)->SetTitleText("Harbour at dusk");
  }
  app.SetBackgroundColor(ClRgb(kBackground[2], kBackground[1], kBackground[0], 255));
  const std::string project = Path(tag + ".vxp");
  app.SaveFile(project.c_str(), nullptr);
  if (skipped) {
    ASSERT_EQ(std::remove(photos[kGone].c_str()), 0);
  }

  // Opened as the user opens it: the question for a missing photo is
  // answered Skip; any other box is an error.
  std::vector<std::string> questions, errors;
  VrSetModalLoopHook([&](HWND box) {
    if (!GetDlgItem(box, CMissingFilePrompt::kSkipButton)) {
      errors.push_back(uitest::BoxText(box));
      EndDialog(box, IDOK);
      return;
    }
    questions.push_back(uitest::BoxText(box));
    uitest::ClickItem(box, CMissingFilePrompt::kSkipButton);
  });
  app.LoadFile(project.c_str(), nullptr);
  ASSERT_EQ(questions.size(), skipped ? 1u : 0u);
  ASSERT_EQ(app.GetSceneCount(), kPhotos);
  if (!skipped) testimg::WriteFile(photos[kGone], testimg::Bytes(4000, 0x5A));
  EXPECT_EQ(Scene(app, kGone)->GetImage()->IsGivenUp(), skipped);
  ClResourceManager* store = app.GetResourceManager();
  store->SetBackgroundLoading(true);

  // The preview: its frames load pictures behind and never wait for them.
  // The scenes before the gap, then the gap, as playback reaches it.
  auto preview = [&](double seconds) {
    OwnedFrame frame(kWidth, kHeight, Seconds(seconds));
    ClSceneRenderRequest request;
    request.frame = &frame.Frame();
    request.requester = 1;
    EXPECT_NO_THROW(app.RenderFrame(&request)) << seconds;
    EXPECT_TRUE(vrtest::WaitUntil([&] { return !store->IsBusy(); }));
    return SharesOf(frame.Picture().pixels, kWidth, kHeight, frame.Picture().stride, kBackground);
  };
  for (int i = 0; i < kGone; ++i) preview(MiddleOf(app, i));
  // The damaged photo's first frame starts its background load and may show
  // the stored thumbnail meanwhile; the load fails.
  if (!skipped) preview(MiddleOf(app, kGone));
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    ExpectBackgroundAndTitle(preview(MiddleOf(app, kGone)));
  }
  ClException queued;
  if (!skipped) {
    ASSERT_TRUE(store->TakeLoadError(queued)) << "the failed load is told";
    EXPECT_NE(std::string(queued.GetText()).find(photos[kGone]), std::string::npos) << queued.GetText();
  }
  EXPECT_FALSE(store->TakeLoadError(queued)) << "a photo is told once, one the user went without never";

  // The export, as the plug-in list runs it.
  const std::string video = Path(tag + ".wmv");
  {
    CAppExportProgress display(app);
    ClProgress* progress = display.Open();
    ASSERT_NE(progress, nullptr);
    progress->Start(nullptr);
    int exported = 0;
    {
      ClProjectExport adapter(app);
      CExportSource source(adapter, progress);
      CWmvExporter exporter;
      exported = wmvtest::RunExportTo(exporter, source, m_presets[kSmallConstantRate], video);
    }
    progress->Stop();
    display.Close();
    for (const auto& box : m_host.boxes) ADD_FAILURE() << box.text;
    ASSERT_EQ(exported, 1);
  }
  EXPECT_TRUE(errors.empty()) << errors[0];

  std::vector<std::vector<uint8_t>> pictures;
  ASSERT_NO_FATAL_FAILURE(wmvtest::DecodeSceneMiddles(app, video, kPhotos, &pictures));
  for (int i = 0; i < kPhotos; ++i) {
    SCOPED_TRACE(i);
    const uint8_t* pixels = pictures[static_cast<size_t>(i)].data();
    if (i == kGone) {
      ExpectBackgroundAndTitle(SharesOf(pixels, kWidth, kHeight, kWidth * 4, kBackground));
    } else {
      EXPECT_GT(SharesOf(pixels, kWidth, kHeight, kWidth * 4, kPhotoColours[i]).near, 0.95) << "its photo";
    }
  }
}

}  // namespace

// The photo that cannot be read either went at the relink question (the
// user skipped it: it is never loaded again) or turned into bytes that do
// not decode once the project was open (its background load fails while
// the user has not given it up).
TEST_F(SkippedPhotoExport, TheGapShowsTheBackgroundAndItsTitleInThePreviewAndTheVideo) {
  for (const bool skipped : {true, false}) {
    SCOPED_TRACE(skipped ? "skipped at the question" : "damaged after the open");
    ExportShowWithGap(skipped);
  }
}
