// The Sound Files page on a wizard of its own: a sound file browsed in,
// shown by name and length, the show fitted to it when the page is left,
// and the cases that must lose nothing (a file that does not decode, a
// deleted soundtrack, a show without scenes).
#include "wizard/pages/sound_page.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/ui_test_util.h"
#include "media/audio_track.h"
#include "resources/VistrelleRizurez/resource_ids.h"
#include "shell/app/slideshow_app.h"
#include "show/scene.h"
#include "support/gui_harness.h"
#include "support/sound_files.h"
#include "ui/tui/tui_tab_dialog.h"

namespace fs = std::filesystem;

namespace {

constexpr int kRate = 44100;
constexpr double kMusicSeconds = 7.3;

class SoundWizard : public CTUITabDialog {
 public:
  SoundWizard() : m_page(new CSoundPage) {
    AddPage(m_page, TRUE);
    AddButton(kTabCancel, 0, 0);
  }
  CSoundPage* Page() const { return m_page; }

 private:
  CSoundPage* m_page;
};

double Seconds(ClTime time) { return static_cast<double>(time.GetTicks()) / ClTime::kTicksPerSecond; }

class SoundPage : public ::testing::Test {
 protected:
  void SetUp() override {
    // A folder name long enough that the file's path does not fit its line.
    m_folder = fs::path(VR_BIN_DIR).parent_path() / "test-tmp" / ("sound-" + std::to_string(getpid())) /
               "a folder whose name is far too long to be shown whole" / "and another one below it";
    fs::create_directories(m_folder);
    m_music = (m_folder / "evening music.mp3").string();
    ASSERT_TRUE(
        testsound::WriteMp3(m_music, testsound::Music(kRate, static_cast<int>(kMusicSeconds * kRate)), 2, kRate));
    m_app.SetStyle(&m_app.GetStyleHolder());
  }
  void TearDown() override {
    VrSetFileDialogHook(nullptr);
    m_app.SetStyle(nullptr);
    fs::remove_all(m_folder.parent_path().parent_path());
  }

  void AddScenes(int count) {
    const std::string photo = std::string(VR_TEST_DATA_DIR) + "/photo_board_160x106.jpg";
    for (int i = 0; i < count; ++i) m_app.InsertScene(photo.c_str(), ClTime(5.0), i, nullptr);
  }

  // Runs the page; `check` sees it inside the wizard's loop.
  void Run(const std::function<void(CSoundPage&, HWND)>& check) {
    SoundWizard wizard;
    gui::OnNextModalThen([&](HWND) { check(*wizard.Page(), wizard.Page()->m_hWnd); }, IDCANCEL);
    wizard.RunModal(kTabWizard);
  }

  // Browse through the file dialog, which picks `path`.
  static void Browse(HWND page, const std::string& path) {
    VrSetFileDialogHook([path](const VrFileDialogRequest&, int*) { return std::vector<std::string>{path}; });
    Command(page, IDC_SOUND_BROWSE);
  }
  static void Command(HWND page, int id) {
    SendMessageA(page, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(page, id)));
    SendMessageA(page, WM_IDLEUPDATECMDUI, 0, 0);
  }
  static void Click(HWND page, int id) {
    gui::ClickControl(page, id);
    VrPumpMessages();
    SendMessageA(page, WM_IDLEUPDATECMDUI, 0, 0);
  }
  static bool Checked(HWND page, int id) { return IsDlgButtonChecked(page, id) == BST_CHECKED; }

  std::vector<ClTime> SceneLengths() {
    std::vector<ClTime> lengths;
    for (int i = 0; i < m_app.GetSceneCount(); ++i) {
      ClScene* scene = m_app.GetScene(i);
      lengths.push_back(scene->GetDuration());
      scene->Release();
    }
    return lengths;
  }
  bool EverySceneLocked() {
    bool locked = true;
    for (int i = 0; i < m_app.GetSceneCount(); ++i) {
      ClScene* scene = m_app.GetScene(i);
      locked = locked && (scene->GetFlags() & 0xC0) == 0xC0;
      scene->Release();
    }
    return locked;
  }

  CSlideshowApp m_app;
  fs::path m_folder;
  std::string m_music;
};

