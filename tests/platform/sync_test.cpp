/*
 * Checks the Windows-style events, semaphores, mutexes and critical sections for who gets through
 * a wait, who is held back and which error is left behind. Waits of 0 or a few milliseconds probe
 * the state of an object, while threads supply the second party, since an owner can enter its own
 * lock again. The last two tests work as a pair: the parent starts this same program as a child
 * that holds a named mutex, and a marker file tells each side when to go on.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/clock.h"
#include "platform/critical_section.h"
#include "platform/last_error.h"
#include "platform/sync.h"
#include "platform/thread.h"
#include "support/child_process.h"
#include "support/pump_until.h"

TEST(Events, AutoResetReleasesOneWaitAndTimesOutWithoutSignal) {
  HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  ASSERT_NE(event, nullptr);
  const DWORD start = timeGetTime();
  EXPECT_EQ(WaitForSingleObject(event, 50), WAIT_TIMEOUT);
  // The unsigned difference stays right even if the counter wraps. Five milliseconds of slack
  // allow for the wait and timeGetTime measuring slightly differently.
  EXPECT_GE(timeGetTime() - start, 45u);
  ASSERT_TRUE(SetEvent(event));
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);  // the wait took the signal
  EXPECT_TRUE(CloseHandle(event));
}

TEST(Events, ManualResetStaysSignalledUntilReset) {
  HANDLE event = CreateEventA(nullptr, TRUE, TRUE, nullptr);
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
  ResetEvent(event);
  EXPECT_EQ(WaitForSingleObject(event, 10), WAIT_TIMEOUT);
  CloseHandle(event);
}

TEST(Events, SignalFromAnotherThreadWakesAnInfiniteWait) {
  HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  std::thread signaller([event] {
    // The delay makes it likely that the main thread is already waiting. An earlier signal would
    // also pass, as the event keeps it until a wait takes it.
    Sleep(20);
    SetEvent(event);
  });
  EXPECT_EQ(WaitForSingleObject(event, INFINITE), WAIT_OBJECT_0);
  // The thread uses the handle, so it has to end before the handle is closed.
  signaller.join();
  CloseHandle(event);
}

TEST(Events, NamedEventIsSharedInTheProcess) {
  HANDLE first = CreateEventA(nullptr, TRUE, FALSE, "vr-test-shared-event");
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
  HANDLE second = CreateEventA(nullptr, TRUE, FALSE, "vr-test-shared-event");
  // The call returns a usable handle although the name exists; only the last error tells the two
  // cases apart, so it is read before any other call can change it.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  HANDLE opened = OpenEventA(EVENT_ALL_ACCESS, FALSE, "vr-test-shared-event");
  ASSERT_NE(opened, nullptr);
  // A signal given through one handle is seen through the other two. Both waits succeed because
  // the event is a manual-reset one.
  SetEvent(second);
  EXPECT_EQ(WaitForSingleObject(first, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(opened, 0), WAIT_OBJECT_0);
  for (HANDLE h : {first, second, opened}) CloseHandle(h);
  // The name disappears with the last of its handles.
  EXPECT_EQ(OpenEventA(EVENT_ALL_ACCESS, FALSE, "vr-test-shared-event"), nullptr);
}

TEST(Handles, InvalidHandlesFailTheWaitAndTheClose) {
  EXPECT_EQ(WaitForSingleObject(nullptr, 0), WAIT_FAILED);
  // An infinite wait on a bad handle must fail at once; blocking would hang the test.
  EXPECT_EQ(WaitForSingleObject(INVALID_HANDLE_VALUE, INFINITE), WAIT_FAILED);
  HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  CloseHandle(event);
  EXPECT_EQ(WaitForSingleObject(event, INFINITE), WAIT_FAILED);
  EXPECT_FALSE(CloseHandle(event));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST(Semaphores, CountDownAndRefuseReleasesPastTheMaximum) {
  HANDLE semaphore = CreateSemaphoreA(nullptr, 2, 3, nullptr);
  ASSERT_NE(semaphore, nullptr);
  EXPECT_EQ(WaitForSingleObject(semaphore, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(semaphore, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(semaphore, 10), WAIT_TIMEOUT);
  LONG previous = -1;
  // Two waits brought the count from 2 to 0, so releasing 3 reaches the maximum exactly and
  // reports 0 as the previous count. One more is refused.
  EXPECT_TRUE(ReleaseSemaphore(semaphore, 3, &previous));
  EXPECT_EQ(previous, 0);
  EXPECT_FALSE(ReleaseSemaphore(semaphore, 1, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_TOO_MANY_POSTS));
  // An initial count above the maximum is refused.
  EXPECT_EQ(CreateSemaphoreA(nullptr, 4, 3, nullptr), nullptr);
  CloseHandle(semaphore);
}

TEST(WaitMultiple, ReturnsTheIndexOfTheSignalledObject) {
  HANDLE events[3];
  for (HANDLE& e : events) e = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  std::thread signaller([&] {
    Sleep(10);
    SetEvent(events[2]);
  });
  // A limited wait turns a lost signal into a failure instead of a hang.
  EXPECT_EQ(WaitForMultipleObjects(3, events, FALSE, static_cast<DWORD>(vrtest::kPatience.count())), WAIT_OBJECT_0 + 2);
  signaller.join();
  // The first wait consumed the signal of the auto-reset event, so nothing is left.
  EXPECT_EQ(WaitForMultipleObjects(3, events, FALSE, 10), WAIT_TIMEOUT);
  for (HANDLE e : events) CloseHandle(e);
}

TEST(CriticalSections, AreReentrantAndExcludeOtherThreads) {
  CRITICAL_SECTION section;
  InitializeCriticalSection(&section);
  EnterCriticalSection(&section);
  EnterCriticalSection(&section);
  bool otherGotIt = true;
  // The attempt needs another thread, because the owner would simply enter a third time.
  std::thread([&] { otherGotIt = TryEnterCriticalSection(&section); }).join();
  EXPECT_FALSE(otherGotIt);
  LeaveCriticalSection(&section);
  LeaveCriticalSection(&section);
  std::thread([&] {
    otherGotIt = TryEnterCriticalSection(&section);
    // Only the thread that entered may leave, and the section must be free before it is deleted.
    if (otherGotIt) LeaveCriticalSection(&section);
  }).join();
  EXPECT_TRUE(otherGotIt);
  DeleteCriticalSection(&section);
}

TEST(Mutexes, OwnershipIsReentrantAndPassesBetweenThreads) {
  // Creation with TRUE counts as the first acquisition and the wait below as the second, so two
  // releases succeed and the third fails.
  HANDLE mutex = CreateMutexA(nullptr, TRUE, nullptr);
  ASSERT_NE(mutex, nullptr);
  EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);  // re-entrant for its owner
  DWORD otherWait = 0;
  std::thread([&] { otherWait = WaitForSingleObject(mutex, 10); }).join();
  EXPECT_EQ(otherWait, WAIT_TIMEOUT);
  EXPECT_TRUE(ReleaseMutex(mutex));
  EXPECT_TRUE(ReleaseMutex(mutex));
  EXPECT_FALSE(ReleaseMutex(mutex));
  std::thread([&] {
    otherWait = WaitForSingleObject(mutex, 0);
    ReleaseMutex(mutex);
  }).join();
  EXPECT_EQ(otherWait, WAIT_OBJECT_0);
  CloseHandle(mutex);
}

// Child part of the test below: holds the named mutex until told to stop.
TEST(ChildProcess, HoldNamedMutex) {
  const char* name = std::getenv("VR_CHILD_MUTEX");
  if (!name) GTEST_SKIP() << "runs as a child process of NamedMutexes.AreSeenByOtherProcesses";
  HANDLE mutex = CreateMutexA(nullptr, TRUE, name);
  ASSERT_NE(mutex, nullptr);
  const std::string readyFile = std::string(std::getenv("VR_CHILD_READY"));
  // Created only once the mutex is owned, so the parent can take the file as proof of that.
  FILE* marker = std::fopen(readyFile.c_str(), "w");
  ASSERT_NE(marker, nullptr);
  std::fclose(marker);
  // Wait until the parent removes the marker.
  vrtest::WaitUntil([&] { return access(readyFile.c_str(), F_OK) != 0; });
  ReleaseMutex(mutex);
  CloseHandle(mutex);
}

TEST(NamedMutexes, AreSeenByOtherProcesses) {
  // The process id keeps test runs going on at the same time from sharing a mutex.
  const std::string name = "vr-test-mutex-" + std::to_string(getpid());
  EXPECT_EQ(OpenMutexA(MUTEX_ALL_ACCESS, FALSE, name.c_str()), nullptr);

  const std::string readyFile = std::string(VR_BIN_DIR) + "/../test-tmp/" + name + ".ready";
  // A marker left from an earlier run would let the parent continue before the child owns the
  // mutex.
  unlink(readyFile.c_str());
  const pid_t child =
      vrtest::StartSelf("ChildProcess.HoldNamedMutex", {"VR_CHILD_MUTEX=" + name, "VR_CHILD_READY=" + readyFile});
  ASSERT_GT(child, 0);
  vrtest::WaitUntil([&] { return access(readyFile.c_str(), F_OK) == 0; });

  HANDLE opened = OpenMutexA(MUTEX_ALL_ACCESS, FALSE, name.c_str());
  EXPECT_NE(opened, nullptr);
  // A different name must give a new, unowned mutex, with no sign of the one the child holds.
  HANDLE created = CreateMutexA(nullptr, FALSE, (name + "-other").c_str());
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_EQ(WaitForSingleObject(opened, 20), WAIT_TIMEOUT);  // the child owns it

  // Removing the marker is the signal for the child to release the mutex and finish.
  unlink(readyFile.c_str());
  EXPECT_EQ(vrtest::WaitChild(child), 0);
  // The child released the mutex before it ended, so the wait reports a normal acquisition and not
  // an abandoned mutex.
  EXPECT_EQ(WaitForSingleObject(opened, static_cast<DWORD>(vrtest::kPatience.count())), WAIT_OBJECT_0);
  ReleaseMutex(opened);
  CloseHandle(opened);
  CloseHandle(created);
  EXPECT_EQ(OpenMutexA(MUTEX_ALL_ACCESS, FALSE, name.c_str()), nullptr);
}
