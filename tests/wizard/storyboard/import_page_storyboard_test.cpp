// The Import Images page with its storyboard: the storyboard takes the
// placeholder's place and the page's Files and Delete reach it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/path_aliases.h"
#include "imaging/support/image_files.h"
#include "resources/VistrelleRizurez/resource_ids.h"
#include "shell/app/slideshow_app.h"
#include "support/gui_harness.h"
#include "ui/tui/tui_tab_dialog.h"
#include "wizard/pages/import_page.h"

namespace fs = std::filesystem;

namespace {

// Runs the page inside a modal wizard and checks it from a callback while the dialog is up: first
// the storyboard window, then an insert command sent to the page, whose result must show in both
// project and storyboard.
TEST(ImportPageStoryboard, TakesThePlaceholdersPlaceAndHandlesFiles) {
  // The process id keeps test processes running at the same time out of each other's folder.
  const std::string folder = testimg::TempPath("import_page_" + std::to_string(getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder);
  ClPathAliases::Get().Define("TMP", folder.c_str());
  CSlideshowApp app;
  app.SetStyle(&app.GetStyleHolder());
  std::vector<std::string> files;
  for (int i = 0; i < 2; ++i) {
    files.push_back(folder + "/f" + std::to_string(i) + ".jpg");
    testimg::WriteFile(files.back(), testimg::MakeJpeg(64, 48));
  }
  // The hook answers with both paths and holds `files` by reference, so it is cleared before that
  // vector goes.
  VrSetFileDialogHook([&](const VrFileDialogRequest&, int*) { return files; });

  auto* page = new CImportPage;
  CTUITabDialog wizard;
  wizard.AddPage(page, TRUE);
  wizard.AddButton(kTabCancel, 0, 0);
  // Registered before RunModal, which returns only once the dialog has ended.
  gui::OnNextModalThen(
      [&](HWND) {
        HWND pageWindow = page->m_hWnd;
        EXPECT_EQ(GetDlgItem(pageWindow, IDC_STORYBOARD_PLACE), nullptr);
        HWND board = page->GetStoryboard().m_hWnd;
        // A failure here leaves only the callback, so the cleanup after RunModal still runs.
        ASSERT_NE(board, nullptr);
        EXPECT_EQ(GetParent(board), pageWindow);
        EXPECT_TRUE(IsWindowVisible(board));
        const RECT r = gui::ChildRect(board);
        EXPECT_GT(r.right - r.left, 300);
        EXPECT_GT(r.bottom - r.top, 150);
        EXPECT_EQ(page->GetCommandTarget(), &page->GetStoryboard());
        // Files, through the page.
        SendMessageA(pageWindow, WM_COMMAND, ID_INSERT_SCENES, 0);
        // SendMessageA returns after the command is handled, so the counts can be read without
        // pumping messages.
        EXPECT_EQ(app.GetSceneCount(), 2);
        EXPECT_EQ(page->GetStoryboard().GetCount(), 2);
      },
      IDCANCEL);
  wizard.RunModal(kTabWizard);
  VrSetFileDialogHook(nullptr);
  app.ReleaseStyle();
  fs::remove_all(folder);
}

}  // namespace
