// The main wizard's steps, preview and project file commands, driven inside
// its modal loop through its messages, the file dialog hook and the modal
// hook of the boxes it opens.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "core/path_aliases.h"
#include "core/registry_access.h"
#include "core/store/store_file.h"
#include "core/ui_test_util.h"
#include "effects/scene_effect_base.h"
#include "media/resource_manager.h"
#include "platform/win/common_controls.h"
#include "platform/win/test_support.h"
#include "platform/win/win_test_util.h"
#include "playback/preview_source.h"
#include "resources/VistrelleRizurez/resource_ids.h"
#include "shell/app/missing_file_prompt.h"
#include "shell/update/update_check.h"
#include "show/change_codes.h"
#include "show/enhance_settings.h"
#include "support/gui_harness.h"
#include "support/pump_until.h"
#include "support/unknown_entry.h"
#include "titles/register_titles.h"
#include "ui/tui/tui_entry_points.h"
#include "wizard/main_wizard_dlg.h"

namespace fs = std::filesystem;

namespace {

constexpr UINT kIdleUpdate = 1;
// How long a typed key may take to be handled.
constexpr int kKeyDeadlineMs = 30000;

std::string Photo(int i) {
  return std::string(VR_TEST_DATA_DIR) + (i % 2 ? "/store/landscape.jpg" : "/photo_board_160x106.jpg");
}

class WizardSteps : public ::testing::Test {
 protected:
  void SetUp() override {
    m_root = fs::path(VR_BIN_DIR).parent_path() / "test-tmp" / ("steps-" + std::to_string(getpid()));
    fs::remove_all(m_root);
    fs::create_directories(m_root);
    setenv("VR_REGISTRY_USER", (m_root / "user.reg").c_str(), 1);
    std::ofstream(m_root / "machine.reg") << "[SOFTWARE\\Talvane\\Vistrelle Rizurez]\n";
    setenv("VR_REGISTRY_MACHINE", (m_root / "machine.reg").c_str(), 1);
    SetUpdateCheckEnabled(FALSE);
    VrSetFileDialogHook([this](const VrFileDialogRequest& request, int*) {
      m_requests.push_back(request);
      std::vector<std::string> chosen;
      if (!m_chosen.empty()) chosen.push_back(m_chosen);
      return chosen;
    });
  }
  void TearDown() override {
    VrSetModalLoopHook(nullptr);
    VrSetFileDialogHook(nullptr);
    for (const char* name : {"VR_REGISTRY_USER", "VR_REGISTRY_MACHINE"}) unsetenv(name);
    fs::remove_all(m_root);
  }

  void AddScenes(int count) {
    for (int i = 0; i < count; ++i) m_app.InsertScene(Photo(i).c_str(), ClTime(3.0), m_app.GetSceneCount(), nullptr);
  }
  std::string SaveProjectFile(const char* name, int scenes) {
    AddScenes(scenes);
    const std::string path = (m_root / name).string();
    m_app.SaveFile(path.c_str(), nullptr);
    m_app.Clear();
    return path;
  }

  // Runs the wizard on `path`; `check` sees it inside its loop, then it is
  // closed (a question to save is answered No and noted); with `close`
  // false the check closes it itself.
  INT_PTR Run(const std::string& path, const std::function<void(CMainWizardDlg&, HWND)>& check, bool close = true) {
    CMainWizardDlg dialog;
    VrSetModalLoopHook([&](HWND window) {
      if (window != dialog.m_hWnd) {  // a box of the start (the error of a load)
        m_boxes.push_back(window);
        m_boxTexts.push_back(uitest::BoxText(window));

        EndDialog(window, IDOK);
        return;
      }
      VrSetModalLoopHook(nullptr);
      check(dialog, window);
      VrSetModalLoopHook([&](HWND box) {
        m_questions.push_back(box);
        EndDialog(box, IDNO);
      });
      if (close) PostMessageA(window, WM_CLOSE, 0, 0);
    });
    const INT_PTR result = dialog.Run(path.c_str());
    VrSetModalLoopHook(nullptr);
    return result;
  }

