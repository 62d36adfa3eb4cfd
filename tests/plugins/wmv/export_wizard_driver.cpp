/*
 * Registers a callback that clicks the export wizard from its first page to Finish and copies out
 * the result text, which a test can compare with the success string loaded here.
 */
#include "plugins/wmv/export_wizard_driver.h"

#include <chrono>

#include "platform/win/win.h"
#include "plugins/wmv/wmv_progress_page.h"
#include "resources/Vidmarrow/resource_ids.h"
#include "support/gui_harness.h"
#include "support/pump_until.h"
#include "ui/tui/tui_tab_dialog.h"

namespace wmvtest {

namespace {

// The longest export the drive waits for.
constexpr auto kExportPatience = std::chrono::minutes(2);

// Sent rather than posted, so the wizard has handled the button before the next step runs.
void Press(HWND wizard, UINT button) { SendMessageA(wizard, WM_COMMAND, button, 0); }

}  // namespace

// The callback runs later and keeps only the pointer, so the string must outlive the wizard.
void FinishNextExportWizard(std::string* result) {
  gui::OnNextModal([result](HWND wizard) {
    Press(wizard, kTabNext);
    Press(wizard, kTabNext);
    HWND progress = gui::PageWith(wizard, IDC_WMV_PROGRESS);
    vrtest::PumpUntil(
        [&] {
          // Each check of the condition queues another tick.
          PostMessageA(progress, WM_TIMER, TIMER_EXPORT_PROGRESS, 0);
          return IsWindowEnabled(GetDlgItem(wizard, static_cast<int>(kTabNext))) != FALSE;
        },
        kExportPatience);
    Press(wizard, kTabNext);
    char text[1024] = "";
    GetDlgItemTextA(gui::PageWith(wizard, IDC_WMV_RESULT), IDC_WMV_RESULT, text, sizeof text);
    *result = text;
    Press(wizard, kTabOk);
  });
}

std::string ExportSucceededText() {
  char text[256] = "";
  // A null module means the running executable's own string table.
  LoadStringA(nullptr, IDS_EXPORT_SUCCEEDED, text, sizeof text);
  return text;
}

}  // namespace wmvtest
