// The Clip To Scene dialog over four 5-s scenes of real JPEG pictures: the
// scenes a 12-s WAV and a 17-s MP3 can end with, the clip ended with a
// chosen scene, no scene in reach, and the scene's picture as drawn.
#include "wizard/dialogs/clip_to_scene_dlg.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "core/ui_test_util.h"
#include "imaging/bitmap.h"
#include "imaging/support/image_files.h"
#include "media/audio_track.h"
#include "resources/VistrelleRizurez/resource_ids.h"
#include "shell/app/slideshow_app.h"
#include "shell/framework/drawing.h"
#include "show/scene.h"
#include "support/gui_harness.h"
#include "support/sound_files.h"

namespace fs = std::filesystem;

namespace {

constexpr int kRate = 22050;
constexpr COLORREF kBlack = RGB(0, 0, 0);

ClTime S(double seconds) { return ClTime(seconds); }

// Each test starts with four 5-s scenes that cut straight from one to the next, so scene i
// (counted from 0) starts at 5 * i seconds. Tests add a clip with AddClip, drive the dialog from a
// callback that runs inside DoModal, then read the result back from the soundtrack.
class ClipToScene : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running side by side out of each other's folders.
    m_folder = fs::path(VR_BIN_DIR).parent_path() / "test-tmp" / ("clip-to-scene-" + std::to_string(getpid()));
    fs::create_directories(m_folder);
    // A wide picture of one bright colour: its fitted rectangle shows plainly.
    FIBITMAP* bitmap = FreeImage_Allocate(200, 100, 24);
    for (unsigned y = 0; y < 100; ++y) {
      BYTE* row = FreeImage_GetScanLine(bitmap, y);
      // FreeImage stores 24-bit pixels blue first on little-endian machines, so this is red 220,
      // green 160, blue 60, the values the drawing test looks for.
      for (unsigned x = 0; x < 200; ++x) row[3 * x] = 60, row[3 * x + 1] = 160, row[3 * x + 2] = 220;
    }
    const std::string photo = (m_folder / "wide.jpg").string();
    testimg::WriteFile(photo, testimg::Encode(bitmap, FIF_JPEG, 90));
    FreeImage_Unload(bitmap);
    for (int i = 0; i < 4; ++i) m_app.InsertScene(photo.c_str(), S(5), i, nullptr);
    for (int i = 0; i < 4; ++i) {
      ClScene* scene = m_app.GetScene(i);
      // With no overlap the starts are plain multiples of 5 s; the transition test sets its own
      // overlaps on top of this.
      scene->SetOverlapLength(S(0));
      scene->Release();
    }
  }
  void TearDown() override {
    // The hook is global state, and test callbacks capture locals by reference, so none may stay
    // installed once the test has ended.
    VrSetModalLoopHook(nullptr);
    fs::remove_all(m_folder);
  }

  // The extension picks the format: ".wav" is written as WAV, anything else as MP3. The tone is
  // mono, so 12 s makes 12 * 22050 = 264600 samples. A failed ASSERT leaves only this helper, and
  // the calling test would run on without its clip.
  void AddClip(const char* name, double seconds) {
    const std::string path = (m_folder / name).string();
    const auto samples = testsound::Tone(440, kRate, static_cast<int>(seconds * kRate), 1, 0.5);
    if (fs::path(name).extension() == ".wav")
      testsound::WriteWav(path, samples, 1, kRate);
    else
      ASSERT_TRUE(testsound::WriteMp3(path, samples, 1, kRate));
    m_app.GetSoundtrack()->AddClip(path.c_str(), 0, nullptr, 0.0, false);
  }
  ClTime SceneStart(int i) {
    ClScene* scene = m_app.GetScene(i);
    // The start is copied out before Release, because the scene may not be used once its reference
    // is given up.
    const ClTime start = scene->GetStart();
    scene->Release();
    return start;
  }

  CSlideshowApp m_app;
  fs::path m_folder;
};

// Changes lie at 5, 10 and 15 s. A 12-s clip from 0 passes the first two, giving the range 1 to 2;
// a 17-s clip passes all three, giving 1 to 3.
TEST_F(ClipToScene, TheSliderOffersTheScenesWhoseChangeTheClipReaches) {
  for (int i = 0; i < 4; ++i) ASSERT_EQ(SceneStart(i), S(5.0 * i)) << i;
  const struct {
    const char* file;
    double seconds;
    int last;
  } cases[] = {{"twelve.wav", 12, 2}, {"seventeen.mp3", 17, 3}};
  for (const auto& c : cases) {
    // Emptying the soundtrack first puts each clip at index 0, the one FindSceneRange is asked
    // about.
    m_app.GetSoundtrack()->RemoveAll();
    AddClip(c.file, c.seconds);
    const auto range = CClipToSceneDlg::FindSceneRange(m_app, *m_app.GetSoundtrack(), 0);
    EXPECT_EQ(range.first, 1) << c.file;
    EXPECT_EQ(range.last, c.last) << c.file;
  }
}

