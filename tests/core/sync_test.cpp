/*
 * Checks the event, the critical section and the scope guard ClAutoLock. Lock returns 1 when the
 * lock was taken and 0 when the wait failed or timed out, and the guard turns that 0 into an
 * exception. Two small fakes count calls, so the tests can see whether the guard locks and unlocks
 * in pairs.
 */
#include "core/sync.h"

#include <gtest/gtest.h>

#include <thread>

#include "core/exception.h"
#include "platform/clock.h"
#include "platform/thread.h"

namespace {

// A handle lock whose handle could not be made: every wait fails.
class BrokenHandleLock : public ClSyncHandle {
 public:
  int Unlock() override {
    ++unlocks;
    return 1;
  }
  int unlocks = 0;
};

class CountingLock : public ClSyncObject {
 public:
  int Lock(DWORD) override {
    ++locks;
    return 1;
  }
  int Unlock() override {
    ++unlocks;
    return 1;
  }
  int locks = 0;
  int unlocks = 0;
};

}  // namespace

TEST(Event, AutoResetWaitWithoutSignalTimesOutWithZero) {
  ClEvent event;
  const DWORD start = timeGetTime();
  EXPECT_EQ(event.Lock(50), 0);
  // 45 rather than 50 leaves room for a coarse clock.
  EXPECT_GE(timeGetTime() - start, 45u);
  // Unlock on an event sets its signal.
  EXPECT_EQ(event.Unlock(), 1);
  EXPECT_EQ(event.Lock(0), 1);
  EXPECT_EQ(event.Lock(0), 0);  // auto reset: the signal was taken
  EXPECT_NE(event.GetHandle(), nullptr);
}

TEST(Event, HandsOverBetweenThreads) {
  ClEvent ready(TRUE, FALSE);
  std::thread worker([&] { ready.Unlock(); });
  // Works in either order, as a signal set before the wait is kept.
  EXPECT_EQ(ready.Lock(INFINITE), 1);
  EXPECT_EQ(ready.Lock(0), 1);  // manual reset stays signalled
  worker.join();
}

TEST(AutoLock, AFailedWaitIsNeverTakenAndThrows) {
  BrokenHandleLock broken;
  EXPECT_EQ(broken.Lock(INFINITE), 0);
  // The constructor throws, so the guard's destructor never runs and nothing is unlocked.
  EXPECT_THROW({ ClAutoLock guard(&broken); }, ClErrSynchronize);
  EXPECT_EQ(broken.unlocks, 0);
}

TEST(AutoLock, ReleasesAtTheEndOfTheScope) {
  CountingLock lock;
  {
    ClAutoLock guard(lock);
    EXPECT_EQ(lock.locks, 1);
    EXPECT_EQ(lock.unlocks, 0);
  }
  EXPECT_EQ(lock.unlocks, 1);
  { ClAutoLock none(nullptr); }
}

TEST(CriticalSection, IsReentrantAndKeepsOtherThreadsOut) {
  ClCriticalSection section;
  EXPECT_EQ(section.Lock(0), 1);
  {
    ClAutoLock again(section);  // re-entrant on the holding thread
  }
  // A plain bool is enough: it is read while this thread holds the section, or after the join.
  bool entered = false;
  std::thread other([&] {
    ClAutoLock guard(section);
    entered = true;
  });
  Sleep(20);
  EXPECT_FALSE(entered);
  // Must come before the join, or both threads would wait for each other.
  EXPECT_EQ(section.Unlock(), 1);
  other.join();
  EXPECT_TRUE(entered);
}
