/*
 * Runs the export on a worker thread while the page shows its progress. Showing the page starts
 * the worker and a timer. The worker writes progress and texts to the job's status, and the
 * timer's ticks carry them to the controls, so the worker code here touches no window. The done,
 * cancelled and finished flags are shared under m_lock. A confirmed Cancel only requests the end;
 * a later tick closes the wizard once the worker has finished. JoinWorker must come before the
 * page or the job goes away.
 */
#include "plugins/wmv/wmv_progress_page.h"

#include <cmath>
#include <string>

#include "core/module.h"
#include "platform/beep.h"
#include "platform/thread.h"
#include "platform/win/common_controls.h"
#include "platform/win/dispatch_guard.h"
#include "platform/win/message_loop.h"
#include "plugins/wmv/plg_module.h"
#include "plugins/wmv/wmv_export_file.h"
#include "plugins/wmv/wmv_export_notices.h"
#include "resources/Vidmarrow/resource_ids.h"
#include "ui/tui/tui_tab_dialog.h"

namespace {

constexpr UINT kTimerPeriodMs = 1000;
constexpr unsigned kQuestionYesNo = 0x24;  // MB_ICONQUESTION | MB_YESNO
constexpr int kAnswerYes = 6;
constexpr int kTextChars = 264;
const char kNoTime[] = "--:--:--:--";

// A string of the plug-in.
void LoadText(UINT id, char* buffer, int size) {
  // A string that cannot be loaded gives an empty text instead of leftover buffer contents.
  if (ClModule::LoadString(id, buffer, size) <= 0) *buffer = '\0';
}

}  // namespace

BEGIN_MESSAGE_MAP(CWmvProgressPage, CTAFPropertyPageHandler)
ON_MESSAGE(WM_TIMER, CWmvProgressPage::OnTimerMessage)
END_MESSAGE_MAP()

CWmvProgressPage::CWmvProgressPage(WmvExportJob& job)
    : CTAFPropertyPageHandler(IDD_WMV_PROGRESS_PAGE, 0, FALSE), m_job(job) {
  SetResourceModule(ClModule::GetInstance());
}

CWmvProgressPage::~CWmvProgressPage() { JoinWorker(); }

BOOL CWmvProgressPage::OnInitDialog() {
  const BOOL focus = CTAFPropertyPageHandler::OnInitDialog();
  ::SetDlgItemTextA(m_hWnd, IDC_WMV_ELAPSED, kNoTime);
  ::SetDlgItemTextA(m_hWnd, IDC_WMV_REMAINING, kNoTime);
  return focus;
}

BOOL CWmvProgressPage::OnSetActive() {
  EnableButton(kTabNext, FALSE);
  EnableButton(kTabPrevious, FALSE);
  // Joining comes before the flags are reset, since a worker still running could set m_done again
  // for the new export.
  JoinWorker();  // a page shown again starts a new export
  {
    ClAutoLock guard(m_lock);
    m_done = false;
    m_cancelled = false;
    m_threadFinished = false;
  }
  m_finishShown = false;
  ::SendDlgItemMessageA(m_hWnd, IDC_WMV_PROGRESS, PBM_SETRANGE32, 0, 100);
  ::SendDlgItemMessageA(m_hWnd, IDC_WMV_PROGRESS, PBM_SETPOS, 0, 0);
  // The flags are already reset here, because the new thread may finish before CreateThread even
  // returns.
  m_worker = CreateThread(nullptr, 0, &CWmvProgressPage::WorkerMain, this, 0, nullptr);
  if (!m_worker) {
    // Nothing runs: the page ends as a failed export would.
    char text[kTextChars];
    LoadText(IDS_EXPORT_FAILED, text, sizeof text);
    m_job.status->SetResultText(text);
    ClAutoLock guard(m_lock);
    // Both flags are set as a finished worker would leave them. The timer still starts, and its
    // first tick finds m_done and enables Next.
    m_done = m_threadFinished = true;
  }
  ::SetTimer(m_hWnd, TIMER_EXPORT_PROGRESS, kTimerPeriodMs, nullptr);
  return TRUE;
}

DWORD CWmvProgressPage::WorkerMain(LPVOID page) {
  static_cast<CWmvProgressPage*>(page)->RunWorker();
  return 0;
}

void CWmvProgressPage::RunWorker() {
  WmvExportStatus& status = *m_job.status;
  char text[kTextChars];
  LoadText(IDS_EXPORT_FAILED, text, sizeof text);
  // The failure text goes in first, so any outcome but success leaves it in place without further
  // code.
  status.SetResultText(text);
  m_estimator.Start(nullptr);
  if (WmvExportToTarget(m_job, status) == 1) {
    // A video made around pictures that could not be read is no plain
    // success: the page names them.
    char unread[kTextChars];
    LoadText(IDS_EXPORT_SUCCEEDED, text, sizeof text);
    LoadText(IDS_EXPORT_PICTURES_UNREAD, unread, sizeof unread);
    const std::string result = WmvExportResultText(m_job.source, text, unread);
    // The test and the write share the lock under which OnButton sets m_cancelled and its text, so
    // the success text cannot slip in over a cancellation. Page lock first, then the status lock
    // inside SetResultText: OnButton takes them in the same order.
    ClAutoLock pageGuard(m_lock);
    // A confirmed Cancel keeps its own text.
    if (!m_cancelled) status.SetResultText(result.c_str());
  }
  m_estimator.Stop();
  status.SetProgress(100.0);
  {
    ClAutoLock guard(m_lock);
    m_done = true;
  }
  ClAutoLock guard(m_lock);
  // Set as the worker's last step: after a cancellation, the timer closes the wizard only once it
  // sees this flag.
  m_threadFinished = true;
}

