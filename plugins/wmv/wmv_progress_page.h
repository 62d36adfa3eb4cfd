// The export wizard's third page: the export runs on a worker thread while
// a timer shows its progress and the elapsed and remaining time. Cancel
// asks first, then stops the engine; the wizard closes once the worker has
// ended. When the export ends, a tone sounds and Next leads on.
#pragma once

#include "core/framework/taf_property_page.h"
#include "core/sync.h"
#include "plugins/wmv/wmv_exporter.h"
#include "plugins/wmv/wmv_progress_estimator.h"

// The page's timer.
constexpr UINT_PTR TIMER_EXPORT_PROGRESS = 0x77767874;

class CWmvProgressPage : public CTAFPropertyPageHandler {
 public:
  // The tone of a finished export.
  static constexpr DWORD kDoneHertz = 750;
  static constexpr DWORD kDoneMilliseconds = 200;

  explicit CWmvProgressPage(WmvExportJob& job);
  // Joins the worker.
  ~CWmvProgressPage() override;

  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  BOOL OnButton(UINT id, BOOL current) override;
  // Stops the engine and waits for the worker, serving what it sends this
  // thread meanwhile; then closes its handle. Nothing without a worker.
  void JoinWorker();

  WmvProgressEstimator& GetEstimator() { return m_estimator; }

 protected:
  LRESULT OnTimerMessage(WPARAM id, LPARAM);
  DECLARE_MESSAGE_MAP()

 private:
  static DWORD WorkerMain(LPVOID page);
  void RunWorker();
  void OnProgressTick();
  // Asks the user; true when the export is to stop.
  bool ConfirmCancel();
  void ShowTimes(uint32_t elapsed, uint32_t remaining);

  WmvExportJob& m_job;
  WmvProgressEstimator m_estimator;
  HANDLE m_worker = nullptr;
  // Shared with the worker, under m_lock.
  ClCriticalSection m_lock;
  bool m_done = false;
  bool m_cancelled = false;
  bool m_threadFinished = false;
  // The user-interface thread's own.
  bool m_finishShown = false;
};