  static bool Enabled(HWND dialog, int id) { return IsWindowEnabled(GetDlgItem(dialog, id)) != FALSE; }
  static bool Visible(HWND dialog, int id) { return IsWindowVisible(GetDlgItem(dialog, id)) != FALSE; }

  CSlideshowApp m_app;
  fs::path m_root;
  std::string m_chosen;
  std::vector<VrFileDialogRequest> m_requests;
  std::vector<HWND> m_boxes, m_questions;
  std::vector<std::string> m_boxTexts;
};

TEST_F(WizardSteps, TheWelcomePageGreetsOnAGradientWithItsPicture) {
  Run("", [&](CMainWizardDlg& wizard, HWND dialog) {
    ASSERT_EQ(wizard.GetCurrentPage(), kWelcomeStep);
    ASSERT_EQ(wizard.GetPageCount(), kStepCount);
    HWND page = wizard.GetPage(kWelcomeStep)->m_hWnd;
    char text[256] = "";
    GetDlgItemTextA(page, IDC_WELCOME_TEXT, text, sizeof text);
    EXPECT_STREQ(text, "Welcome to Vistrelle Rizurez\n\nTo begin please choose one of the options below:");
    SendMessageA(dialog, WM_KICKIDLE, 0, kIdleUpdate);
    EXPECT_FALSE(Enabled(dialog, CMainWizardDlg::kPreview));
    gui::WindowShot shot(dialog, "wizard_welcome");
    RECT client{};
    GetClientRect(page, &client);
    const COLORREF skin = TUIGetColor(0, wizard.GetPage(kWelcomeStep)->GetDialogInfo().style);
    auto near = [](COLORREF a, int r, int g, int b) {
      return std::abs(GetRValue(a) - std::clamp(r, 0, 255)) <= 3 &&
             std::abs(GetGValue(a) - std::clamp(g, 0, 255)) <= 3 && std::abs(GetBValue(a) - std::clamp(b, 0, 255)) <= 3;
    };
    const COLORREF top = shot.At(page, 1, 0), bottom = shot.At(page, 1, client.bottom - 1);
    EXPECT_TRUE(near(top, GetRValue(skin) + 20, GetGValue(skin) + 20, GetBValue(skin) + 20)) << std::hex << top;
    EXPECT_TRUE(near(bottom, GetRValue(skin) - 20, GetGValue(skin) - 20, GetBValue(skin) - 20)) << std::hex << bottom;
    // The corner picture is blended over the gradient at the bottom right.
    int differing = 0;
    for (int d = 10; d < 150; d += 10)
      if (!near(shot.At(page, client.right - d, client.bottom - 1 - d % 7), GetRValue(bottom), GetGValue(bottom),
                GetBValue(bottom)))
        ++differing;
    EXPECT_GT(differing, 3);
    // New and Open are the wizard's commands, passed on by the page.
    EXPECT_TRUE(Visible(page, ID_FILE_NEW));
    EXPECT_TRUE(Visible(page, ID_FILE_OPEN));
  });
}

TEST_F(WizardSteps, AProjectOnTheCommandLineLandsOnImportImages) {
  const std::string path = SaveProjectFile("show.vxp", 3);
  Run(path, [&](CMainWizardDlg& wizard, HWND dialog) {
    EXPECT_EQ(wizard.GetCurrentPage(), kImportStep);
    EXPECT_FALSE(wizard.IsModified());
    EXPECT_FALSE(wizard.IsUntitled());
    EXPECT_EQ(m_app.GetSceneCount(), 3);
    EXPECT_TRUE(Enabled(dialog, kTabNext));
    EXPECT_EQ(wizard.GetPage(kImportStep)->GetHelpId(), 12u);
  });
  EXPECT_TRUE(m_boxes.empty());
  EXPECT_TRUE(m_questions.empty());
  // A missing file: one error box, the Welcome page, untitled.
  Run((m_root / "missing.vxp").string(), [&](CMainWizardDlg& wizard, HWND) {
    EXPECT_EQ(wizard.GetCurrentPage(), kWelcomeStep);
    EXPECT_TRUE(wizard.IsUntitled());
  });
  EXPECT_EQ(m_boxes.size(), 1u);
}

TEST_F(WizardSteps, TheSampleOnTheCommandLineShowsItsHelpPageInThePane) {
  const std::string sample = std::string(VR_BIN_DIR) + "/Sample.VXP";
  ASSERT_TRUE(fs::exists(sample));
  // What the start-up does for the sample's style, transitions and title.
  ClEnhanceSettings::Register();
  RegisterEffectClasses();
  RegisterTitleClasses();
  m_app.Initialize(0);
  m_app.SetStyle(&m_app.GetStyleHolder());
  DefinePathAliases();
  // The program's help pages, under the name the help file takes from the
  // running program.
  fs::create_directories(m_root / "Help");
  fs::create_directory_symlink(fs::path(VR_BIN_DIR) / "Help" / "VistrelleRizurez", m_root / "Help" / "wizard_tests");
  m_app.SetHelpFile((m_root / "Help").string().append("/").c_str());
  char store[MAX_PATH];
  ClResourceManager::GetTempFolder(store);
  fs::create_directories(store);
  Run(sample, [&](CMainWizardDlg& wizard, HWND dialog) {
    EXPECT_EQ(wizard.GetCurrentPage(), kImportStep);
    EXPECT_FALSE(wizard.IsModified());
    EXPECT_FALSE(wizard.IsUntitled());
    EXPECT_TRUE(Enabled(dialog, kTabNext));
    // The help page of the step in the pane: a child of the wizard, not a
    // window of its own.
    HWND pane = wizard.GetHelpPane();
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(GetParent(pane), dialog);
    EXPECT_TRUE(GetWindowLongA(pane, GWL_STYLE) & WS_CHILD);
    char shown[MAX_PATH] = {};
    GetWindowTextA(pane, shown, sizeof shown);
    EXPECT_NE(std::string(shown).find("12.html"), std::string::npos) << shown;
  });
  EXPECT_TRUE(m_boxes.empty());
}

TEST_F(WizardSteps, NextOnImportImagesWaitsForAPictureAndTheBusyLevel) {
  Run("", [&](CMainWizardDlg& wizard, HWND dialog) {
    ASSERT_TRUE(wizard.SetActivePage(kImportStep, kLinkAbsolute));
    EXPECT_FALSE(Enabled(dialog, kTabNext));
    AddScenes(1);
    EXPECT_TRUE(Enabled(dialog, kTabNext));
    m_app.RemoveScene(0);
    EXPECT_FALSE(Enabled(dialog, kTabNext));
    AddScenes(1);
    // A progress dialog: every button greyed and ignored.
    CAppBusyState::Get().SetBusy(CAppBusyState::kProgressOpen);
    ClChangeNotifier::Instance().Post(CAppBusyState::kBusyChange, CAppBusyState::kProgressOpen);
    for (int id : {IDCANCEL, static_cast<int>(kTabNext), static_cast<int>(kTabPrevious),
                   static_cast<int>(CMainWizardDlg::kPreview), static_cast<int>(CMainWizardDlg::kAdvanced)})
      EXPECT_FALSE(Enabled(dialog, id)) << id;
    SendMessageA(dialog, WM_COMMAND, kTabNext, 0);
    EXPECT_EQ(wizard.GetCurrentPage(), kImportStep);
    CAppBusyState::Get().SetBusy(CAppBusyState::kIdle);
    ClChangeNotifier::Instance().Post(CAppBusyState::kBusyChange, CAppBusyState::kIdle);
    EXPECT_TRUE(Enabled(dialog, kTabNext));
    EXPECT_TRUE(Enabled(dialog, kTabPrevious));
    m_app.RemoveScene(0);
    ClChangeNotifier::Instance().Post(CAppBusyState::kBusyChange, CAppBusyState::kIdle);
    EXPECT_FALSE(Enabled(dialog, kTabNext));  // the link, not the busy level, decides
    // A help link's card: the step after the one it names.
    SendMessageA(dialog, WM_TCARD, 2, 3);
    EXPECT_EQ(wizard.GetCurrentPage(), 4);
  });
}

// Typed into a page, through the wizard's own loop: Enter presses the
// focused button of the page (not Next), Escape ends nothing.
TEST_F(WizardSteps, EnterAndEscapeInsideAPageEndNothing) {
  AddScenes(1);
  static std::function<void()> onTick;
  constexpr UINT_PTR kWatch = 0x5741;
  bool keysHandled = false, standing = false;
  int page = -1;
  size_t fileDialogs = 0;
  const INT_PTR result = Run(
      "",
      [&](CMainWizardDlg& wizard, HWND dialog) {
        ASSERT_TRUE(wizard.SetActivePage(kImportStep, kLinkAbsolute));
        HWND button = GetDlgItem(wizard.GetPage(kImportStep)->m_hWnd, ID_INSERT_SCENES);
        SetFocus(button);
        VrPostKey(VK_RETURN);
        VrPostKey(VK_ESCAPE);
        VrPostKey(VK_TAB);  // handled after the two: the focus leaves the button
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kKeyDeadlineMs);
        onTick = [&, dialog, button, deadline] {
          keysHandled = GetFocus() != button;
          if (!keysHandled && std::chrono::steady_clock::now() < deadline) return;
          KillTimer(dialog, kWatch);
          standing = IsWindowVisible(dialog) != FALSE;
          page = wizard.GetCurrentPage();
          fileDialogs = m_requests.size();
          PostMessageA(dialog, WM_CLOSE, 0, 0);
        };
        SetTimer(dialog, kWatch, 10, [](HWND, UINT, UINT_PTR, DWORD) { onTick(); });
      },
      false);
  onTick = nullptr;
  EXPECT_TRUE(keysHandled);
  EXPECT_TRUE(standing);
  EXPECT_EQ(page, kImportStep);
  EXPECT_EQ(fileDialogs, 1u);  // Enter pressed Files
  EXPECT_EQ(result, 0);        // closed by the test's WM_CLOSE
}

