/*
 * Runs the options sheet modally with different pages and checks what passes between sheet, page
 * and options. A hook runs while the sheet is open, clicks controls as a user would and copies
 * state into locals, since the page's controls are to be read while the sheet is up. It must end
 * by clicking OK or Cancel, or RunModal would not return. The expectations follow once the sheet
 * has closed.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/win/test_support.h"
#include "resources/VistrelleRizurez/resource_ids.h"
#include "shell/framework/context_help.h"
#include "shell/framework/taf_docking_page.h"
#include "shell/framework/taf_options_sheet.h"
#include "shell/framework/taf_property_page_log.h"
#include "ui/classlib/frame_wnd.h"

namespace {

// Clicks the middle of the control's client area.
void Click(HWND control) {
  RECT r;
  GetClientRect(control, &r);
  VrPostClick(control, r.right / 2, r.bottom / 2);
}

TEST(DockingPage, TheChoicesReachTheOptionsOnOkAndMarkThePageModified) {
  TAFDockingOptions options;
  options.position = CBRS_ALIGN_RIGHT;
  // Pages outlive their sheet.
  CTAFDockingPage page(&options);
  CTAFOptionsSheet sheet("Bar");
  ASSERT_TRUE(sheet.AddPage(&page, FALSE));
  bool modified = false, checkedFromOptions = false;
  VrSetModalLoopHook([&](HWND window) {
    // The right position was set above, while the close choice comes from the defaults of
    // TAFDockingOptions.
    checkedFromOptions = IsDlgButtonChecked(page.m_hWnd, IDC_DOCK_RIGHT) == BST_CHECKED &&
                         IsDlgButtonChecked(page.m_hWnd, IDC_DOCK_SHOW_CLOSE) == BST_CHECKED;
    Click(GetDlgItem(page.m_hWnd, IDC_DOCK_TOP));
    Click(GetDlgItem(page.m_hWnd, IDC_DOCK_FORCE_FLOATING));
    // The clicks are queued, so they have to be handled before the modified flag is read.
    VrPumpMessages();
    modified = page.IsModified() != FALSE;
    Click(GetDlgItem(window, kTabOk));
  });
  // RunModal gives 1 for OK; the Cancel in the next test gives 0.
  EXPECT_EQ(sheet.RunModal(0), 1);
  VrSetModalLoopHook(nullptr);
  EXPECT_TRUE(checkedFromOptions);
  EXPECT_TRUE(modified);
  EXPECT_EQ(options.position, CBRS_ALIGN_TOP);
  EXPECT_TRUE(options.forceFloating);
  EXPECT_FALSE(options.forceDocked);
}

TEST(OptionsSheet, HelpAsksTheApplicationWithTheHelpIdOfThePageShown) {
  UINT asked = 0;
  SetFrameworkContextHelp([&](UINT id) {
    asked = id;
    return TRUE;
  });
  TAFDockingOptions options;
  CTAFDockingPage page(&options);
  CTAFOptionsSheet sheet("Bar");
  sheet.AddPage(&page, FALSE);
  bool hasDefaultButtons = false;
  VrSetModalLoopHook([&](HWND window) {
    hasDefaultButtons = GetDlgItem(window, kTabOk) && GetDlgItem(window, kTabCancel) && GetDlgItem(window, kTabApply) &&
                        GetDlgItem(window, kTabHelp);
    // Help leaves the sheet open, so Cancel is still needed to end it.
    Click(GetDlgItem(window, kTabHelp));
    Click(GetDlgItem(window, kTabCancel));
  });
  EXPECT_EQ(sheet.RunModal(0), 0);
  VrSetModalLoopHook(nullptr);
  SetFrameworkContextHelp(nullptr);
  EXPECT_TRUE(hasDefaultButtons);
  // No help id was set on the page, so the id of its dialog template is what gets asked for.
  EXPECT_EQ(asked, static_cast<UINT>(IDD_DOCKING));
}

TEST(PropertyPageLog, ShowsItsTextReadOnlyTenPixelsInside) {
  CTAFPropertyPageLog page(IDD_DOCKING, 0, "first line\r\nsecond line");
  CTAFOptionsSheet sheet("Log");
  sheet.AddPage(&page, FALSE);
  std::string text;
  RECT client{}, edit{};
  LONG style = 0;
  VrSetModalLoopHook([&](HWND window) {
    char buffer[64] = {};
    GetWindowTextA(page.GetEdit().m_hWnd, buffer, sizeof buffer);
    text = buffer;
    style = GetWindowLongA(page.GetEdit().m_hWnd, GWL_STYLE);
    GetClientRect(page.m_hWnd, &client);
    GetWindowRect(page.GetEdit().m_hWnd, &edit);
    // Brings the edit's screen rectangle into the page's client coordinates, so that both can be
    // compared directly.
    MapWindowPoints(nullptr, page.m_hWnd, reinterpret_cast<POINT*>(&edit), 2);
    Click(GetDlgItem(window, kTabCancel));
  });
  sheet.RunModal(0);
  VrSetModalLoopHook(nullptr);
  EXPECT_EQ(text, "first line\r\nsecond line");
  EXPECT_TRUE(style & ES_READONLY);
  EXPECT_TRUE(style & ES_MULTILINE);
  EXPECT_EQ(edit.left, client.left + CTAFPropertyPageLog::kInset);
  EXPECT_EQ(edit.top, client.top + CTAFPropertyPageLog::kInset);
  EXPECT_EQ(edit.right, client.right - CTAFPropertyPageLog::kInset);
  EXPECT_EQ(edit.bottom, client.bottom - CTAFPropertyPageLog::kInset);
}

}  // namespace
