// The Output page over the deliverable exporter and the test exporter: one
// button per exporter with its name and description, the pictures, the
// update rule, an export run by a click, and Next leading nowhere.
#include "wizard/pages/output_page.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "playback/plugin_list.h"
#include "playback/project_export.h"
#include "shell/app/app_export_progress.h"
#include "shell/app/slideshow_app.h"
#include "support/gui_harness.h"
#include "support/loaded_modules.h"
#include "ui/tui/tui_tab_dialog.h"

namespace fs = std::filesystem;

namespace {

// The plug-ins' boxes are noted, not shown.
class QuietPluginList : public ClPluginList {
 public:
  int MessageBox(unsigned, const char*) override { return IDOK; }
  HWND GetWindow() override { return nullptr; }
};

class OutputWizard : public CTUITabDialog {
 public:
  explicit OutputWizard(ClPluginList& plugins) : m_page(new COutputPage(plugins)) {
    AddPage(m_page, TRUE);
    AddButton(kTabNext, 0, 0);
    AddButton(kTabCancel, 0, 0);
  }
  COutputPage* Page() const { return m_page; }

 private:
  COutputPage* m_page;
};

class OutputPage : public ::testing::Test {
 protected:
  void SetUp() override {
    m_log = fs::path(VR_BIN_DIR).parent_path() / "test-tmp" / ("export-" + std::to_string(getpid()) + ".log");
    fs::create_directories(m_log.parent_path());
    fs::remove(m_log);
    setenv("VR_TEST_EXPORT_LOG", m_log.c_str(), 1);
    ASSERT_EQ(m_plugins.AddFile((std::string(VR_BIN_DIR) + "/Plugins/Vidmarrow.PLG").c_str(), 0), 1);
    ASSERT_EQ(m_plugins.AddFile((std::string(VR_TEST_FIXTURE_DIR) + "/TestPlugin.PLG").c_str(), 0), 1);
    m_plugins.SetExportHost(&m_export, &m_progress);
  }
  void TearDown() override {
    unsetenv("VR_TEST_EXPORT_LOG");
    fs::remove(m_log);
  }

  std::vector<std::string> ExportLog() const {
    std::vector<std::string> lines;
    std::ifstream in(m_log);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  CSlideshowApp m_app;
  ClProjectExport m_export{m_app};
  CAppExportProgress m_progress{m_app};
  QuietPluginList m_plugins;
  fs::path m_log;
};

std::string Text(HWND window) {
  char text[256] = "";
  GetWindowTextA(window, text, sizeof text);
  return text;
}

void UpdateCommands(HWND page) { SendMessageA(page, WM_IDLEUPDATECMDUI, 0, 0); }

TEST_F(OutputPage, OneButtonPerExporterRunningItsExportOverTheShow) {
  OutputWizard wizard(m_plugins);
  COutputPage* page = wizard.Page();
  ASSERT_EQ(page->GetItemCount(), 2);
  // The scan unloaded the plug-ins; Vidmarrow's picture was copied after the
  // built-in ones, the test exporter has none and shows the generic one.
  EXPECT_FALSE(vrtest::IsMapped("Vidmarrow.PLG"));
  EXPECT_GE(page->GetItemIcon(0), 9);
  EXPECT_GT(ImageList_GetImageCount(page->GetIcons()), page->GetItemIcon(0));
  EXPECT_EQ(page->GetItemIcon(1), COutputPage::kGenericExporterImage);

  gui::OnNextModalThen(
      [&](HWND dialog) {
        HWND view = page->m_hWnd;
        ClPluginEntry* test = m_plugins.GetEntry(1);
        EXPECT_EQ(Text(page->GetItemCaption(1)), std::string(test->GetName()) + "\r\n" + test->GetDescription());
        EXPECT_EQ(GetDlgCtrlID(page->GetItemButton(0)), 1350);
        EXPECT_EQ(GetDlgCtrlID(page->GetItemButton(1)), 1351);
        EXPECT_EQ(Text(view), "Export") << "the page's caption";
        // No scenes: both greyed.
        UpdateCommands(view);
        EXPECT_FALSE(IsWindowEnabled(page->GetItemButton(0)));
        EXPECT_FALSE(IsWindowEnabled(page->GetItemButton(1)));
        const std::string photo = std::string(VR_TEST_DATA_DIR) + "/photo_board_160x106.jpg";
        for (int i = 0; i < 3; ++i) m_app.InsertScene(photo.c_str(), ClTime(4.0), i, nullptr);
        UpdateCommands(view);
        EXPECT_TRUE(IsWindowEnabled(page->GetItemButton(0)));
        EXPECT_TRUE(IsWindowEnabled(page->GetItemButton(1)));
        VrSaveWindowPng(view, gui::ShotPath("output_page").c_str());
        // The click runs the test exporter over the show.
        SendMessageA(view, WM_COMMAND, MAKEWPARAM(1351, BN_CLICKED), reinterpret_cast<LPARAM>(page->GetItemButton(1)));
        const std::vector<std::string> log = ExportLog();
        ASSERT_EQ(log.size(), 1u);
        EXPECT_EQ(log[0], std::to_string(m_app.GetDuration().GetTicks()));
        EXPECT_GT(m_app.GetDuration().GetTicks(), 0);
        EXPECT_EQ(CAppBusyState::Get().GetBusy(), CAppBusyState::kIdle) << "the progress dialog closed";
        // The step list ends here.
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, kTabNext)));
      },
      IDCANCEL);
  wizard.RunModal(kTabWizard);
}

}  // namespace
