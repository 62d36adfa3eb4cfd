// What the main window's button strip shows: faces over the strip's
// gradient, in one style, and the focus.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/path_aliases.h"
#include "platform/win/win.h"
#include "resources/VistrelleRizurez/resource_ids.h"
#include "support/gui_harness.h"
#include "wizard/main_wizard_dlg.h"
#include "wizard/support/private_hives.h"

namespace fs = std::filesystem;

namespace {

class MainWizardLook : public PrivateHivesTest {
 protected:
  MainWizardLook() : PrivateHivesTest("wizard-look") {}

  void RunMain(const std::function<void(HWND)>& check) {
    gui::OnNextModalThen(check, IDCANCEL);
    CMainWizardDlg dialog;
    dialog.Run("");
  }

  CSlideshowApp m_app;
};

// Pixels of a button's row `y` (in its client area) in a saved picture.
std::vector<COLORREF> Row(const gui::WindowShot& shot, HWND button, int y) {
  RECT r;
  GetClientRect(button, &r);
  std::vector<COLORREF> row;
  for (int x = 0; x < r.right; ++x) row.push_back(shot.At(button, x, y));
  return row;
}

TEST_F(MainWizardLook, StripButtonsShowTheGradientPicturesAndFocus) {
  RunMain([](HWND dialog) {
    const int strip[] = {static_cast<int>(CMainWizardDlg::kAdvanced), static_cast<int>(CMainWizardDlg::kPreview),
                         static_cast<int>(kTabPrevious), static_cast<int>(kTabNext), IDCANCEL};
    HWND next = GetDlgItem(dialog, kTabNext), previous = GetDlgItem(dialog, kTabPrevious);
    SetFocus(next);
    VrPumpMessages();
    gui::WindowShot focused(dialog, "main_wizard_strip_focus");
    const std::vector<COLORREF> withFocus = Row(focused, next, 3);
    // Every face follows the strip's gradient: its top row darker than its
    // bottom one, as the strip is; all in one style.
    for (int id : strip) {
      HWND button = GetDlgItem(dialog, id);
      RECT r;
      GetClientRect(button, &r);
      const COLORREF top = focused.At(button, r.right / 2, 2), bottom = focused.At(button, r.right / 2, r.bottom - 3);
      EXPECT_LT(GetGValue(top), GetGValue(bottom)) << id;
    }
    // Without the focus, Next's face has no dotted rectangle.
    SetFocus(previous);
    gui::WindowShot unfocused(dialog, "main_wizard_strip_no_focus");
    const std::vector<COLORREF> withoutFocus = Row(unfocused, next, 3);
    int changed = 0;
    for (size_t x = 3; x + 3 < withFocus.size(); ++x) changed += withFocus[x] != withoutFocus[x];
    EXPECT_GT(changed, static_cast<int>(withFocus.size()) / 4) << "a dotted rectangle inside the face";
  });
}

// The colour most pixels of a row of a child have: its background.
COLORREF RowBackground(const gui::WindowShot& shot, HWND child, int y) {
  RECT r;
  GetClientRect(child, &r);
  std::map<COLORREF, int> counts;
  for (int x = 0; x < r.right; ++x) ++counts[shot.At(child, x, y)];
  return std::max_element(counts.begin(), counts.end(),
                          [](const auto& a, const auto& b) { return a.second < b.second; })
      ->first;
}

// The Welcome page's texts stand on the page's gradient: in each row the
// background of a text is the page's own colour just left of it.
TEST_F(MainWizardLook, WelcomeTextsShowThePagesGradient) {
  RunMain([](HWND dialog) {
    HWND page = gui::PageWith(dialog, IDC_WELCOME_TEXT);
    ASSERT_NE(page, nullptr);
    std::vector<HWND> texts;
    for (HWND child = GetWindow(page, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
      char name[32] = "";
      GetClassNameA(child, name, sizeof name);
      if (std::string(name) == "TUIStatic") texts.push_back(child);
    }
    ASSERT_EQ(texts.size(), 3u) << "the greeting, \"Start a new project\" and \"Open existing Project\"";
    gui::WindowShot shot(dialog, "welcome_texts");
    for (HWND text : texts) {
      char caption[64] = "";
      GetWindowTextA(text, caption, sizeof caption);
      SCOPED_TRACE(caption);
      RECT r;
      GetClientRect(text, &r);
      const COLORREF top = RowBackground(shot, text, 1), bottom = RowBackground(shot, text, r.bottom - 2);
      EXPECT_EQ(top, shot.At(text, -2, 1));
      EXPECT_EQ(bottom, shot.At(text, -2, r.bottom - 2));
      EXPECT_NE(top, bottom) << "the gradient runs down the text";
    }
  });
}

}  // namespace
