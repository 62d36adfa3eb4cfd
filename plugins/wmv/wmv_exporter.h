// The Windows Media exporter: the export call the host makes (user's last
// choices, presets of the show's aspect ratio, the wizard) and the engine
// run that the wizard's worker thread makes, which writes the show through
// the video file writer in up to three passes.
#pragma once

#include "core/sync.h"
#include "plugin_api/plugin_contract.h"
#include "plugins/wmv/wmv_presets.h"

class CWmvExporter;

// What the worker reports to the wizard, under its own lock.
struct WmvExportStatus {
  ClCriticalSection lock;
  // Room for the names of pictures the export could not read.
  char resultText[1024] = "";
  double progress = 0;  // percent

  void SetProgress(double percent);
  double GetProgress();
  void SetResultText(const char* text);
};

// The record one export shares between the export call, the wizard and
// the worker.
struct WmvExportJob {
  char outputPath[MAX_PATH] = "";
  CWmvExporter* exporter = nullptr;
  PLGExportSource* source = nullptr;
  WmvExportStatus* status = nullptr;
  WmvPreset* presets[kWmvMaxPresets] = {};
  int selectedPreset = -1;
};

// The export wizard: it lets the user choose and runs the engine on a
// worker thread. Registered by the wizard's code; without one, an export
// ends once its presets are loaded.
typedef void (*WmvExportWizardFunction)(WmvExportJob& job);
void WmvSetExportWizard(WmvExportWizardFunction wizard);

class CWmvExporter : public PLGExporter {
 public:
  const char* GetName() override { return "Windows Media exporter"; }
  int Export(PLGExportSource* source) override;

  // The engine run for one preset (on the export worker thread); 1 when the
  // final pass completed.
  int RunExport(PLGExportSource* source, WmvExportJob& job, WmvPreset* preset, WmvExportStatus& status);

  // The wizard's Cancel: the frame loop ends its pass at the next frame.
  void Cancel();
  bool IsCancelled();

 private:
  ClCriticalSection m_lock;
  int m_cancel = 0;
};

// The default output path: the folder of the last export (or the user's
// folder) and the first of "Untitled.wmv", "Untitled1.wmv", ... that does
// not exist there.
ClString WmvDefaultOutputPath(const char* lastExportLocation);