TEST_F(WizardSteps, TheFullPreviewPlaysOverThePagesWithTheBarInTheStrip) {
  AddScenes(3);
  Run("", [&](CMainWizardDlg& wizard, HWND dialog) {
    ASSERT_TRUE(wizard.SetActivePage(kImportStep, kLinkAbsolute));
    SendMessageA(dialog, WM_KICKIDLE, 0, kIdleUpdate);
    ASSERT_TRUE(Enabled(dialog, CMainWizardDlg::kPreview));
    SendMessageA(dialog, WM_COMMAND, CMainWizardDlg::kPreview, 0);
    ASSERT_EQ(wizard.GetPreviewMode(), CMainWizardDlg::kFullPreview);
    for (int id : {IDCANCEL, static_cast<int>(kTabNext), static_cast<int>(CMainWizardDlg::kPreview)})
      EXPECT_FALSE(Visible(dialog, id)) << id;
    HWND display = wizard.GetPlayer().GetDisplayWindow();
    ASSERT_NE(display, nullptr);
    RECT client{};
    GetClientRect(dialog, &client);
    const RECT shown = gui::ChildRect(display);
    EXPECT_EQ(client.right - shown.right, shown.left);
    HWND bar = wizard.GetBar().m_hWnd;
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(IsWindowVisible(bar));
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(bar, ID_CLOSE_PREVIEW)));
    EXPECT_GT(gui::ChildRect(bar).top, shown.bottom - 1);
    // The bar's time follows the show while it plays.
    char time[32] = "";
    EXPECT_TRUE(vrtest::PumpUntil([&] {
      GetDlgItemTextA(bar, IDC_BAR_TIME, time, sizeof time);
      return std::string(time) == " 0:00:02";
    })) << time;
    SendMessageA(dialog, WM_KICKIDLE, 0, kIdleUpdate);
    EXPECT_EQ(SendDlgItemMessageA(bar, IDC_BAR_PLAY, BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(bar, IDC_BAR_POSITION)));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(bar, IDC_BAR_NEXT)));
    // The bar's Close: back to the page, nothing playing.
    SendMessageA(bar, WM_COMMAND, ID_CLOSE_PREVIEW, 0);
    EXPECT_EQ(wizard.GetPreviewMode(), CMainWizardDlg::kNoPreview);
    EXPECT_EQ(wizard.GetPlayer().GetDisplayWindow(), nullptr);
    EXPECT_FALSE(wizard.GetPlayer().IsPlaying());
    EXPECT_TRUE(Visible(dialog, kTabNext));
    EXPECT_EQ(wizard.GetBar().m_hWnd, nullptr);
    // Escape, typed through the dialog manager, closes it as well (the
    // window's Close is greyed meanwhile) and closes nothing more.
    SendMessageA(dialog, WM_COMMAND, CMainWizardDlg::kPreview, 0);
    ASSERT_EQ(wizard.GetPreviewMode(), CMainWizardDlg::kFullPreview);
    VrPostKey(VK_ESCAPE, "\x1b");
    EXPECT_TRUE(wintest::PumpDialogUntil(
        dialog, [&] { return wizard.GetPreviewMode() == CMainWizardDlg::kNoPreview; }, kKeyDeadlineMs));
    EXPECT_TRUE(IsWindowVisible(dialog));
    EXPECT_FALSE(wizard.GetPlayer().IsPlaying());

    // The style preview: a 4:3 picture at the top of the side area.
    wizard.ShowStylePreview(TRUE);
    const RECT style = gui::ChildRect(wizard.GetPlayer().GetDisplayWindow());
    EXPECT_NEAR((style.bottom - style.top) * 4, (style.right - style.left) * 3, 4);
    wizard.ShowStylePreview(FALSE);
    // In a page: the bar without Close under the picture.
    CWnd* page = wizard.GetPage(kImportStep);
    const RECT area{10, 10, 410, 310};
    wizard.ShowPagePreview(&area, page);
    ASSERT_NE(wizard.GetBar().m_hWnd, nullptr);
    EXPECT_EQ(GetParent(wizard.GetBar().m_hWnd), page->m_hWnd);
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(wizard.GetBar().m_hWnd, ID_CLOSE_PREVIEW)));
    EXPECT_EQ(gui::ChildRect(wizard.GetBar().m_hWnd).bottom, 310);
    wizard.ShowPagePreview(nullptr, nullptr);
    EXPECT_EQ(wizard.GetBar().m_hWnd, nullptr);
  });
}