bool CWmvProgressPage::ConfirmCancel() {
  CPlgModuleBase* module = CPlgModuleBase::GetRegistered();
  PLGHost* host = module ? module->GetHost() : nullptr;
  char question[kTextChars];
  LoadText(IDS_CONFIRM_CANCEL, question, sizeof question);
  // Without a host nobody can be asked, which counts as "no", and the export goes on.
  return host && host->MessageBox(kQuestionYesNo, question) == kAnswerYes;
}

// TRUE lets the dialog go on with the button and FALSE keeps it open. The first confirmed Cancel
// therefore returns FALSE, and the one posted later by the timer passes through the m_cancelled
// test.
BOOL CWmvProgressPage::OnButton(UINT id, BOOL current) {
  if (id != kTabCancel || !current) return CTAFPropertyPageHandler::OnButton(id, current);
  {
    ClAutoLock guard(m_lock);
    // Once cancelled, or after the export, Cancel closes without asking.
    if (m_cancelled || m_done) return TRUE;
  }
  // The question is asked without holding m_lock, so the worker can still reach its flags while
  // the box is open.
  if (!ConfirmCancel()) return FALSE;
  // Prevents a second request while the worker winds down.
  EnableButton(kTabCancel, FALSE);
  char text[kTextChars];
  LoadText(IDS_WIZARD_CANCELLED, text, sizeof text);
  {
    ClAutoLock guard(m_lock);
    m_cancelled = true;
    m_job.status->SetResultText(text);
  }
  // The exporter's own flag is what stops the frame loop; m_cancelled only steers this page.
  if (m_job.exporter) m_job.exporter->Cancel();
  return FALSE;
}

LRESULT CWmvProgressPage::OnTimerMessage(WPARAM id, LPARAM) {
  if (id == TIMER_EXPORT_PROGRESS) OnProgressTick();
  return 0;
}

void CWmvProgressPage::ShowTimes(uint32_t elapsed, uint32_t remaining) {
  char field[16];
  WmvFormatSeconds(elapsed, field, sizeof field);
  ::SetDlgItemTextA(m_hWnd, IDC_WMV_ELAPSED, field);
  WmvFormatSeconds(remaining, field, sizeof field);
  ::SetDlgItemTextA(m_hWnd, IDC_WMV_REMAINING, field);
}

void CWmvProgressPage::OnProgressTick() {
  bool done = false;
  {
    ClAutoLock guard(m_lock);
    if (m_cancelled) {
      // Posted as a command of the dialog, so closing takes the same path as a click on Cancel,
      // now without a question.
      if (m_threadFinished && GetOwner()) ::PostMessageA(GetOwner()->m_hWnd, WM_COMMAND, kTabCancel, 0);
      return;
    }
    // Copied out so that the window calls below run without the lock.
    done = m_done;
  }
  if (done) {
    ::KillTimer(m_hWnd, TIMER_EXPORT_PROGRESS);
    // A timer message already queued can still arrive after KillTimer; this keeps the beep and the
    // button changes to one time per export.
    if (!m_finishShown) {
      m_finishShown = true;
      EnableButton(kTabCancel, FALSE);
      EnableButton(kTabNext, TRUE);
      EnableButton(kTabPrevious, FALSE);
      Beep(kDoneHertz, kDoneMilliseconds);
    }
    m_estimator.SetPercent(100.0);
    ::SendDlgItemMessageA(m_hWnd, IDC_WMV_PROGRESS, PBM_SETPOS, 100, 0);
    m_estimator.UpdateEstimate();
    // The final times are shown whatever the estimate did: nothing remains.
    uint32_t elapsed = 0, remaining = 0;
    m_estimator.GetTimes(elapsed, remaining);
    // Zero is passed instead of the computed remainder, which a smoothed total could leave above
    // it.
    ShowTimes(elapsed, 0);
    return;
  }
  const double percent = m_job.status->GetProgress();
  m_estimator.SetPercent(percent);
  ::SendDlgItemMessageA(m_hWnd, IDC_WMV_PROGRESS, PBM_SETPOS, static_cast<WPARAM>(static_cast<int>(percent)), 0);
  // The time fields are rewritten only when a second count changed.
  if (m_estimator.UpdateEstimate()) {
    uint32_t elapsed = 0, remaining = 0;
    m_estimator.GetTimes(elapsed, remaining);
    ShowTimes(elapsed, remaining);
  }
}

// Asks the export to stop, then waits until the thread has ended, while still serving this
// thread's messages. A plain wait would deadlock if the worker sent a message to a window here.
void CWmvProgressPage::JoinWorker() {
  if (!m_worker) return;
  if (m_job.exporter) m_job.exporter->Cancel();
  // The worker may wait for this thread (a box it shows, a window call).
  for (;;) {
    const DWORD woken = MsgWaitForMultipleObjects(1, &m_worker, FALSE, INFINITE, QS_ALLINPUT);
    // With one handle, WAIT_OBJECT_0 + 1 means that messages arrived. The thread's end, but also a
    // failed wait, leaves the loop.
    if (woken != WAIT_OBJECT_0 + 1) break;
    MSG message;
    // The queue is emptied completely, because the wait wakes for new input and not for messages
    // that an earlier peek already saw.
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
      // An error of a window here must not leave the worker running.
      VrGuardDispatch(&message, [&] {
        TranslateMessage(&message);
        DispatchMessageA(&message);
      });
    }
  }
  CloseHandle(m_worker);
  // The null handle makes further calls return at once and lets OnSetActive start a new worker.
  m_worker = nullptr;
  // The window may already be gone when the destructor joins, hence the test.
  if (m_hWnd) ::KillTimer(m_hWnd, TIMER_EXPORT_PROGRESS);
}