TEST_F(ClipToScene, EndingWithSceneTwoOverTwoSecondsSetsTheOutPointAndOverlap) {
  AddClip("twelve.wav", 12);
  ClTime shownFade;
  CClipToSceneDlg dialog(0, nullptr);
  // The callback has to be registered before DoModal, which does not return until the dialog
  // closes. IDOK is how the dialog is to be ended after the callback.
  gui::OnNextModalThen(
      [&](HWND window) {
        HWND slider = GetDlgItem(window, IDC_CLIP_SCENE_SLIDER);
        EXPECT_EQ(SendMessageA(slider, TBM_GETRANGEMAX, 0, 0), 1);  // values 1 and 2
        SendMessageA(slider, TBM_SETPOS, TRUE, 1);
        // TBM_SETPOS moves the thumb without telling the parent, so the scroll message is sent by
        // hand to make the dialog take up the new scene.
        SendMessageA(window, WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 1), reinterpret_cast<LPARAM>(slider));
        EXPECT_EQ(uitest::WindowText(GetDlgItem(window, IDC_CLIP_SCENE_NUMBER)), "  2");
        ASSERT_NE(dialog.GetChosenScene(), nullptr);
        // Slider position 1 stands for scene 2, which is index 1 and so starts at 5 s.
        EXPECT_EQ(dialog.GetChosenScene()->GetStart(), S(5));
        char text[64] = "";
        S(2).ToTimecode(text, sizeof text, ClTime(CClipToSceneDlg::kFadeStepTicks), 0);
        HWND fade = GetDlgItem(window, IDC_CLIP_FADE);
        SetWindowTextA(fade, text);
        // Setting the text does not move the focus, so the notification that makes the dialog read
        // the field is sent explicitly.
        SendMessageA(window, WM_COMMAND, MAKEWPARAM(IDC_CLIP_FADE, EN_KILLFOCUS), reinterpret_cast<LPARAM>(fade));
      },
      IDOK);
  EXPECT_EQ(dialog.DoModal(), IDOK);
  // Scene 2 ends at 10 s with no transition, and half of the 2-s fade comes after that point: 10 +
  // 1 = 11.
  EXPECT_EQ(m_app.GetSoundtrack()->GetClipOutPt(0), S(11));
  EXPECT_EQ(m_app.GetSoundtrack()->GetClipOvlpLength(0), S(2));
}

// With transitions between the scenes, the crossfade is centred on the
// middle of the chosen scene's transition to the next: the clip ends half
// the crossfade after it. The starts follow from the lengths and overlaps:
// scene 1 at 5 s (transition 5..6), scene 2 at 11 s (11..13), scene 3 at
// 18 s (18..18.5).
TEST_F(ClipToScene, TheCrossfadeIsCentredOnTheChosenScenesTransition) {
  const double overlaps[] = {1.0, 2.0, 0.5};
  for (int i = 0; i < 3; ++i) {
    ClScene* scene = m_app.GetScene(i);
    scene->SetOverlapLength(S(overlaps[i]));
    scene->Release();
  }
  for (int i = 1; i < 4; ++i) ASSERT_EQ(SceneStart(i), S(i == 1 ? 5 : i == 2 ? 11 : 18)) << i;
  AddClip("twenty.wav", 20);
  auto timecode = [](ClTime time) {
    char text[64] = "";
    time.ToTimecode(text, sizeof text, ClTime(CClipToSceneDlg::kFadeStepTicks), 0);
    return std::string(text);
  };
  struct Case {
    int scene;         // the slider's value: the scene numbered from 1
    double typedFade;  // 0: the field's own value is kept
    double shownFade;  // what the field shows once the scene is chosen
    double middle;     // the middle of the scene's transition to the next
  } cases[] = {{1, 0, 1.0, 5.5}, {2, 3.0, 2.0, 12.0}, {3, 0, 0.5, 18.25}};
  // The clip is shared by all cases, so each dialog opens on the out point the previous one set.
  // After the first case the clip ends at 5.5 + 0.5 = 6 s, yet the slider must still offer scenes
  // 1 to 3.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scene);
    std::string shown;
    CClipToSceneDlg dialog(0, nullptr);
    gui::OnNextModalThen(
        [&](HWND window) {
          HWND slider = GetDlgItem(window, IDC_CLIP_SCENE_SLIDER);
          EXPECT_EQ(SendMessageA(slider, TBM_GETRANGEMAX, 0, 0), 2);  // scenes 1 to 3
          SendMessageA(slider, TBM_SETPOS, TRUE, c.scene - 1);
          SendMessageA(window, WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, c.scene - 1), reinterpret_cast<LPARAM>(slider));
          HWND fade = GetDlgItem(window, IDC_CLIP_FADE);
          // Read before anything is typed, to catch the fade the dialog proposes itself: the
          // length of the chosen scene's transition.
          shown = uitest::WindowText(fade);
          if (c.typedFade > 0) {
            SetWindowTextA(fade, timecode(S(c.typedFade)).c_str());
            SendMessageA(window, WM_COMMAND, MAKEWPARAM(IDC_CLIP_FADE, EN_KILLFOCUS), reinterpret_cast<LPARAM>(fade));
          }
        },
        IDOK);
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(shown, timecode(S(c.shownFade)));
    const double fadeSeconds = c.typedFade > 0 ? c.typedFade : c.shownFade;
    EXPECT_EQ(m_app.GetSoundtrack()->GetClipOvlpLength(0), S(fadeSeconds));
    // For scene 2 the typed 3 s replaces the proposed 2 s, so the clip ends at 12 + 1.5 = 13.5 s;
    // the middle stays where it was.
    EXPECT_EQ(m_app.GetSoundtrack()->GetClipOutPt(0), S(c.middle + fadeSeconds / 2));
  }
}

