/*
 * Drives a CProgressScope and the dialog behind it: bar position, status text, busy level,
 * cancelling, a worker thread and a project save. Calls go in through the scope, and results are
 * read back from the dialog's controls, after Pump where the text is expected through the message
 * queue. The fixture sends busy-level changes into g_posted, which is cleared before each test.
 * The save test shares g_timerFaults with an exception handler, so that a timer failing in another
 * window can be counted.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/exception.h"
#include "core/path_aliases.h"
#include "core/time.h"
#include "media/resource_manager.h"
#include "platform/win/win.h"
#include "resources/VistrelleRizurez/resource_ids.h"
#include "shell/framework/app_busy_state.h"
#include "shell/framework/progress_dialog.h"
#include "shell/framework/progress_scope.h"
#include "show/project.h"
#include "support/pump_until.h"
#include "ui/classlib/loop_exception.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::pair<int, int>> g_posted;
void RecordChange(int code, int param) { g_posted.emplace_back(code, param); }

// Handles what is waiting in this thread's queue and returns without blocking, because
// PeekMessageA gives zero once nothing is left. The null window filter takes messages for every
// window of the thread, not just the dialog.
void Pump() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

// Precondition: the scope holds a CTAFProgressDlg, as the result of the cast is used directly.
HWND DialogOf(const CProgressScope& scope) { return dynamic_cast<CTAFProgressDlg*>(scope.Get())->m_hWnd; }

// The answer is in bar steps, not percent: 37.5 percent reads as 375.
int BarOf(HWND dialog) {
  return static_cast<int>(SendMessageA(GetDlgItem(dialog, IDC_PROGRESS_BAR), PBM_GETPOS, 0, 0));
}

// Text over 127 characters is cut, since the buffer also holds the terminator.
std::string StatusOf(HWND dialog) {
  char text[128] = {};
  GetDlgItemTextA(dialog, IDC_PROGRESS_STATUS, text, sizeof text);
  return text;
}

class ProgressScope : public ::testing::Test {
 protected:
  void SetUp() override {
    g_posted.clear();
    CAppBusyState::SetChangePoster(&RecordChange);
  }
  // Takes the recorder out again, so busy changes after the test no longer reach g_posted.
  void TearDown() override { CAppBusyState::SetChangePoster(nullptr); }
};

TEST_F(ProgressScope, ShowsTheFractionOnAThousandStepBar) {
  CProgressScope scope;
  HWND dialog = DialogOf(scope);
  ASSERT_NE(dialog, nullptr);
  EXPECT_FALSE(IsWindowVisible(dialog));  // made hidden, shown by Start
  ASSERT_TRUE(scope->Start("Working"));
  // Starting twice is refused, and the caption read below is still the first one.
  EXPECT_FALSE(scope->Start("Again"));
  EXPECT_TRUE(IsWindowVisible(dialog));
  char caption[32] = {};
  GetWindowTextA(dialog, caption, sizeof caption);
  EXPECT_STREQ(caption, "Working");
  EXPECT_TRUE(scope->Set(37.5));
  EXPECT_EQ(BarOf(dialog), 375);
  // A step of the whole range from there, and half of it.
  ASSERT_TRUE(scope->BeginStep(100, "Inner"));
  // The step begins at 37.5 and spans 100 points, not just the 62.5 that are left: 37.5 + 50 =
  // 87.5, which is 875 on the bar. Squeezed into the remainder it would be 68.75, or 687.
  scope->Set(50);
  EXPECT_EQ(BarOf(dialog), 875);
  // The time row is never shown, and Cancel moved up into its place.
  for (int id = IDC_PROGRESS_ELAPSED_LABEL; id <= IDC_PROGRESS_ESTIMATED; ++id)
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(dialog, id))) << id;
  RECT cancel, client;
  GetWindowRect(GetDlgItem(dialog, IDCANCEL), &cancel);
  // GetWindowRect answers in screen coordinates. Mapping the rectangle as two points brings both
  // corners into the dialog's client area, where they can be compared with GetClientRect.
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&cancel), 2);
  GetClientRect(dialog, &client);
  EXPECT_LE(cancel.bottom, client.bottom);
  EXPECT_GE(client.bottom - cancel.bottom, 4);
  // Null is accepted and leaves the status empty. Each check pumps first, so the text need not be
  // in the control when SetText returns.
  scope->SetText(nullptr);
  Pump();
  EXPECT_EQ(StatusOf(dialog), "");
  scope->SetText("Step two");
  Pump();
  EXPECT_EQ(StatusOf(dialog), "Step two");
}

TEST_F(ProgressScope, BusyLevelGoesUpAndBackAndASecondScopeIsRefused) {
  EXPECT_EQ(CAppBusyState::Get().GetBusy(), 0);
  {
    CProgressScope scope;
    EXPECT_EQ(CAppBusyState::Get().GetBusy(), 2);
    // The refusal has to come out of the constructor, so ADD_FAILURE is reached only if the second
    // scope opens. The level must still be 2 afterwards: a refused scope may not lower what the
    // first one raised.
    try {
      CProgressScope second;
      ADD_FAILURE() << "a second scope opened";
    } catch (const ClErrBusy& busy) {
      EXPECT_EQ(busy.GetMessageId(), 6132u);
    }
    EXPECT_EQ(CAppBusyState::Get().GetBusy(), 2);
    CAppBusyState::Get().SetBusy(2);  // unchanged: posts nothing
  }
  EXPECT_EQ(CAppBusyState::Get().GetBusy(), 0);
  // Only the real transitions are posted, 0 to 2 and 2 to 0. Neither the refused scope nor the
  // repeated SetBusy(2) adds an entry.
  const std::vector<std::pair<int, int>> expected = {{0x10000001, 2}, {0x10000001, 0}};
  EXPECT_EQ(g_posted, expected);
  EXPECT_EQ(CAppBusyState::Get().EndProgress(nullptr), 0);
  CProgressScope again;  // free again
  EXPECT_NE(again.Get(), nullptr);
}

TEST_F(ProgressScope, CancelStopsTheWorkAtItsNextCheck) {
  CProgressScope scope;
  HWND dialog = DialogOf(scope);
  scope->Start("Working");
  EXPECT_TRUE(scope->Set(10));
  HWND cancel = GetDlgItem(dialog, IDCANCEL);
  // The click is sent, not posted, so the button has handled it before Set runs. Set and Update
  // then return false, which is the signal for the work to stop.
  SendMessageA(cancel, BM_CLICK, 0, 0);
  EXPECT_FALSE(scope->Set(20));
  EXPECT_FALSE(scope->Update());
  EXPECT_FALSE(IsWindowEnabled(cancel));
  ClString text;
  // Read before pumping, while the control is read after it: the stored text has already changed
  // even if the control has yet to follow.
  scope->GetText(text);
  EXPECT_STREQ(text.GetText(), "Canceling...");
  Pump();
  EXPECT_EQ(StatusOf(dialog), "Canceling...");
}

TEST_F(ProgressScope, WorkerThreadPostsAndNeverWaits) {
  CProgressScope scope;
  HWND dialog = DialogOf(scope);
  scope->Start("Working");
  std::atomic<bool> done{false};
  constexpr int kSets = 10000;
  std::thread worker([&] {
    // Each Set adds 0.01 percent and the last one is exactly 100, or 1000 on the bar. Text goes
    // out at every thousandth value, so the final status is "10000". A Set that returns false ends
    // the loop early, and the checks below then fail.
    for (int i = 1; i <= kSets; ++i) {
      if (!scope->Set(100.0 * i / kSets)) break;
      if (i % 1000 == 0) scope->SetTextF("%d", i);
    }
    scope->EnableCancel(false);
    // Stored after the worker's last call into the scope, so the pumping thread cannot leave its
    // loop too soon. Messages may still be queued at that point, hence the Pump after the join.
    done = true;
  });
  // The user-interface thread keeps its queue moving meanwhile.
  EXPECT_TRUE(vrtest::PumpUntil([&] { return done.load(); }));
  worker.join();
  Pump();
  EXPECT_EQ(BarOf(dialog), 1000);
  EXPECT_EQ(StatusOf(dialog), "10000");
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, IDCANCEL)));
}

// A timer of another window that fails while a save pumps through the
// progress dialog is reported by the loop guard; the save goes on and
// writes the whole project.
struct TimerFault : std::runtime_error {
  using std::runtime_error::runtime_error;
};
int g_timerFaults = 0;
// Rethrows the stored exception to learn its type. Only a TimerFault is counted and claimed with
// true; anything else is declined, so it cannot pass for the expected failure.
bool TakeTimerFaults(HWND, std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const TimerFault&) {
    ++g_timerFaults;
    return true;
  } catch (...) {
    return false;
  }
}
LRESULT CALLBACK FailingTimerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_TIMER) return DefWindowProcA(window, message, wParam, lParam);
  // Stopped before the throw so that it fails once. Left running, the 1 ms timer could come due
  // again during the save and push the count above 1.
  KillTimer(window, wParam);
  throw TimerFault("the timer failed");
}

TEST_F(ProgressScope, AWindowsErrorWhileASaveShowsItsProgressIsReportedAndTheSaveCompletes) {
  // The process id keeps runs at the same time out of each other's folders.
  const fs::path folder = fs::path(VR_BIN_DIR).parent_path() / "test-tmp" / ("progress-" + std::to_string(getpid()));
  fs::create_directories(folder);
  ClPathAliases::Get().Define("TMP", folder.c_str());
  char store[MAX_PATH];
  ClResourceManager::GetTempFolder(store);
  fs::create_directories(store);
  const std::string saved = (folder / "saved.vxp").string();
  {
    // The block ends this project's life before the file is loaded again, so the second project
    // depends on what was written to disk.
    ClProject project;
    project.Initialize(0);
    project.InsertScene((std::string(VR_TEST_DATA_DIR) + "/photo_board_160x106.jpg").c_str(), ClTime(3.0), 0, nullptr);
    WNDCLASSA cls{};
    cls.lpfnWndProc = FailingTimerProc;
    cls.lpszClassName = "VrProgressFailingTimer";
    RegisterClassA(&cls);
    HWND other = CreateWindowExA(0, cls.lpszClassName, "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(other, nullptr);
    g_timerFaults = 0;
    // In place before the timer starts and removed only after the save, so the failure falls while
    // this handler is in charge.
    AfxSetLoopExceptionHandler(&TakeTimerFaults);
    SetTimer(other, 1, 1, nullptr);
    // Due before the save starts: its first progress step meets it.
    EXPECT_TRUE(vrtest::WaitUntil([] { return (GetQueueStatus(QS_TIMER) & QS_TIMER) != 0; }));
    CProgressScope scope;
    ASSERT_TRUE(scope->Start("Saving"));
    EXPECT_NO_THROW(project.SaveFile(saved.c_str(), scope.Get()));
    scope->Stop();
    AfxSetLoopExceptionHandler(nullptr);
    DestroyWindow(other);
    EXPECT_EQ(g_timerFaults, 1);
  }
  ClProject reopened;
  reopened.Initialize(0);
  EXPECT_NO_THROW(reopened.LoadFile(saved.c_str(), nullptr));
  // One scene went in, so one must come back; a save cut short by the timer's exception would not
  // pass here.
  EXPECT_EQ(reopened.GetSceneCount(), 1);
  fs::remove_all(folder);
}

}  // namespace
