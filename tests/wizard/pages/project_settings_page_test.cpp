/*
 * These tests drive the wizard's Project Settings step in a real main window, over a private
 * installation built on disk for each test. The fixture writes the style files and registry files,
 * then points the program at them through environment variables. RunOnPage opens the window
 * modally and hands the live page to the test's lambda, which highlights styles by sending list
 * box messages and leaves the step with SetActivePage. Results are read back from the application
 * object, the profile string of the last style, and the preview player. Hooks for modal loops and
 * file dialogs stand in for the user, so each one must be cleared before what it captured goes
 * away.
 */
#include "wizard/pages/project_settings_page.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "core/path_aliases.h"
#include "core/store/store_file.h"
#include "core/store/store_node.h"
#include "core/ui_test_util.h"
#include "imaging/support/image_files.h"
#include "platform/profile_strings.h"
#include "resources/VistrelleRizurez/resource_ids.h"
#include "show/scene.h"
#include "show/style.h"
#include "show/style_file.h"
#include "support/gui_harness.h"
#include "support/pump_until.h"
#include "titles/register_titles.h"
#include "wizard/main_wizard_dlg.h"

namespace fs = std::filesystem;

namespace {

// Writes a style document with its guard and "Info"; `build` adds the rest.
void WriteStyle(const fs::path& path, const char* name, const char* description,
                const std::function<void(CTAFStoreNode*)>& build = nullptr) {
  // The ASSERT macros return from this helper only, so a style that cannot be written marks the
  // test as failed but the caller still goes on.
  CTAFStoreFile file;
  ASSERT_TRUE(file.Create(path.c_str(), kStoreTagXML, 1, ClStyleFile::kRootName));
  CTAFStoreNode* root = file.GetRoot();
  root->SetDword(ClStyleFile::kGuardName, 1);
  CTAFNodeRef info(root->OpenOrCreateChild("Info"));
  info->SetString("Name", name);
  info->SetString("Description", description);
  CTAFNodeRef(root->CreateKey("General"))->SetDouble("SceneLength", 3.0);
  // Runs before Close, so that what the callback adds goes into the same document as the guard and
  // "Info".
  if (build) build(root);
  ASSERT_TRUE(file.Close());
}

// Gives "" when the key is absent, because that is the default passed in. The tests rely on this
// to tell that no style was recorded.
std::string LastStyle() {
  char value[1024] = "";
  GetProfileStringA(CProjectSettingsPage::kSettingsSection, CProjectSettingsPage::kLastStyleKey, "", value,
                    sizeof value);
  return value;
}

// The main window over a private installation whose style folder holds two
// styles and a broken file.
class ProjectSettings : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run side by side out of each other's folders. A
    // folder left by an earlier process with the same id is removed first.
    m_root = fs::path(VR_BIN_DIR).parent_path() / "test-tmp" / ("settings-" + std::to_string(getpid()));
    fs::remove_all(m_root);
    const fs::path styles = m_root / "install" / "Presets" / "Styles";
    // Creates the parents as well, so "Presets" exists before the links are placed in it.
    fs::create_directories(styles / "More");
    // The installation's other presets (title kinds, the font table) are
    // the build's.
    for (const auto& entry : fs::directory_iterator(fs::path(VR_BIN_DIR) / "Presets"))
      if (entry.path().filename() != "Styles")
        fs::create_symlink(entry.path(), m_root / "install" / "Presets" / entry.path().filename());
    // Only the name is set here; SetUp does not create user.reg, so no last style is on record
    // when a test begins.
    setenv("VR_REGISTRY_USER", (m_root / "user.reg").c_str(), 1);
    // The stream is a temporary, destroyed at the end of this statement, so the file is flushed
    // and closed before anything reads it.
    std::ofstream(m_root / "machine.reg")
        << "[SOFTWARE\\Talvane\\Vistrelle Rizurez]\n\"DestDir\"=sz:\"" << (m_root / "install").string() << "\"\n";
    setenv("VR_REGISTRY_MACHINE", (m_root / "machine.reg").c_str(), 1);
    // Must follow both setenv calls for the aliases to be defined from the private installation.
    // TearDown calls it again once the variables are unset, so that later tests do not keep paths
    // into the deleted folder.
    DefinePathAliases();
    m_autumn = (styles / "More" / "autumn.STY").string();  // sub-folders are walked first
    m_beach = (styles / "beach.STY").string();
    // The file holds a backslash and the letter n, not a line break. The page is expected to turn
    // the pair into CR LF when it shows the description.
    WriteStyle(m_autumn, "Autumn", "Warm colours\\nSlow fades");
    const std::string page = (m_root / "page.jpg").string();
    testimg::WriteFile(page, testimg::MakeJpeg(64, 48));
    WriteStyle(m_beach, "Beach", "Sun and sand", [&](CTAFStoreNode* root) {
      CTAFNodeRef title(root->CreateKey("TitlePage"));
      title->SetString("Image", page.c_str());
      title->SetDouble("Length", 4.0);
      title->SetString("Title", "{PRG}\\Presets\\Titles\\LowerThird.xml");
    });
    // Sixty-four equal bytes are no style document. The file has the right extension, so only its
    // content can keep it out of the list.
    testimg::WriteFile((styles / "broken.STY").string(), testimg::Bytes(64, 0x5A));
    // As the application's start does.
    RegisterTitleClasses();
    m_app.SetStyle(&m_app.GetStyleHolder());
  }
  // Also runs after a failed assertion has ended a test early. The hooks are cleared here because
  // they may capture locals of that test, which no longer exist.
  void TearDown() override {
    VrSetModalLoopHook(nullptr);
    VrSetFileDialogHook(nullptr);
    for (const char* name : {"VR_REGISTRY_USER", "VR_REGISTRY_MACHINE"}) unsetenv(name);
    fs::remove_all(m_root);
    DefinePathAliases();
  }

  // Runs the main window on the Project Settings step; `check` gets the
  // wizard and the page, then the window closes.
  void RunOnPage(const std::function<void(CMainWizardDlg&, CProjectSettingsPage&)>& check) {
    // The callback is queued before Run, which blocks until the window closes. An ASSERT that
    // fails inside `check` leaves only that lambda, so the statements after RunOnPage in the test
    // still run.
    CMainWizardDlg dialog;
    gui::OnNextModalThen(
        [&](HWND) {
          ASSERT_TRUE(dialog.SetActivePage(kProjectSettingsStep, kLinkAbsolute));
          auto* page = dynamic_cast<CProjectSettingsPage*>(dialog.GetPage(kProjectSettingsStep));
          ASSERT_NE(page, nullptr);
          check(dialog, *page);
          // A project the check changed is not saved on closing.
          gui::OnNextModal([](HWND box) { gui::ClickControl(box, IDNO); });
        },
        IDCANCEL);
    dialog.Run("");
  }

  static void Highlight(CProjectSettingsPage& page, const char* name) {
    HWND list = GetDlgItem(page.m_hWnd, IDC_STYLE_LIST);
    // The start index -1 searches the whole list. With Autumn and Beach listed, "Beach" gives 1; a
    // name that is not there gives LB_ERR, which is -1 and fails the assertion below.
    const LRESULT item =
        SendMessageA(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(name));
    ASSERT_GE(item, 0) << name;
    SendMessageA(list, LB_SETCURSEL, static_cast<WPARAM>(item), 0);
    // LB_SETCURSEL sends no notification to the parent, so the page would not learn of the new
    // selection without this message. SendMessage returns after the page has handled it.
    SendMessageA(page.m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_STYLE_LIST, LBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
  }

  // Constructed before SetUp sets the registry variables and destroyed after TearDown has removed
  // the folder.
  CSlideshowApp m_app;
  fs::path m_root;
  std::string m_autumn, m_beach;
};

