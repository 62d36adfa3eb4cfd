// Windows of worker threads while the user-interface thread waits on
// objects, waits for objects or messages, and exceptions that leave a
// procedure reached from another thread.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <ostream>
#include <stdexcept>
#include <string>
#include <thread>

#include "platform/critical_section.h"
#include "platform/serving_waits.h"
#include "platform/sync.h"
#include "platform/thread.h"
#include "win_test_util.h"

namespace {

constexpr DWORD kPatienceMs = static_cast<DWORD>(vrtest::kPatience.count());
constexpr DWORD kShortMs = 100;
constexpr UINT kAnswer = WM_USER + 40;
constexpr UINT kRefuse = WM_USER + 41;
constexpr LRESULT kAnswerValue = 42;

LRESULT CALLBACK AnsweringProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == kAnswer) return kAnswerValue;
  if (m == kRefuse) throw std::runtime_error("refused");
  return DefWindowProcA(w, m, wp, lp);
}

HWND MakeAnsweringWindow() {
  wintest::RegisterTestClass("VrAnswering", AnsweringProc);
  return CreateWindowExA(0, "VrAnswering", "", WS_POPUP, 0, 0, 40, 30, nullptr, nullptr, nullptr, nullptr);
}

// A worker that makes, shows, places and focuses a window of its own, says
// it is ready, and destroys the window when told to finish.
struct Worker {
  HANDLE ready = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  HANDLE finish = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  std::atomic<bool> focused{false};
  HANDLE thread = nullptr;

  static DWORD Run(LPVOID self) {
    auto* worker = static_cast<Worker*>(self);
    HWND w = MakeAnsweringWindow();
    ShowWindow(w, SW_SHOW);
    SetWindowPos(w, nullptr, 5, 5, 60, 50, SWP_NOZORDER);
    SetFocus(w);
    worker->focused = GetFocus() == w;
    SetEvent(worker->ready);
    WaitForSingleObject(worker->finish, INFINITE);
    DestroyWindow(w);
    return 0;
  }

  Worker() { thread = CreateThread(nullptr, 0, &Run, this, 0, nullptr); }
  ~Worker() {
    SetEvent(finish);
    // However the test went, the worker gets the help it needs to end.
    wintest::PumpUntil([&] { return WaitForSingleObject(thread, 0) == WAIT_OBJECT_0; });
    CloseHandle(thread);
    CloseHandle(ready);
    CloseHandle(finish);
  }
};

enum class UiWait { Single, Multiple, MultipleAll, MsgWait };

void PrintTo(UiWait how, std::ostream* out) {
  const char* const names[] = {"WaitForSingleObject", "WaitForMultipleObjects (any)", "WaitForMultipleObjects (all)",
                               "MsgWaitForMultipleObjects"};
  *out << names[static_cast<int>(how)];
}

DWORD WaitOnUiThread(UiWait how, HANDLE object) {
  switch (how) {
    case UiWait::Single:
      return WaitForSingleObject(object, kPatienceMs);
    case UiWait::Multiple:
      return WaitForMultipleObjects(1, &object, FALSE, kPatienceMs);
    case UiWait::MultipleAll:
      return WaitForMultipleObjects(1, &object, TRUE, kPatienceMs);
    case UiWait::MsgWait:
      // Waits for the object only: no kind of message ends this wait.
      return MsgWaitForMultipleObjects(1, &object, FALSE, kPatienceMs, 0);
  }
  return WAIT_FAILED;
}

class CrossThreadWaitOnUiThread : public ::testing::TestWithParam<UiWait> {};

// "Start a worker and wait until it is ready": the worker's window calls
// need the toolkit's thread, which is the one waiting.
TEST_P(CrossThreadWaitOnUiThread, WorkerWindowCallsFinishWhileTheUiThreadWaits) {
  MakeAnsweringWindow();  // the toolkit's thread is this one
  Worker worker;
  EXPECT_EQ(WaitOnUiThread(GetParam(), worker.ready), WAIT_OBJECT_0);
  EXPECT_TRUE(worker.focused);
  SetEvent(worker.finish);
  // Its window goes while this thread waits for the thread to end.
  EXPECT_EQ(WaitOnUiThread(GetParam(), worker.thread), WAIT_OBJECT_0);
}

INSTANTIATE_TEST_SUITE_P(Waits, CrossThreadWaitOnUiThread,
                         ::testing::Values(UiWait::Single, UiWait::Multiple, UiWait::MultipleAll, UiWait::MsgWait));