// Only the first scene is left, so there is no change to a next scene, although the 12-s clip
// outlasts the 5-s show. The dialog must cancel itself after a message and leave the out point
// alone.
TEST_F(ClipToScene, NoSceneChangeInReachTellsSoAndShowsNothing) {
  // A clip that starts with the last scene reaches no change.
  for (int i = 3; i > 0; --i) m_app.RemoveScene(i);
  AddClip("twelve.wav", 12);
  const ClTime out = m_app.GetSoundtrack()->GetClipOutPt(0);
  std::string box;
  // Starts as true so that the test also fails if the message box never appears and the callback
  // is not run.
  bool dialogShown = true;
  gui::OnNextModal([&](HWND window) {
    box = uitest::BoxText(window);
    HWND owner = GetWindow(window, GW_OWNER);
    // A box without an owner counts as the dialog not being shown, just like an owner that is
    // still hidden.
    dialogShown = owner && IsWindowVisible(owner);
    gui::ClickControl(window, IDOK);
  });
  CClipToSceneDlg dialog(0, nullptr);
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  EXPECT_EQ(box.rfind("The audio file is not in the range of the project.", 0), 0u) << box;
  EXPECT_FALSE(dialogShown);
  EXPECT_EQ(m_app.GetSoundtrack()->GetClipOutPt(0), out);
}

TEST_F(ClipToScene, TheScenesPictureIsFittedAndCentredOnBlack) {
  AddClip("twelve.wav", 12);
  CClipToSceneDlg dialog(0, nullptr);
  gui::OnNextModalThen(
      [&](HWND window) {
        HWND picture = GetDlgItem(window, IDC_CLIP_SCENE_PICTURE);
        RECT box{};
        GetClientRect(picture, &box);
        const ClBitmap* thumbnail = dialog.GetChosenScene()->GetImageInfo();
        ASSERT_NE(thumbnail, nullptr);
        const RECT fitted = FittedRect(thumbnail->width, thumbnail->height, box);
        // A picture twice as wide as high leaves bands above and below.
        ASSERT_GT(fitted.top, 2);
        EXPECT_EQ(fitted.left, 0);
        // An odd number of spare rows cannot be split evenly, hence the tolerance of one pixel.
        EXPECT_NEAR(fitted.top - box.top, box.bottom - fitted.bottom, 1);
        gui::WindowShot shot(window, "clip_to_scene_picture");
        const int middleX = (fitted.left + fitted.right) / 2, middleY = (fitted.top + fitted.bottom) / 2;
        // Sampled one row away from the picture's edge; the check above that the top band is
        // higher than 2 pixels keeps this point inside the control.
        EXPECT_EQ(shot.At(picture, middleX, fitted.top - 2), kBlack);
        EXPECT_EQ(shot.At(picture, middleX, fitted.bottom + 1), kBlack);
        // The centre and two opposite corners, each corner point two pixels in from the edge. As
        // right and bottom are exclusive, the last picture pixel is at right - 1, and right - 3
        // lies two before it.
        for (POINT p : {POINT{middleX, middleY}, POINT{fitted.left + 2, fitted.top + 2},
                        POINT{fitted.right - 3, fitted.bottom - 3}}) {
          const COLORREF c = shot.At(picture, p.x, p.y);
          // JPEG compression and scaling shift the colours a little, so they are compared within
          // 12 levels.
          EXPECT_NEAR(GetRValue(c), 220, 12) << p.x << "," << p.y;
          EXPECT_NEAR(GetGValue(c), 160, 12) << p.x << "," << p.y;
          EXPECT_NEAR(GetBValue(c), 60, 12) << p.x << "," << p.y;
        }
      },
      IDCANCEL);
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
}

}  // namespace
