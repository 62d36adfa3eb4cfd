// The Enhance command over the application's project: OK writes the edited
// corrections into the scene and rebuilds its picture, Cancel leaves it
// alone, a turn turns the hot spot even while it is off, and the
// storyboard's Edit runs the same editor.
#include "wizard/enhance_command.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "core/path_aliases.h"
#include "imaging/support/image_files.h"
#include "media/res_image_thumb.h"
#include "platform/win/win_test_util.h"
#include "resources/VistrelleRizurez/resource_ids.h"
#include "shell/app/slideshow_app.h"
#include "show/enhance_settings.h"
#include "show/project.h"
#include "show/scene.h"
#include "support/gui_harness.h"
#include "wizard/storyboard/scene_storyboard.h"
#include "wizard/support/picture_level.h"

namespace fs = std::filesystem;

namespace {

// The editor's page that holds a control.
HWND PageWith(HWND editor, int id) {
  // Looks at the editor's direct children only, and GetDlgItem in turn at each child's own, so a
  // control nested any deeper gives null.
  for (HWND child = GetWindow(editor, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
    if (GetDlgItem(child, id)) return child;
  return nullptr;
}

// Each test gets a project of one landscape picture, 240 by 160, selected as scene 0. The fixture
// holds its own reference to that scene from SetUp to TearDown.
class EnhanceCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ClEnhanceSettings::Register();
    // The process id keeps test processes running side by side out of each other's folder.
    m_folder = testimg::TempPath("enhance_" + std::to_string(getpid()));
    fs::remove_all(m_folder);
    fs::create_directories(m_folder);
    ClPathAliases::Get().Define("TMP", m_folder.c_str());
    m_app.SetStyle(&m_app.GetStyleHolder());
    const std::string path = m_folder + "/photo.jpg";
    testimg::WriteFile(path, testimg::MakeJpeg(240, 160));
    m_app.GetStyleHolder().InsertImageFile(path.c_str(), 0, nullptr);
    m_app.SelectScene(0, 0);
    m_scene = m_app.GetScene(0);
    // The handler captures nothing, so it can count only in a static; the count outlives a test
    // and is set back to 0 here.
    ClException::SetReportHandler([](HWND, const ClException&) { ++s_reports; });
    s_reports = 0;
  }
  void TearDown() override {
    VrSetModalLoopHook(nullptr);
    ClException::SetReportHandler(nullptr);
    // Null when SetUp stopped early. The scene's reference goes before the style that holds the
    // scene.
    if (m_scene) m_scene->Release();
    m_app.ReleaseStyle();
    fs::remove_all(m_folder);
  }

  // The cast to a reference throws when the correction is of another class. It is fetched anew on
  // each call, so no test keeps a reference across the command.
  ClEnhanceSettings& Corrections() { return dynamic_cast<ClEnhanceSettings&>(m_scene->GetImage()->GetCorrection()); }
  double ThumbnailLevel() { return testpicture::MeanLevel(m_scene->GetImage()->GetThumbnail()); }
  // Runs the command; `act` works the editor before `command` ends it.
  void Enhance(const std::function<void(HWND)>& act, WPARAM command) {
    bool shown = false;
    // The hook must be in place first, because the command returns only once its modal editor has
    // ended. Without `shown`, a Cancel test would pass even if no editor had opened.
    gui::OnNextModalThen(
        [&](HWND editor) {
          shown = true;
          act(editor);
        },
        command);
    EnhanceSelectedImage();
    EXPECT_TRUE(shown);
  }
  static void BrightnessUp(HWND editor) {
    HWND page = PageWith(editor, IDC_ENHANCE_BRIGHTNESS);
    // A failure here leaves this helper only.
    ASSERT_NE(page, nullptr);
    HWND slider = GetDlgItem(page, IDC_ENHANCE_BRIGHTNESS);
    SetActiveWindow(editor);
    SetFocus(slider);
    // The keys are expected to take the slider from 100 to 150, one step each, which the OK test
    // reads back as a brightness of 0.5. They are only posted, so the position is waited for.
    for (int i = 0; i < 50; ++i) VrPostKey(VK_RIGHT);
    wintest::PumpDialogUntil(
        editor, [&] { return SendMessageA(slider, TBM_GETPOS, 0, 0) == 150; }, 4000);
    wintest::Settle(editor);
  }

  CSlideshowApp m_app;
  std::string m_folder;
  ClScene* m_scene = nullptr;
  static int s_reports;
};

int EnhanceCommandTest::s_reports = 0;

TEST_F(EnhanceCommandTest, OkStoresTheCorrectionsAndCancelChangesNothing) {
  // Auto levels go off before the plain level is measured, so brightness alone accounts for the
  // difference later.
  Corrections().SetAutoLevels(0);
  const double plain = ThumbnailLevel();
  Enhance(BrightnessUp, IDCANCEL);
  EXPECT_EQ(Corrections().GetBrightness(), 0);
  EXPECT_EQ(ThumbnailLevel(), plain);

  Enhance(BrightnessUp, IDOK);
  EXPECT_DOUBLE_EQ(Corrections().GetBrightness(), 0.5);
  EXPECT_EQ(Corrections().GetAutoLevels(), 0);
  // The stored number alone would not show that the thumbnail was rebuilt; its rise in level does.
  EXPECT_GT(ThumbnailLevel(), plain + 20);
  EXPECT_EQ(m_app.GetBusy(), 0);
  EXPECT_EQ(s_reports, 0);
}

TEST_F(EnhanceCommandTest, ATurnTurnsTheHotSpotEvenWhileItIsOff) {
  m_scene->SetHotSpot(0.2, 0.3);
  ASSERT_FALSE(m_scene->IsHotSpotActive());
  Enhance(
      [](HWND editor) {
        gui::ClickControl(editor, IDC_EDITOR_ROTATE_CLOCKWISE);
        wintest::Settle(editor);
      },
      IDOK);
  EXPECT_EQ(Corrections().GetRotation(), 1);
  double x = 0, y = 0;
  m_scene->GetHotSpot(x, y);
  // A clockwise quarter turn takes (x, y) to (1 - y, x), so (0.2, 0.3) becomes (0.7, 0.2).
  EXPECT_NEAR(x, 0.7, 1e-9);
  EXPECT_NEAR(y, 0.2, 1e-9);
  // The scene's picture turned: it stands now.
  EXPECT_GT(m_scene->GetImage()->GetThumbnail().height, m_scene->GetImage()->GetThumbnail().width);
}

TEST_F(EnhanceCommandTest, APictureThatCannotBeReadIsReportedWithoutAnEditor) {
  // The scene was made while the file existed, so only the command's own reading fails.
  fs::remove(m_folder + "/photo.jpg");
  bool shown = false;
  gui::OnNextModal([&](HWND window) {
    shown = true;
    // An editor that opened after all is cancelled, so the test fails instead of waiting forever.
    PostMessageA(window, WM_COMMAND, IDCANCEL, 0);
  });
  EnhanceSelectedImage();
  // No modal window is expected to use up the hook, so it is cleared by hand.
  VrSetModalLoopHook(nullptr);
  EXPECT_FALSE(shown);
  EXPECT_EQ(s_reports, 1);
  // The busy count must return to 0 on the failing path too.
  EXPECT_EQ(m_app.GetBusy(), 0);
}

TEST_F(EnhanceCommandTest, TheStoryboardsEditRunsTheEditor) {
  HWND host =
      CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr, nullptr, nullptr);
  CWnd parent;
  parent.Attach(host);
  CSceneStoryboard board;
  ASSERT_TRUE(board.Create(0, WS_VISIBLE, RECT{0, 0, 360, 260}, &parent, 0));
  board.Refresh();
  std::string caption;
  HWND zoomIn = nullptr;
  gui::OnNextModalThen(
      [&](HWND editor) {
        char text[64] = "";
        GetWindowTextA(editor, text, sizeof text);
        caption = text;
        zoomIn = GetDlgItem(editor, IDC_EDITOR_ZOOM_IN);
      },
      IDCANCEL);
  // Sent, not posted: it returns after the editor has closed, so the caption is filled in by then
  // and `zoomIn` is good only for a null check.
  SendMessageA(board.m_hWnd, WM_COMMAND, ID_EDIT_SCENE, 0);
  EXPECT_EQ(caption, "Image Editor");
  EXPECT_NE(zoomIn, nullptr);
  board.DestroyWindow();
  // The handle is given back before the raw window is destroyed, so `parent` never holds a dead
  // one.
  parent.Detach();
  DestroyWindow(host);
}

}  // namespace
