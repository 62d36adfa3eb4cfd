/*
 * Begins the application's progress on construction; on destruction stops it, then hands it back.
 */
#include "shell/framework/progress_scope.h"

#include "shell/framework/app_busy_state.h"

CProgressScope::CProgressScope() : m_progress(CAppBusyState::Get().BeginProgress()) {}

CProgressScope::~CProgressScope() {
  if (!m_progress) return;
  m_progress->Stop();
  CAppBusyState::Get().EndProgress(m_progress);
}
