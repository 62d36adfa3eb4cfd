// The progress display of an export: the application's one progress dialog,
// opened through the busy state so that the program greys its commands
// while an exporter runs.
#pragma once

#include "playback/export_project.h"

class CAppBusyState;

class CAppExportProgress : public ClExportProgressHost {
 public:
  explicit CAppExportProgress(CAppBusyState& busy) : m_busy(busy) {}

  // ClErrBusy when a progress dialog is open already.
  ClProgress* Open() override;
  void Close() override;

 private:
  CAppBusyState& m_busy;
  ClProgress* m_progress = nullptr;
};
