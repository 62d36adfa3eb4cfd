// The My Project page in the main wizard: entering it puts the preview with
// its bar into the page at the show's start; leaving gives it back.
#include "wizard/pages/my_project_page.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/path_aliases.h"
#include "platform/win/win.h"
#include "resources/VistrelleRizurez/resource_ids.h"
#include "support/gui_harness.h"
#include "wizard/main_wizard_dlg.h"
#include "wizard/support/private_hives.h"

namespace fs = std::filesystem;

namespace {

// GoogleTest builds a new fixture for each test, so the scenes one test inserts into m_app are not
// there in the next.
class MyProjectPage : public PrivateHivesTest {
 protected:
  MyProjectPage() : PrivateHivesTest("my-project") {}

  CSlideshowApp m_app;
};

TEST_F(MyProjectPage, ShowsThePreviewInThePageFromTheStartAndGivesItBack) {
  const std::string photo = std::string(VR_TEST_DATA_DIR) + "/photo_board_160x106.jpg";
  for (int i = 0; i < 2; ++i) m_app.InsertScene(photo.c_str(), ClTime(4.0), i, nullptr);
  // Moved off zero on purpose: the check for 0 ticks below then proves that entering the page
  // rewinds the show, where an untouched position would prove nothing.
  m_app.SetPosition(ClTime(5.0), 0);
  CMainWizardDlg dialog;
  // Registered before Run, which blocks in its modal loop; the checks need the live windows that
  // exist only during that loop. A failed ASSERT leaves just this lambda, not the test body.
  gui::OnNextModalThen(
      [&](HWND) {
        ASSERT_TRUE(dialog.SetActivePage(kMyProjectStep, kLinkAbsolute));
        CTUITabPage* page = dialog.GetPage(kMyProjectStep);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(dialog.GetPreviewMode(), CMainWizardDlg::kPagePreview);
        EXPECT_EQ(m_app.GetPosition().GetTicks(), 0);
        // The bar lies in the page, without Close.
        HWND bar = dialog.GetBar().m_hWnd;
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(GetParent(bar), page->m_hWnd);
        EXPECT_FALSE(IsWindowVisible(GetDlgItem(bar, ID_CLOSE_PREVIEW)));
        // IsWindowVisible also requires visible ancestors, so the Close check alone would pass
        // with the whole bar hidden; a visible Play button rules that out.
        EXPECT_TRUE(IsWindowVisible(GetDlgItem(bar, IDC_BAR_PLAY)));
        HWND display = dialog.GetPlayer().GetDisplayWindow();
        ASSERT_NE(display, nullptr);
        EXPECT_EQ(GetParent(display), page->m_hWnd);
        RECT client{};
        GetClientRect(page->m_hWnd, &client);
        const RECT shown = gui::ChildRect(display), under = gui::ChildRect(bar);
        EXPECT_EQ(shown.top, client.top);
        EXPECT_EQ(under.bottom, client.bottom);
        // A RECT's bottom is exclusive, so equal values mean the display and the bar touch without
        // overlapping.
        EXPECT_LE(shown.bottom, under.top);
        VrSaveWindowPng(page->m_hWnd, gui::ShotPath("my_project_page").c_str());
        // Leaving gives the preview back.
        ASSERT_TRUE(dialog.SetActivePage(kSoundStep, kLinkAbsolute));
        EXPECT_EQ(dialog.GetPreviewMode(), CMainWizardDlg::kNoPreview);
        EXPECT_EQ(dialog.GetBar().m_hWnd, nullptr);
      },
      IDCANCEL);
  dialog.Run("");
}

// Through the last steps in the main wizard: the Output step ends it.
TEST_F(MyProjectPage, TheOutputStepEndsTheWizard) {
  const std::string photo = std::string(VR_TEST_DATA_DIR) + "/photo_board_160x106.jpg";
  m_app.InsertScene(photo.c_str(), ClTime(4.0), 0, nullptr);
  CMainWizardDlg dialog;
  gui::OnNextModalThen(
      [&](HWND window) {
        // My Project is passed on the way, so the kNoPreview check below also covers leaving it
        // for Output, the last step visited.
        for (int step : {kSoundStep, kMyProjectStep, kOutputStep})
          ASSERT_TRUE(dialog.SetActivePage(step, kLinkAbsolute)) << step;
        EXPECT_EQ(dialog.GetPreviewMode(), CMainWizardDlg::kNoPreview);
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(window, kTabNext)));
        // Previous still being enabled shows that Next is disabled by itself, not along with the
        // other buttons.
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(window, kTabPrevious)));
      },
      IDCANCEL);
  dialog.Run("");
}

}  // namespace
