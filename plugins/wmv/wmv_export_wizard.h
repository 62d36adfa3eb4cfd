// The export wizard: four pages over one export job (settings, file name,
// progress, completion) in the skinned tab dialog's wizard mode, with the
// plug-in's side picture, over the host's main window.
#pragma once

#include "plugins/wmv/wmv_completion_page.h"
#include "plugins/wmv/wmv_exporter.h"
#include "plugins/wmv/wmv_filename_page.h"
#include "plugins/wmv/wmv_progress_page.h"
#include "plugins/wmv/wmv_settings_page.h"
#include "ui/tui/tui_tab_dialog.h"

class CWmvExportWizard : public CTUITabDialog {
 public:
  // Wizard mode, pages sized alike, a line above the buttons, a header.
  static constexpr UINT kOptions = kTabWizard | kTabSizePages | kTabSeparator | kTabHeader;

  explicit CWmvExportWizard(WmvExportJob& job);
  ~CWmvExportWizard() override;
  CWmvExportWizard(const CWmvExportWizard&) = delete;
  CWmvExportWizard& operator=(const CWmvExportWizard&) = delete;

  // Runs the wizard until it is closed; the export's worker has ended then.
  int Run();

  CWmvProgressPage& GetProgressPage() { return *m_progress; }

 private:
  // The pages belong to the tab dialog, which deletes them.
  CWmvProgressPage* m_progress;
  HBITMAP m_sidePicture = nullptr;
};

// The wizard the exporter runs (registered with WmvSetExportWizard).
void RunWmvExportWizard(WmvExportJob& job);
