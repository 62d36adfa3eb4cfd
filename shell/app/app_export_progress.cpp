/*
 * Keeps the dialog that Open got from the busy state so that Close can hand it back.
 */
#include "shell/app/app_export_progress.h"

#include "shell/framework/app_busy_state.h"

ClProgress* CAppExportProgress::Open() {
  m_progress = m_busy.BeginProgress();
  return m_progress;
}

void CAppExportProgress::Close() {
  ClProgress* progress = m_progress;
  m_progress = nullptr;
  m_busy.EndProgress(progress);
}