// The full preview stands in the side area widened to the window's right
// edge, with the same margin on both sides: the window's own background
// beside it, as at the window's left edge.
TEST_F(WizardSteps, TheFullPreviewStandsBetweenEqualMargins) {
  AddScenes(1);
  Run("", [&](CMainWizardDlg& wizard, HWND dialog) {
    ASSERT_TRUE(wizard.SetActivePage(kImportStep, kLinkAbsolute));
    SendMessageA(dialog, WM_KICKIDLE, 0, kIdleUpdate);
    SendMessageA(dialog, WM_COMMAND, CMainWizardDlg::kPreview, 0);
    ASSERT_EQ(wizard.GetPreviewMode(), CMainWizardDlg::kFullPreview);
    HWND display = wizard.GetPlayer().GetDisplayWindow();
    ASSERT_NE(display, nullptr);
    RECT client{};
    GetClientRect(dialog, &client);
    const RECT shown = gui::ChildRect(display);
    EXPECT_GT(shown.left, 0);
    EXPECT_EQ(client.right - shown.right, shown.left) << "equal margins";
    gui::WindowShot shot(dialog, "full_preview");
    const int y = (shown.top + shown.bottom) / 2;
    const COLORREF background = shot.At(1, y);
    EXPECT_EQ(shot.At(shown.left - 2, y), background);
    EXPECT_EQ(shot.At(shown.right + 1, y), background);
    EXPECT_EQ(shot.At(client.right - 2, y), background);
    EXPECT_NE(shot.At(shown.right - 1, y), background) << "the display's edge";
    SendMessageA(dialog, WM_COMMAND, CMainWizardDlg::kPreview, 0);
  });
}

