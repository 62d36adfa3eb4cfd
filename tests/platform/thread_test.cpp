/*
 * Checks thread handles from creation to closing, and the millisecond clock across its
 * wrap-around. The thread functions work on atomics on the test's stack, reached through the
 * thread parameter, so a test must see the thread's work done before it returns.
 */
#include <gtest/gtest.h>

#include <atomic>

#include "platform/clock.h"
#include "platform/sync.h"
#include "platform/thread.h"
#include "support/pump_until.h"

namespace {

DWORD RecordThreadId(LPVOID parameter) {
  static_cast<std::atomic<DWORD>*>(parameter)->store(GetCurrentThreadId());
  return 42;
}

unsigned AddOne(void* parameter) {
  ++*static_cast<std::atomic<int>*>(parameter);
  return 7;
}

}  // namespace

TEST(Threads, HandleIsSignalledWhenTheThreadEndsAndKeepsItsExitCode) {
  std::atomic<DWORD> ranOn{0};
  DWORD id = 0;
  HANDLE thread = CreateThread(nullptr, 0, RecordThreadId, &ranOn, 0, &id);
  ASSERT_NE(thread, nullptr);
  // The wait must come first: the thread's stored id and its exit code are settled only once the
  // handle is signalled.
  EXPECT_EQ(WaitForSingleObject(thread, static_cast<DWORD>(vrtest::kPatience.count())), WAIT_OBJECT_0);
  EXPECT_EQ(ranOn.load(), id);
  EXPECT_NE(id, GetCurrentThreadId());
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeThread(thread, &code));
  EXPECT_EQ(code, 42u);
  EXPECT_TRUE(CloseHandle(thread));
}

TEST(Threads, SuspendedThreadStartsOnResume) {
  std::atomic<int> count{0};
  HANDLE thread = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, AddOne, &count, CREATE_SUSPENDED, nullptr));
  ASSERT_NE(thread, nullptr);
  // The thread was created suspended, so the wait has to run out and the counter has to stay 0.
  EXPECT_EQ(WaitForSingleObject(thread, 30), WAIT_TIMEOUT);
  EXPECT_EQ(count.load(), 0);
  DWORD code = 0;
  GetExitCodeThread(thread, &code);
  EXPECT_EQ(code, STILL_ACTIVE);
  // ResumeThread returns the suspend count from before the call: 1 means that this one call sets
  // the thread going.
  EXPECT_EQ(ResumeThread(thread), 1u);
  EXPECT_EQ(WaitForSingleObject(thread, static_cast<DWORD>(vrtest::kPatience.count())), WAIT_OBJECT_0);
  EXPECT_EQ(count.load(), 1);
  CloseHandle(thread);
}

TEST(Threads, PrioritiesAreKeptEvenWhenTheSystemRefusesThem) {
  std::atomic<int> count{0};
  HANDLE thread = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, AddOne, &count, CREATE_SUSPENDED, nullptr));
  EXPECT_TRUE(SetThreadPriority(thread, THREAD_PRIORITY_HIGHEST));
  EXPECT_EQ(GetThreadPriority(thread), THREAD_PRIORITY_HIGHEST);
  ResumeThread(thread);
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
  EXPECT_EQ(GetThreadPriority(nullptr), THREAD_PRIORITY_ERROR_RETURN);
}

TEST(Threads, ClosingTheHandleOfARunningThreadLetsItFinish) {
  HANDLE gate = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  std::atomic<int> count{0};
  struct Args {
    HANDLE gate;
    std::atomic<int>* count;
  } args{gate, &count};
  HANDLE thread = CreateThread(
      nullptr, 0,
      [](LPVOID p) -> DWORD {
        auto* a = static_cast<Args*>(p);
        WaitForSingleObject(a->gate, INFINITE);
        ++*a->count;
        return 0;
      },
      &args, 0, nullptr);
  // The thread cannot get past the gate yet, so its handle is surely closed before its work is
  // done.
  CloseHandle(thread);
  SetEvent(gate);
  // With the handle gone, the counter is the only sign of progress. Once it is non-zero the thread
  // has passed the gate and no longer uses args.
  vrtest::WaitUntil([&] { return count.load() != 0; });
  EXPECT_EQ(count.load(), 1);
  CloseHandle(gate);
}

TEST(Clock, MillisecondClockAdvancesAcrossTheWrapAround) {
  const DWORD now = timeGetTime();
  // The clock then reads about 0xFFFFFFFA. It reaches 0 after 6 ms, so after a sleep of 30 ms it
  // reads about 24.
  VrSetMillisecondClockOffset(0xFFFFFFFFu - now - 5);  // about 5 ms before the wrap
  const DWORD before = timeGetTime();
  Sleep(30);
  const DWORD after = timeGetTime();
  VrSetMillisecondClockOffset(0);
  EXPECT_LT(after, before);  // it wrapped
  // Unsigned subtraction gives the elapsed time even across the wrap: 24 - 0xFFFFFFFA is 30.
  EXPECT_GE(after - before, 30u);
  EXPECT_LT(after - before, static_cast<DWORD>(vrtest::kPatience.count()));
}
