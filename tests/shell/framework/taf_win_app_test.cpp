/*
 * Exercises the application object's message boxes, pop-up menus and help window with no user
 * present. For boxes and menus a hook takes the user's place: it runs inside ShowMessage or
 * TrackPopupMenu, inspects what is open and gives the answer, and the test checks the outcome
 * after the call returns. The fixture clears both hooks after each test, because the lambdas refer
 * to the test's locals. The help test works on pages in a folder of its own.
 */
#include "shell/framework/taf_win_app.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "core/ui_test_util.h"
#include "platform/win/win.h"
#include "resources/VistrelleRizurez/resource_ids.h"
#include "ui/classlib/cmd_ui.h"

namespace fs = std::filesystem;

namespace {

class FrameworkApp : public ::testing::Test {
 protected:
  void TearDown() override {
    VrSetModalLoopHook(nullptr);
    VrSetPopupMenuHook(nullptr);
  }
  // Declared before m_app, so it is there when the application object is made and until after that
  // is destroyed.
  uitest::AppModule m_module;
  CTAFWinApp m_app;
};

TEST_F(FrameworkApp, AWarningWithOkAndCancelIsTrueOnlyForOk) {
  for (int button : {IDOK, IDCANCEL}) {
    // Filled by the hook while the box is open, since its controls cannot be asked once
    // ShowMessage has returned.
    std::string caption;
    bool hasOk = false, hasCancel = false;
    VrSetModalLoopHook([&](HWND box) {
      caption = uitest::WindowText(box);
      hasOk = GetDlgItem(box, IDOK) != nullptr;
      hasCancel = GetDlgItem(box, IDCANCEL) != nullptr;
      EXPECT_EQ(uitest::BoxText(box), "Careful now");
      uitest::ClickItem(box, button);
    });
    EXPECT_EQ(m_app.ShowMessage("Careful now", CTAFWinApp::kWarning, TRUE), button == IDOK) << button;
    EXPECT_EQ(caption, "Vistrelle Rizurez - Warning");
    EXPECT_TRUE(hasOk);
    EXPECT_TRUE(hasCancel);
  }
  // An unknown kind: no caption, OK alone.
  std::string caption = "?";
  // Starts, like the caption, with a value the checks below reject, so a hook that never ran would
  // be noticed.
  bool hasCancel = true;
  VrSetModalLoopHook([&](HWND box) {
    caption = uitest::WindowText(box);
    hasCancel = GetDlgItem(box, IDCANCEL) != nullptr;
    uitest::ClickItem(box, IDOK);
  });
  EXPECT_TRUE(m_app.ShowMessage("Plain", 7, FALSE));
  EXPECT_EQ(caption, "");
  EXPECT_FALSE(hasCancel);
}

// A target whose update of New removes that item, and which records every
// command it was asked about.
class RemovingTarget : public CCmdTarget {
 public:
  std::vector<UINT> asked;

 protected:
  void OnUpdateNew(CCmdUI* state) {
    asked.push_back(state->m_nID);
    // Deleting during the update moves the later items up one place. A walk that simply went on to
    // the next index would skip Open.
    DeleteMenu(state->m_pMenu, state->m_nID, MF_BYCOMMAND);
  }
  void OnUpdateOther(CCmdUI* state) { asked.push_back(state->m_nID); }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(RemovingTarget, CCmdTarget)
ON_UPDATE_COMMAND_UI(ID_FILE_NEW, RemovingTarget::OnUpdateNew)
ON_UPDATE_COMMAND_UI(ID_FILE_OPEN, RemovingTarget::OnUpdateOther)
ON_UPDATE_COMMAND_UI(ID_FILE_SAVE, RemovingTarget::OnUpdateOther)
END_MESSAGE_MAP()

TEST_F(FrameworkApp, ThePopUpIsUpdatedAndEditedBeforeItShows) {
  std::vector<std::pair<UINT, UINT>> states;
  bool registerPresent = true;
  VrSetPopupMenuHook([&](HMENU menu) {
    for (UINT id : {ID_ABOUT, ID_UPGRADE}) states.emplace_back(id, GetMenuState(menu, id, MF_BYCOMMAND));
    // GetMenuState gives -1 for an id the menu does not have, which is how the removal of Register
    // shows.
    registerPresent = GetMenuState(menu, ID_REGISTER, MF_BYCOMMAND) != static_cast<UINT>(-1);
    // Stands for the item the user picked; TrackPopupMenu must hand it back.
    return static_cast<UINT>(ID_ABOUT);
  });
  RemovingTarget target;
  // 0x1000 takes Register out of the menu. The 9 is MF_GRAYED (1) plus MF_CHECKED (8), so About
  // shows both, while Upgrade is not listed and keeps neither. The zero pair closes the list.
  const TAFMenuItemState items[] = {{ID_REGISTER, 0x1000}, {ID_ABOUT, 9}, {0, 0}};
  EXPECT_EQ(m_app.TrackPopupMenu(&target, IDR_ADVANCED_MENU, 0, 10, 10, items, 0), static_cast<UINT>(ID_ABOUT));
  EXPECT_FALSE(registerPresent);
  ASSERT_EQ(states.size(), 2u);
  EXPECT_EQ(states[0].second & (MF_GRAYED | MF_CHECKED), static_cast<UINT>(MF_GRAYED | MF_CHECKED));
  EXPECT_EQ(states[1].second & (MF_GRAYED | MF_CHECKED), 0u);
  // The item after the removed one was still offered.
  EXPECT_EQ(target.asked, (std::vector<UINT>{ID_FILE_NEW, ID_FILE_OPEN, ID_FILE_SAVE}));
  // Nothing for a menu or a sub-menu that is not there.
  EXPECT_EQ(m_app.TrackPopupMenu(nullptr, 9999, 0, 0, 0, nullptr, 0), 0u);
  EXPECT_EQ(m_app.TrackPopupMenu(nullptr, IDR_ADVANCED_MENU, 8, 0, 0, nullptr, 0), 0u);
}

TEST_F(FrameworkApp, ContextHelpShowsTheIndexPage) {
  const fs::path folder = fs::path(VR_BIN_DIR).parent_path() / "test-tmp" / ("help-" + std::to_string(getpid()));
  // The folder carries the help file's base name: shell_tests.chm is the path reported, and the
  // pages are found in shell_tests beside it.
  fs::create_directories(folder / "shell_tests");
  // The stream is a temporary, so the page is written and closed by the end of this statement,
  // before the help looks for it.
  std::ofstream(folder / "shell_tests" / "index.html") << "<html><body><h1>Index</h1></body></html>";
  // Ends in a slash because the file name is joined straight onto it, as the path checked next
  // shows.
  m_app.SetHelpFile((folder.string() + "/").c_str());
  EXPECT_EQ(m_app.GetHelpPath(), folder.string() + "/shell_tests.chm");
  EXPECT_TRUE(m_app.ShowContextHelp(5));
  HWND help = FindWindowA("VrHelpWindow", nullptr);
  ASSERT_NE(help, nullptr);
  EXPECT_EQ(uitest::WindowText(help), "index.html");
  m_app.CloseHelp();
  EXPECT_FALSE(IsWindow(help));
  // Without pages there is no window.
  fs::remove_all(folder);
  EXPECT_FALSE(m_app.ShowContextHelp(5));
}

}  // namespace
