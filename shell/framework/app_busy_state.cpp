/*
 * Keeps one current busy-state object for the whole process and ties the progress dialog's
 * lifetime to its level. A change goes through SetBusy, which stores it, hands it to ClBusyLevel,
 * sets the main window's Close and then calls the poster. BeginProgress and EndProgress form a
 * pair: the first saves the level on the dialog, the second restores it and deletes the dialog.
 */
#include "shell/framework/app_busy_state.h"

#include <new>

#include "core/exception.h"
#include "shell/framework/progress_dialog.h"
#include "show/busy_level.h"
#include "ui/classlib/win_app.h"
#include "ui/classlib/wnd.h"
#include "ui/tui/tui_entry_points.h"

namespace {

std::atomic<CAppBusyState*> g_current{nullptr};
std::atomic<CAppBusyState::ChangePoster> g_poster{nullptr};

}  // namespace

CAppBusyState::CAppBusyState() {
  // The first object made after the stand-in (the application object) takes over.
  CAppBusyState* expected = nullptr;
  g_current.compare_exchange_strong(expected, this);
}

CAppBusyState::~CAppBusyState() {
  CAppBusyState* self = this;
  // Clears the pointer only while it still names this object, so destroying another instance
  // leaves the current one registered.
  g_current.compare_exchange_strong(self, nullptr);
}

CAppBusyState& CAppBusyState::Get() {
  if (CAppBusyState* current = g_current.load()) return *current;
  static CAppBusyState* standIn = [] {
    auto* state = new CAppBusyState;
    g_current.store(nullptr);  // a later application object still takes over
    return state;
  }();
  return *standIn;
}

void CAppBusyState::SetChangePoster(ChangePoster poster) { g_poster.store(poster); }

CWnd* CAppBusyState::GetMainWindow() const {
  CWinApp* app = AfxGetApp();
  return app ? app->m_pMainWnd : nullptr;
}

void CAppBusyState::SetBusy(int level) {
  // The exchange stores and compares in one step, so a thread that finds its level already set
  // notifies nobody.
  if (m_busy.exchange(level) == level) return;
  ClBusyLevel::Set(level);
  if (CWnd* main = GetMainWindow(); main && main->m_hWnd) EnableCloseButton(main->m_hWnd, level == kIdle);
  if (ChangePoster poster = g_poster.load()) poster(kBusyChange, level);
}

ClProgress* CAppBusyState::BeginProgress() {
  if (GetBusy() != kIdle) throw ClErrBusy();
  auto* dialog = new (std::nothrow) CTAFProgressDlg(GetMainWindow(), false, static_cast<const char*>(nullptr));
  if (!dialog) throw ClErrOutOfMemory();
  // Saved before SetBusy raises the level; afterwards it would be 2, and EndProgress would leave
  // the program busy.
  dialog->SetRestoreLevel(GetBusy());
  SetBusy(kProgressOpen);
  return dialog;
}

int CAppBusyState::EndProgress(ClProgress* progress) {
  if (!progress) return 0;
  auto* dialog = dynamic_cast<CTAFProgressDlg*>(progress);
  SetBusy(dialog ? dialog->GetRestoreLevel() : kIdle);
  delete progress;
  return 1;
}