TEST_F(WizardSteps, FileCommandsKeepTheFlagsUnlessTheyWork) {
  Run("", [&](CMainWizardDlg& wizard, HWND dialog) {
    AddScenes(2);
    EXPECT_TRUE(wizard.IsModified());
    // A cancelled Save As: still modified and untitled.
    m_chosen.clear();
    EXPECT_FALSE(wizard.SaveAs());
    EXPECT_TRUE(wizard.IsModified());
    EXPECT_TRUE(wizard.IsUntitled());
    // A save while stopped does not start the player.
    m_chosen = (m_root / "copy.vxp").string();
    SendMessageA(dialog, WM_COMMAND, ID_FILE_SAVE, 0);
    EXPECT_TRUE(fs::exists(m_chosen));
    EXPECT_FALSE(wizard.IsModified());
    EXPECT_FALSE(wizard.IsUntitled());
    EXPECT_FALSE(wizard.GetPlayer().IsPlaying());
    ASSERT_FALSE(m_requests.empty());
    EXPECT_TRUE(m_requests.back().save);
    const ClTime length = m_app.GetDuration();
    // A new current scene is no edit.
    m_app.SelectScene(1, 0);
    ClChangeNotifier::Instance().Post(CHANGE_CURRENT_SCENE, 1);
    EXPECT_FALSE(wizard.IsModified());
    // An edit, then New: the question, answered No; the project empties.
    AddScenes(1);
    int asked = 0;
    VrSetModalLoopHook([&](HWND box) {
      ++asked;
      char text[256] = "";
      for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        GetWindowTextA(child, text, sizeof text);
        if (std::string(text).find("Save changes to the project?") != std::string::npos) break;
      }
      EXPECT_STREQ(text, "Save changes to the project?");
      EndDialog(box, IDNO);
    });
    SendMessageA(dialog, WM_COMMAND, ID_FILE_NEW, 0);
    VrSetModalLoopHook(nullptr);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(m_app.GetSceneCount(), 0);
    EXPECT_EQ(wizard.GetCurrentPage(), kProjectSettingsStep);
    EXPECT_TRUE(wizard.IsUntitled());
    EXPECT_FALSE(wizard.IsModified());
    // Open the copy: the same show on Import Images.
    SendMessageA(dialog, WM_COMMAND, ID_FILE_OPEN, 0);
    EXPECT_EQ(m_app.GetSceneCount(), 2);
    EXPECT_EQ(m_app.GetDuration(), length);
    EXPECT_EQ(wizard.GetCurrentPage(), kImportStep);
    EXPECT_FALSE(wizard.IsModified());
    EXPECT_FALSE(wizard.IsUntitled());
    // A failed open keeps the flags: closing still asks.
    AddScenes(1);
    m_chosen = (m_root / "missing.vxp").string();
    VrSetModalLoopHook([&](HWND box) { EndDialog(box, IDOK); });
    wizard.Open();
    VrSetModalLoopHook(nullptr);
  });
  EXPECT_EQ(m_questions.size(), 1u);
}