TEST_F(SoundPage, ABrowsedFileShowsItsNameAndLengthAndFitProjectEndsTheShowWithIt) {
  AddScenes(5);
  Run([&](CSoundPage& page, HWND view) {
    EXPECT_TRUE(Checked(view, IDC_SOUND_STYLE_AUDIO));
    Browse(view, m_music);
    EXPECT_TRUE(m_app.GetFlags() & PROJECT_USER_SOUNDTRACK);
    EXPECT_FALSE(Checked(view, IDC_SOUND_STYLE_AUDIO));
    ClAudioTrack* track = m_app.GetSoundtrack();
    ASSERT_EQ(track->GetClipCount(), 1);
    EXPECT_EQ(uitest::WindowText(GetDlgItem(view, IDC_SOUND_FILE_NAME)), m_music);
    // The length as timecode in hundredths of the decoded clip.
    EXPECT_NEAR(Seconds(track->GetClipLength(0)), kMusicSeconds, 0.06);
    char expected[64] = "";
    track->GetClipLength(0).ToTimecode(expected, sizeof expected, ClTime(270000), 0);
    EXPECT_EQ(uitest::WindowText(GetDlgItem(view, IDC_SOUND_LENGTH)), std::string("Length:") + expected);
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(view, IDC_SOUND_DELETE)));
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(view, IDC_SOUND_FIT)));
    gui::WindowShot shot(view, "sound_page");

    // A real click: Fit Project checks itself.
    Click(view, IDC_SOUND_FIT);
    ASSERT_TRUE(Checked(view, IDC_SOUND_FIT));
    EXPECT_TRUE(page.IsFitPending());
    EXPECT_TRUE(page.OnKillActive());
    EXPECT_NEAR(Seconds(m_app.GetDuration()), Seconds(track->GetEnd(true)), 0.1);
    EXPECT_TRUE(EverySceneLocked());
    EXPECT_EQ(CAppBusyState::Get().GetBusy(), CAppBusyState::kIdle);
    // Coming back, the show counts as fitted.
    CheckDlgButton(view, IDC_SOUND_FIT, BST_UNCHECKED);
    page.OnSetActive();
    EXPECT_TRUE(Checked(view, IDC_SOUND_FIT));
    EXPECT_FALSE(page.IsFitPending());

    // Style Audio gives the soundtrack back to the style; the box does not
    // check itself, it follows the project.
    Click(view, IDC_SOUND_STYLE_AUDIO);
    EXPECT_FALSE(m_app.GetFlags() & PROJECT_USER_SOUNDTRACK);
    EXPECT_TRUE(Checked(view, IDC_SOUND_STYLE_AUDIO));
    EXPECT_EQ(uitest::WindowText(GetDlgItem(view, IDC_SOUND_FILE_NAME)), "");
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(view, IDC_SOUND_DELETE)));
    // And back to the user's soundtrack, empty.
    Click(view, IDC_SOUND_STYLE_AUDIO);
    EXPECT_TRUE(m_app.GetFlags() & PROJECT_USER_SOUNDTRACK);
    EXPECT_FALSE(Checked(view, IDC_SOUND_STYLE_AUDIO));
    EXPECT_EQ(track->GetClipCount(), 0);
  });
}

TEST_F(SoundPage, FitProjectEndsTheShowWithTheMusicWhateverSoundsItsScenesCarry) {
  AddScenes(5);
  // The last scene's own sound, as a style's chime: it moves with its scene.
  const std::string chime = (m_folder / "chime.wav").string();
  testsound::WriteWav(chime, testsound::Tone(880, kRate, kRate / 2, 1, 0.3), 1, kRate);
  ClScene* last = m_app.GetScene(4);
  last->SetVoiceOverFile(chime.c_str());
  last->Release();
  Run([&](CSoundPage& page, HWND view) {
    Browse(view, m_music);
    Click(view, IDC_SOUND_FIT);
    ASSERT_TRUE(page.OnKillActive());
    EXPECT_NEAR(Seconds(m_app.GetDuration()), kMusicSeconds, 0.1);
    page.OnSetActive();
    EXPECT_FALSE(page.IsFitPending()) << "counted as fitted";
  });
}

