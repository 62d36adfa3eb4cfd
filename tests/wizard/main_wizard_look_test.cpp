// What the main window's button strip shows: faces over the strip's
// gradient, in one style, and the focus.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "core/path_aliases.h"
#include "platform/win/win.h"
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

}  // namespace