// A photo moved and found with Find... while a project opens: the project
// differs from its file, so closing offers to save it; saved, the next
// open asks nothing and leaves it unchanged.
TEST_F(WizardSteps, APhotoFoundAtOpenLeavesTheProjectChangedAndTheSavedFileAsksNothing) {
  fs::create_directories(m_root / "photos");
  const std::string moved = (m_root / "photos" / "moved.jpg").string();
  fs::copy_file(Photo(0), moved);
  m_app.InsertScene(moved.c_str(), ClTime(3.0), 0, nullptr);
  AddScenes(1);
  const std::string path = (m_root / "show.vxp").string();
  m_app.SaveFile(path.c_str(), nullptr);
  m_app.Clear();
  fs::rename(m_root / "photos", m_root / "sorted");
  const std::string found = (m_root / "sorted" / "moved.jpg").string();

  Run("", [&](CMainWizardDlg& wizard, HWND dialog) {
    VrSetFileDialogHook([&](const VrFileDialogRequest& request, int*) {
      const bool picture = !request.filters.empty() && request.filters[0].first == "Image Files";
      return std::vector<std::string>{picture ? found : path};
    });
    int questions = 0;
    VrSetModalLoopHook([&](HWND box) {
      ++questions;
      uitest::ClickItem(box, CMissingFilePrompt::kFindButton);
    });
    SendMessageA(dialog, WM_COMMAND, ID_FILE_OPEN, 0);
    EXPECT_EQ(questions, 1);
    EXPECT_EQ(m_app.GetSceneCount(), 2);
    EXPECT_TRUE(wizard.IsModified());
    EXPECT_FALSE(wizard.IsUntitled());
    // Closing asks to save; Yes writes the new link into the file.
    std::string asked;
    VrSetModalLoopHook([&](HWND box) {
      asked = uitest::BoxText(box);
      EndDialog(box, IDYES);
    });
    EXPECT_TRUE(wizard.ConfirmSave());
    VrSetModalLoopHook(nullptr);
    EXPECT_NE(asked.find("Save changes to the project?"), std::string::npos) << asked;
    EXPECT_FALSE(wizard.IsModified());
  });
  EXPECT_TRUE(m_questions.empty());
  Run(path, [&](CMainWizardDlg& wizard, HWND) {
    EXPECT_EQ(m_app.GetSceneCount(), 2);
    EXPECT_FALSE(wizard.IsModified());
  });
  EXPECT_TRUE(m_boxTexts.empty()) << m_boxTexts[0];
  EXPECT_TRUE(m_questions.empty());
}