// Entering the page finds how the scenes stand: fitted when every scene is
// locked to its length and the show ends with the music; a show partly
// locked, or locked but no longer as long as the music, is fitted again
// when the page is left; one locked nowhere keeps the style's timing.
TEST_F(SoundPage, EnteringFindsWhetherTheShowStillEndsWithTheMusic) {
  constexpr uint32_t kLocks = SCENE_LOCK_LENGTH | SCENE_LOCK_OVERLAP;
  struct Case {
    const char* name;
    std::vector<int> locked;  // scenes locked by hand on entry
    bool fitFirst;            // fitted by the page before entering
    bool lengthen;            // then one scene made longer
    bool pending, checked;
  } cases[] = {
      {"partly locked, the first scene not", {2, 3}, false, false, true, true},
      {"partly locked, the first scene too", {0, 1}, false, false, true, true},
      {"all locked, longer than the music", {0, 1, 2, 3, 4}, false, false, true, true},
      {"fitted, then a scene lengthened", {}, true, true, true, true},
      {"fitted and untouched", {}, true, false, false, true},
      {"locked nowhere", {}, false, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    while (m_app.GetSceneCount() > 0) m_app.RemoveScene(0);
    AddScenes(5);
    Run([&](CSoundPage& page, HWND view) {
      Browse(view, m_music);
      if (c.fitFirst) {
        CheckDlgButton(view, IDC_SOUND_FIT, BST_CHECKED);
        Command(view, IDC_SOUND_FIT);
        ASSERT_TRUE(page.OnKillActive());
        ASSERT_NEAR(Seconds(m_app.GetDuration()), kMusicSeconds, 0.1);
      }
      if (c.lengthen) {
        ClScene* scene = m_app.GetScene(2);
        scene->SetLength(scene->GetLength() + ClTime(2.0));
        scene->Release();
        ASSERT_GT(Seconds(m_app.GetDuration()), kMusicSeconds + 1);
      }
      for (int i : c.locked) {
        ClScene* scene = m_app.GetScene(i);
        scene->UpdateFlags(kLocks, kLocks);
        scene->Release();
      }
      // The box shows what entering finds, not what it showed before.
      CheckDlgButton(view, IDC_SOUND_FIT, c.checked ? BST_UNCHECKED : BST_CHECKED);
      page.OnSetActive();
      EXPECT_EQ(page.IsFitPending(), c.pending);
      EXPECT_EQ(Checked(view, IDC_SOUND_FIT), c.checked);
      const std::vector<ClTime> before = SceneLengths();
      EXPECT_TRUE(page.OnKillActive());
      if (c.checked) {
        EXPECT_NEAR(Seconds(m_app.GetDuration()), kMusicSeconds, 0.1);
        EXPECT_TRUE(EverySceneLocked());
      } else {
        EXPECT_GT(Seconds(m_app.GetDuration()), kMusicSeconds + 1);
      }
      if (!c.pending) {
        EXPECT_TRUE(SceneLengths() == before);
      }
    });
  }
}

TEST_F(SoundPage, AFileThatDoesNotDecodeKeepsThePreviousClips) {
  AddScenes(2);
  const std::string broken = (m_folder / "not sound.mp3").string();
  std::ofstream(broken) << "these bytes are no sound at all";
  Run([&](CSoundPage&, HWND view) {
    ClAudioTrack* track = m_app.GetSoundtrack();
    // One clip, then a full track.
    for (int clips : {1, ClAudioTrack::kMaxClips}) {
      SCOPED_TRACE(clips);
      Browse(view, m_music);
      for (int i = 1; i < clips; ++i) track->AddClip(m_music.c_str(), i, nullptr, 0, false);
      std::string box;
      gui::OnNextModal([&](HWND window) {
        box = uitest::BoxText(window);
        EndDialog(window, IDOK);
      });
      Browse(view, broken);
      EXPECT_FALSE(box.empty()) << "the error is shown over the page";
      ASSERT_EQ(track->GetClipCount(), clips);
      char name[MAX_PATH] = "";
      track->GetClipFileName(0, name);
      EXPECT_EQ(std::string(name), m_music);
      EXPECT_TRUE(m_app.GetFlags() & PROJECT_USER_SOUNDTRACK);
      EXPECT_EQ(uitest::WindowText(GetDlgItem(view, IDC_SOUND_FILE_NAME)), m_music);
    }
    // A good file replaces a full track.
    Browse(view, m_music);
    EXPECT_EQ(track->GetClipCount(), 1);
  });
}

TEST_F(SoundPage, DeletingTheFileThenLeavingWithFitProjectKeepsTheSceneLengths) {
  AddScenes(3);
  Run([&](CSoundPage& page, HWND view) {
    // The lengths the style gives; fitting to no sound would make them 0.1 s.
    m_app.GetStyleHolder().ApplyTiming(nullptr);
    const std::vector<ClTime> before = SceneLengths();
    ASSERT_GT(Seconds(before[0]), 1.0);
    Browse(view, m_music);
    CheckDlgButton(view, IDC_SOUND_FIT, BST_CHECKED);
    Command(view, IDC_SOUND_FIT);
    Command(view, IDC_SOUND_DELETE);
    EXPECT_EQ(m_app.GetSoundtrack()->GetClipCount(), 0);
    EXPECT_EQ(uitest::WindowText(GetDlgItem(view, IDC_SOUND_LENGTH)), "");
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(view, IDC_SOUND_FIT)));
    page.OnKillActive();
    EXPECT_EQ(SceneLengths(), before);
    EXPECT_FALSE(EverySceneLocked());
  });
}

TEST_F(SoundPage, EnteringWithoutScenesRaisesNothing) {
  m_app.UpdateFlags(PROJECT_USER_SOUNDTRACK, PROJECT_USER_SOUNDTRACK);
  Run([&](CSoundPage& page, HWND view) {
    Browse(view, m_music);
    EXPECT_NO_THROW(page.OnSetActive());
    EXPECT_FALSE(Checked(view, IDC_SOUND_FIT));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(view, IDC_SOUND_FIT)));
    EXPECT_NO_THROW(page.OnKillActive());
    EXPECT_EQ(m_app.GetSoundtrack()->GetClipCount(), 1);
  });
}

}  // namespace