TEST_F(ProjectSettings, ListsTheNamedStylesSortedWithTheirDescriptionAndSamplesTheLastHighlight) {
  RunOnPage([&](CMainWizardDlg& wizard, CProjectSettingsPage& page) {
    EXPECT_EQ(wizard.GetPreviewMode(), CMainWizardDlg::kStylePreview);
    HWND list = GetDlgItem(page.m_hWnd, IDC_STYLE_LIST);
    // Three .STY files lie in the folders and two are listed: the broken one is left out. The
    // assertion also guards the loop below, which reads exactly two entries.
    ASSERT_EQ(SendMessageA(list, LB_GETCOUNT, 0, 0), 2);
    std::vector<std::string> names;
    for (int i = 0; i < 2; ++i) {
      char name[64] = "";
      SendMessageA(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(name));
      names.emplace_back(name);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Autumn", "Beach"}));
    // The first file found is highlighted, its description broken in lines.
    ASSERT_NE(page.GetStyleList().GetSelectedPath(), nullptr);
    EXPECT_EQ(*page.GetStyleList().GetSelectedPath(), m_autumn);
    EXPECT_EQ(uitest::WindowText(GetDlgItem(page.m_hWnd, IDC_STYLE_DESCRIPTION)), "Warm colours\r\nSlow fades");

    // Highlights in quick turns start one sample, of the last.
    const int before = page.GetSamplesShown();
    // Nothing pumps messages between these three calls, so the sample timer gets no chance to fire
    // before the last highlight. Three highlights must therefore raise the count by 1, not by 3.
    Highlight(page, "Beach");
    Highlight(page, "Autumn");
    Highlight(page, "Beach");
    EXPECT_EQ(uitest::WindowText(GetDlgItem(page.m_hWnd, IDC_STYLE_DESCRIPTION)), "Sun and sand");
    // Browsing the list does not count as a change, even though the description already follows
    // the highlight.
    EXPECT_FALSE(page.IsModified());
    // Only a sample of the newest request is shown: once one is, no other can follow.
    ASSERT_TRUE(vrtest::PumpUntil([&] { return page.GetSamplesShown() > before; }));
    EXPECT_EQ(page.GetSamplesShown(), before + 1);
    EXPECT_EQ(page.GetLastSamplePath(), m_beach);
    EXPECT_EQ(wizard.GetPlayer().GetCurrentSourceIndex(), PREVIEW_SOURCE_STYLE_SAMPLE);

    // Leaving while a sample loads waits for it, shows no sample and
    // returns the preview to the project.
    // (Leaving as Open does, so that the project stays as it is.)
    Highlight(page, "Autumn");
    // Delivers the timer message by hand, so that loading starts now instead of after the delay
    // and the page is left in the middle of it.
    SendMessageA(page.m_hWnd, WM_TIMER, CProjectSettingsPage::kSampleTimer, 0);
    // Must come before the page change. Without it, leaving would apply the highlighted Autumn to
    // the project.
    page.OnProjectOpening();
    ASSERT_TRUE(wizard.SetActivePage(kImportStep, kLinkAbsolute));
    // Outlasts the sample timer: nothing may be shown meanwhile.
    vrtest::PumpQuietSpell(std::chrono::milliseconds(2 * CProjectSettingsPage::kSampleDelayMs));
    EXPECT_EQ(page.GetSamplesShown(), before + 1);
    EXPECT_EQ(wizard.GetPlayer().GetCurrentSourceIndex(), PREVIEW_SOURCE_PROJECT);
  });
}

TEST_F(ProjectSettings, LeavingAppliesANewStyleWithTheTitleOnlyOnce) {
  RunOnPage([&](CMainWizardDlg& wizard, CProjectSettingsPage& page) {
    Highlight(page, "Beach");
    SetDlgItemTextA(page.m_hWnd, IDC_PROJECT_TITLE, "Our Trip\r\nSummer");
    ASSERT_TRUE(wizard.SetActivePage(kImportStep, kLinkAbsolute));
    EXPECT_EQ(wizard.GetPreviewMode(), CMainWizardDlg::kNoPreview);
    EXPECT_STREQ(m_app.GetStyleHolder().GetPath(), m_beach.c_str());
    EXPECT_EQ(LastStyle(), m_beach);
    // The project had no scene, so this one is the title page that Beach describes.
    ASSERT_EQ(m_app.GetSceneCount(), 1);
    ClScene* title = m_app.GetScene(0);
    EXPECT_NE(title->GetFlags() & SCENE_TITLE_PAGE, 0u);
    ASSERT_NE(title->GetTitleText(), nullptr);
    EXPECT_STREQ(title->GetTitleText(), "Our Trip\r\nSummer");
    // A scene obtained from GetScene is released by the caller once it is done with it.
    title->Release();

    // Back on the page: the title is read from the title page; leaving with
    // the same style applies and writes nothing.
    WriteProfileStringA(CProjectSettingsPage::kSettingsSection, CProjectSettingsPage::kLastStyleKey, nullptr);
    ASSERT_TRUE(wizard.SetActivePage(kProjectSettingsStep, kLinkAbsolute));
    EXPECT_EQ(uitest::WindowText(GetDlgItem(page.m_hWnd, IDC_PROJECT_TITLE)), "Our Trip\r\nSummer");
    EXPECT_EQ(*page.GetStyleList().GetSelectedPath(), m_beach);
    ASSERT_TRUE(wizard.SetActivePage(kImportStep, kLinkAbsolute));
    // The null value written above deleted the key, so an empty result shows that the second leave
    // wrote nothing, not merely the same path again.
    EXPECT_EQ(LastStyle(), "");
    EXPECT_EQ(m_app.GetSceneCount(), 1);
  });
}

TEST_F(ProjectSettings, AStyleWithoutATitlePageLeavesANewProjectEmptyWithoutAnError) {
  std::vector<std::string> boxes;
  RunOnPage([&](CMainWizardDlg& wizard, CProjectSettingsPage& page) {
    // Records each box and closes it at once. An unexpected error then shows up in the list
    // instead of leaving the test waiting for an answer.
    VrSetModalLoopHook([&](HWND box) {
      boxes.push_back(uitest::BoxText(box));
      EndDialog(box, IDOK);
    });
    Highlight(page, "Autumn");
    ASSERT_TRUE(wizard.SetActivePage(kImportStep, kLinkAbsolute));
    // Cleared before the window closes, so that a question about saving is not recorded as an
    // error.
    VrSetModalLoopHook(nullptr);
    EXPECT_STREQ(m_app.GetStyleHolder().GetPath(), m_autumn.c_str());
    EXPECT_EQ(LastStyle(), m_autumn);
    EXPECT_EQ(m_app.GetSceneCount(), 0);
  });
  EXPECT_EQ(boxes, std::vector<std::string>{});
}

TEST_F(ProjectSettings, OpenWhileShownAppliesNothingToTheOpenedProject) {
  const std::string project = (m_root / "plain.VXP").string();
  // Saved while the application still has no scene, so any scene found after opening it would come
  // from the page's pending title.
  m_app.SaveFile(project.c_str(), nullptr);
  RunOnPage([&](CMainWizardDlg& wizard, CProjectSettingsPage& page) {
    Highlight(page, "Beach");
    SetDlgItemTextA(page.m_hWnd, IDC_PROJECT_TITLE, "Ignored");
    VrSetFileDialogHook([&](const VrFileDialogRequest&, int*) { return std::vector<std::string>{project}; });
    wizard.Open();
    EXPECT_EQ(wizard.GetCurrentPage(), static_cast<int>(kImportStep));
    // Holds for a null path too, since EXPECT_STRNE treats null as different from any string.
    EXPECT_STRNE(m_app.GetStyleHolder().GetPath(), m_beach.c_str());
    EXPECT_EQ(LastStyle(), "");
    EXPECT_EQ(m_app.GetSceneCount(), 0);
    // The next leave applies again.
    ASSERT_TRUE(wizard.SetActivePage(kProjectSettingsStep, kLinkAbsolute));
    Highlight(page, "Beach");
    ASSERT_TRUE(wizard.SetActivePage(kImportStep, kLinkAbsolute));
    EXPECT_EQ(LastStyle(), m_beach);
  });
}

// A style whose transition names an effect this program does not have: the
// sample cannot be made; highlighting it says so, and the wizard and the
// project stay as they were.
TEST_F(ProjectSettings, AStyleWithAnUnknownTransitionIsReportedAndTheWizardStays) {
  constexpr DWORD kUnknownTransition = 9999;
  const fs::path presets = m_root / "elsewhere";
  fs::create_directories(presets);
  {
    CTAFStoreFile preset;
    ASSERT_TRUE(preset.Create((presets / "Odd.xml").c_str(), kStoreTagXML, 1, "Transition"));
    preset.GetRoot()->SetDword("hkID", kUnknownTransition);
    ASSERT_TRUE(preset.Close());
  }
  WriteStyle(m_root / "install" / "Presets" / "Styles" / "odd.STY", "Odd", "Made elsewhere", [&](CTAFStoreNode* root) {
    CTAFNodeRef transitions(root->CreateKey("Transitions"));
    transitions->SetString("RootDir", presets.c_str());
    CTAFNodeRef(transitions->CreateKey("Odd"))->SetString("File", "Odd.xml");
  });
  const std::string photo = (m_root / "photo.jpg").string();
  testimg::WriteFile(photo, testimg::MakeJpeg(64, 48));
  m_app.InsertScene(photo.c_str(), ClTime(3.0), 0, nullptr);
  // Copies the path, so that the value taken before the run stays valid for the comparison at the
  // end. A null path becomes "", because a std::string must not be built from null.
  auto stylePath = [&] {
    const char* path = m_app.GetStyleHolder().GetPath();
    return std::string(path ? path : "");
  };
  const std::string style = stylePath();
  std::vector<std::string> boxes;
  RunOnPage([&](CMainWizardDlg& wizard, CProjectSettingsPage& page) {
    VrSetModalLoopHook([&](HWND box) {
      boxes.push_back(uitest::BoxText(box));
      EndDialog(box, IDOK);
    });
    const int before = page.GetSamplesShown();
    Highlight(page, "Odd");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // The sample timer and the error box both need messages to be pumped. If no box comes within
    // 30 seconds the loop ends, and the comparison of `boxes` after the run fails instead of the
    // test hanging.
    while (boxes.empty() && std::chrono::steady_clock::now() < deadline) {
      VrPumpMessages();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    VrSetModalLoopHook(nullptr);
    EXPECT_TRUE(IsWindowVisible(wizard.m_hWnd));
    EXPECT_EQ(wizard.GetPlayer().GetCurrentSourceIndex(), PREVIEW_SOURCE_PROJECT);
    EXPECT_EQ(page.GetSamplesShown(), before);
  });
  // Exactly one box with the configuration error's text: the failure is neither silent nor
  // reported twice.
  EXPECT_EQ(boxes, (std::vector<std::string>{ClErrConfiguration().GetText()}));
  EXPECT_EQ(m_app.GetSceneCount(), 1);
  EXPECT_EQ(stylePath(), style);
}

}  // namespace