TEST_F(WizardSteps, ARefusedOpenNamesTheFileAndWhatIsWrongAndKeepsTheProject) {
  // A project whose first photo moved away and whose last entry is of no
  // kind the program knows: the photo is asked for, then the file is
  // refused.
  const std::string moved = (m_root / "moved.jpg").string();
  fs::copy_file(Photo(0), moved);
  m_app.InsertScene(moved.c_str(), ClTime(3.0), 0, nullptr);
  const std::string movedAndDamaged = SaveProjectFile("moved-and-damaged.vxp", 1);
  ASSERT_TRUE(vrtest::AddEntryOfNoKnownKind(movedAndDamaged));
  fs::remove(moved);
  const struct {
    std::string file;
    const char* reason;
    size_t questions;
  } cases[] = {
      {movedAndDamaged, "The file is damaged", 1},
      {VR_TEST_DATA_DIR "/show/project-scene-count-huge.vxp", "holds none of the pictures it lists", 0},
      {VR_TEST_DATA_DIR "/show/project-scene-count-2147483647.vxp", "holds none of the pictures it lists", 0},
      {Photo(0), "cannot be read, or it is not a project file", 0},
  };
  const std::string saved = SaveProjectFile("kept.vxp", 2);
  Run(saved, [&](CMainWizardDlg& wizard, HWND dialog) {
    ASSERT_EQ(m_app.GetSceneCount(), 2);
    ASSERT_FALSE(wizard.IsModified());
    const ClTime length = m_app.GetDuration();
    const int page = wizard.GetCurrentPage();
    for (const auto& c : cases) {
      SCOPED_TRACE(c.file);
      m_chosen = c.file;
      std::vector<std::string> texts;
      size_t questions = 0;
      VrSetModalLoopHook([&](HWND box) {
        if (GetDlgItem(box, CMissingFilePrompt::kSkipButton)) {
          ++questions;
          uitest::ClickItem(box, CMissingFilePrompt::kSkipButton);
          return;
        }
        texts.push_back(uitest::BoxText(box));
        EndDialog(box, IDOK);
      });
      SendMessageA(dialog, WM_COMMAND, ID_FILE_OPEN, 0);
      VrSetModalLoopHook(nullptr);
      EXPECT_EQ(questions, c.questions);
      ASSERT_EQ(texts.size(), 1u);
      EXPECT_NE(texts[0].find(c.file), std::string::npos) << texts[0];
      EXPECT_NE(texts[0].find(c.reason), std::string::npos) << texts[0];
      // The project is the one open before, unchanged, on its page.
      EXPECT_EQ(m_app.GetSceneCount(), 2);
      EXPECT_EQ(m_app.GetDuration(), length);
      EXPECT_FALSE(wizard.IsModified());
      EXPECT_FALSE(wizard.IsUntitled());
      EXPECT_EQ(wizard.GetCurrentPage(), page);
      char path[MAX_PATH] = "";
      m_app.GetFilePath(path);
      EXPECT_EQ(std::string(path), saved);
    }
  });
  EXPECT_TRUE(m_boxes.empty());
  EXPECT_TRUE(m_questions.empty());
}