// MsgWaitForMultipleObjects ends for the object, or for what the mask asks
// for, and leaves the message for the caller to take.
TEST(CrossThreadMsgWait, EndsForTheObjectOrForMessagesOfTheMask) {
  HWND window = MakeAnsweringWindow();
  const DWORD uiThread = GetCurrentThreadId();
  HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);

  // Nothing comes: the time runs out.
  EXPECT_EQ(MsgWaitForMultipleObjects(1, &event, FALSE, kShortMs, QS_ALLINPUT), WAIT_TIMEOUT);

  // The object.
  std::thread setter([&] { SetEvent(event); });
  EXPECT_EQ(MsgWaitForMultipleObjects(1, &event, FALSE, kPatienceMs, QS_ALLINPUT), WAIT_OBJECT_0);
  setter.join();

  // A posted message ends a wait that asks for posted messages, not one that
  // asks for keys only; the message stays for PeekMessage.
  std::thread poster([&] { PostThreadMessageA(uiThread, WM_USER + 50, 7, 0); });
  poster.join();
  EXPECT_EQ(MsgWaitForMultipleObjects(1, &event, FALSE, kShortMs, QS_KEY), WAIT_TIMEOUT);
  EXPECT_EQ(MsgWaitForMultipleObjects(1, &event, FALSE, kPatienceMs, QS_POSTMESSAGE), WAIT_OBJECT_0 + 1);
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER + 50));
  EXPECT_EQ(msg.wParam, 7u);
  EXPECT_EQ(GetQueueStatus(QS_POSTMESSAGE), 0u);

  // A sent message waits for the caller to take messages.
  std::atomic<LRESULT> answer{0};
  std::thread sender([&] { answer = SendMessageA(window, kAnswer, 0, 0); });
  EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, kPatienceMs, QS_SENDMESSAGE), WAIT_OBJECT_0);
  EXPECT_EQ(answer.load(), 0);
  wintest::PumpUntil([&] { return answer.load() != 0; });
  sender.join();
  EXPECT_EQ(answer.load(), kAnswerValue);

  CloseHandle(event);
  DestroyWindow(window);
}

// An exception that leaves a procedure reached by another thread's
// SendMessage is thrown again in the sender; both threads go on.
TEST(CrossThreadSend, ExceptionOfTheProcedureIsThrownInTheSender) {
  HWND window = MakeAnsweringWindow();
  std::atomic<bool> done{false};
  std::string caught;
  LRESULT after = 0;
  std::thread sender([&] {
    try {
      SendMessageA(window, kRefuse, 0, 0);
    } catch (const std::runtime_error& e) {
      caught = e.what();
    }
    after = SendMessageA(window, kAnswer, 0, 0);
    done = true;
  });
  EXPECT_TRUE(wintest::PumpUntil([&] { return done.load(); }, kPatienceMs));
  sender.join();
  EXPECT_EQ(caught, "refused");
  EXPECT_EQ(after, kAnswerValue);
  EXPECT_FALSE(InSendMessage());
  DestroyWindow(window);
}

}  // namespace

namespace {

// How the user-interface thread waits for a worker that makes and destroys
// a window meanwhile: each of these goes on with the window work.
enum class ServingWait { Join, Mutex, RecursiveMutex, CriticalSection, Condition, SleepPoll };

void PrintTo(ServingWait how, std::ostream* out) {
  const char* const names[] = {"VrThread::Join",   "VrMutex",         "VrRecursiveMutex",
                               "critical section", "VrWaitCondition", "Sleep polling"};
  *out << names[static_cast<int>(how)];
}

// The worker's window: made, shown, destroyed.
void MakeAndDestroyAWindow() {
  HWND w = MakeAnsweringWindow();
  ShowWindow(w, SW_SHOW);
  SetWindowPos(w, nullptr, 5, 5, 60, 50, SWP_NOZORDER);
  DestroyWindow(w);
}

class CrossThreadServingWait : public ::testing::TestWithParam<ServingWait> {};

TEST_P(CrossThreadServingWait, WorkerMakesAWindowWhileTheUiThreadWaitsForIt) {
  MakeAnsweringWindow();  // the toolkit's thread is this one
  VrMutex mutex;
  VrRecursiveMutex recursive;
  CRITICAL_SECTION section;
  InitializeCriticalSection(&section);
  std::mutex conditionLock;
  std::condition_variable condition;
  std::atomic<bool> holding{false};
  std::atomic<bool> done{false};
  const ServingWait how = GetParam();
  // The worker holds the lock the user-interface thread is about to take,
  // or is what it waits for, while it makes its window.
  VrThread worker([&] {
    switch (how) {
      case ServingWait::Mutex: {
        std::lock_guard hold(mutex);
        holding = true;
        MakeAndDestroyAWindow();
        break;
      }
      case ServingWait::RecursiveMutex: {
        std::lock_guard hold(recursive);
        holding = true;
        MakeAndDestroyAWindow();
        break;
      }
      case ServingWait::CriticalSection:
        EnterCriticalSection(&section);
        holding = true;
        MakeAndDestroyAWindow();
        LeaveCriticalSection(&section);
        break;
      default:
        holding = true;
        MakeAndDestroyAWindow();
        break;
    }
    {
      std::lock_guard hold(conditionLock);
      done = true;
    }
    condition.notify_all();
  });
  while (!holding) std::this_thread::yield();
  switch (how) {
    case ServingWait::Join:
      worker.Join();
      break;
    case ServingWait::Mutex: {
      std::lock_guard hold(mutex);
      break;
    }
    case ServingWait::RecursiveMutex: {
      std::lock_guard hold(recursive);
      break;
    }
    case ServingWait::CriticalSection:
      EnterCriticalSection(&section);
      LeaveCriticalSection(&section);
      break;
    case ServingWait::Condition: {
      std::unique_lock hold(conditionLock);
      VrWaitCondition(condition, hold, [&] { return done.load(); });
      break;
    }
    case ServingWait::SleepPoll:
      while (!done) Sleep(1);
      break;
  }
  worker.Join();
  EXPECT_TRUE(done);
  DeleteCriticalSection(&section);
}

INSTANTIATE_TEST_SUITE_P(Waits, CrossThreadServingWait,
                         ::testing::Values(ServingWait::Join, ServingWait::Mutex, ServingWait::RecursiveMutex,
                                           ServingWait::CriticalSection, ServingWait::Condition,
                                           ServingWait::SleepPoll));

}  // namespace