TEST_F(WizardSteps, AProjectRefusedAtTheStartIsNamedAndLeavesAnEmptyUnchangedProject) {
  const std::string file = VR_TEST_DATA_DIR "/show/project-scene-count-huge.vxp";
  Run(file, [&](CMainWizardDlg& wizard, HWND) {
    ASSERT_EQ(m_boxTexts.size(), 1u);
    EXPECT_NE(m_boxTexts[0].find(file), std::string::npos) << m_boxTexts[0];
    EXPECT_NE(m_boxTexts[0].find("holds none of the pictures it lists"), std::string::npos) << m_boxTexts[0];
    EXPECT_EQ(m_app.GetSceneCount(), 0);
    EXPECT_FALSE(wizard.IsModified());
    EXPECT_TRUE(wizard.IsUntitled());
  });
  // Nothing to save when the wizard closes.
  EXPECT_TRUE(m_questions.empty());
}

TEST_F(WizardSteps, AfterThePauseScopeThePreviewPlaysWhetherOrNotItPlayedBefore) {
  AddScenes(2);
  Run("", [&](CMainWizardDlg& wizard, HWND) {
    CPreviewPlayer& player = wizard.GetPlayer();
    // Without a preview there is nothing to play in.
    { CPausePlayerScope pause(wizard); }
    EXPECT_FALSE(player.IsPlaying());
    ASSERT_TRUE(wizard.SetActivePage(kImportStep, kLinkAbsolute));
    ASSERT_EQ(wizard.TogglePreview(1), 1);
    ASSERT_TRUE(player.IsPlaying());
    {
      CPausePlayerScope pause(wizard);
      EXPECT_FALSE(player.IsPlaying());
    }
    EXPECT_TRUE(player.IsPlaying());
    // Stopped by the user, the preview plays again after an edit's scope.
    player.TogglePlay();
    ASSERT_FALSE(player.IsPlaying());
    { CPausePlayerScope pause(wizard); }
    EXPECT_TRUE(player.IsPlaying());
    wizard.TogglePreview(0);
  });
}

}  // namespace
