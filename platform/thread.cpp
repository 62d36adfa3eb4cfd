/*
 * Runs the desktop API's threads on detached pthreads, with a waitable kernel object standing for
 * each one started here. Both start calls wrap the caller's routine in a closure and go through
 * StartThread, which hands the new pthread its own shared reference and registers a handle to the
 * same object. The new thread publishes its id, holds until resumed, runs the closure, then
 * records the exit code and signals waiters. Calls on a real handle look the object up and use its
 * state under its lock.
 */
#include "platform/thread.h"

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <limits.h>
#include <chrono>
#include <functional>
#include <thread>

#include "platform/kernel_object.h"
#include "platform/last_error.h"

namespace {

#define VR_CURRENT_THREAD_PSEUDO_HANDLE ((HANDLE)(LONG_PTR)-2)

// The two ends are tested first because the factor would carry them out of the nice range: -5 *
// -15 is 75, not 19.
int NiceOf(int priority) {
  if (priority <= THREAD_PRIORITY_IDLE) return 19;
  if (priority >= THREAD_PRIORITY_TIME_CRITICAL) return -15;
  return -5 * priority;  // lowest 10, below normal 5, above normal -5, highest -10
}

// Best effort: raising above normal needs a privilege most users lack.
void ApplyPriority(pid_t tid, int priority) { setpriority(PRIO_PROCESS, static_cast<id_t>(tid), NiceOf(priority)); }

// The pseudo handle has no Thread object to look up, so the calling thread's priority is kept
// here; this also serves threads not started by StartThread.
thread_local int currentThreadPriority = THREAD_PRIORITY_NORMAL;

class Thread final : public VrKernelObject {
 public:
  explicit Thread(std::function<DWORD()> body, bool suspended) : m_body(std::move(body)), m_suspended(suspended) {}

  static void* Entry(void* argument) {
    auto* holder = static_cast<std::shared_ptr<Thread>*>(argument);
    // Takes over the heap-allocated reference from StartThread. Holding it in self keeps the
    // object alive until Run returns, even if the handle is closed earlier.
    std::shared_ptr<Thread> self = std::move(*holder);
    delete holder;
    self->Run();
    return nullptr;
  }

  void Run() {
    int priority;
    {
      std::unique_lock<std::mutex> guard(m_lock);
      // Published before the suspend wait, so that SetTid can return the id of a thread created
      // suspended.
      m_tid = gettid();
      m_tidKnown.notify_all();
      m_resumed.wait(guard, [this] { return !m_suspended; });
      priority = m_priority;
    }
    currentThreadPriority = priority;
    if (priority != THREAD_PRIORITY_NORMAL) ApplyPriority(m_tid, priority);
    const DWORD code = m_body();
    // Frees what the closure captured before the thread is reported as finished.
    m_body = nullptr;
    {
      std::lock_guard<std::mutex> guard(m_lock);
      m_exitCode = code;
      m_finished = true;
    }
    // Comes after m_finished is set, since that flag is what TryAcquireLocked answers with.
    SignalChanged();
  }

  DWORD Resume() {
    std::lock_guard<std::mutex> guard(m_lock);
    // There is no nested count: a first call on a suspended thread returns 1, a repeated one 0.
    const DWORD previous = m_suspended ? 1 : 0;
    m_suspended = false;
    m_resumed.notify_all();
    return previous;
  }

  void SetPriority(int priority) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_priority = priority;
    // Without an id yet the value is only stored and Run applies it; after the end the id is left
    // alone because the system may give it to another thread.
    if (m_tid && !m_finished) ApplyPriority(m_tid, priority);
  }
  int Priority() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_priority;
  }
  DWORD ExitCode() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_finished ? m_exitCode : STILL_ACTIVE;
  }
  void SetTid(DWORD* threadId) {
    // The id is known once the thread runs; wait for that briefly.
    std::unique_lock<std::mutex> guard(m_lock);
    // Gives up after five seconds, in which case the caller receives 0.
    m_tidKnown.wait_for(guard, std::chrono::seconds(5), [this] { return m_tid != 0; });
    *threadId = static_cast<DWORD>(m_tid);
  }

 protected:
  bool TryAcquireLocked() override { return m_finished; }
  void UndoAcquireLocked() override {}  // waiting for a thread takes nothing

 private:
  std::function<DWORD()> m_body;
  std::condition_variable m_resumed;
  std::condition_variable m_tidKnown;
  bool m_suspended;
  bool m_finished = false;
  pid_t m_tid = 0;
  int m_priority = THREAD_PRIORITY_NORMAL;
  DWORD m_exitCode = STILL_ACTIVE;
};

HANDLE StartThread(size_t stackSize, std::function<DWORD()> body, bool suspended, DWORD* threadId) {
  auto thread = std::make_shared<Thread>(std::move(body), suspended);
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
  // A size of 0 keeps the default; small requests are raised because pthreads rejects a stack
  // below PTHREAD_STACK_MIN.
  if (stackSize) pthread_attr_setstacksize(&attributes, std::max<size_t>(stackSize, PTHREAD_STACK_MIN));
  auto* holder = new std::shared_ptr<Thread>(thread);
  pthread_t id;
  const int error = pthread_create(&id, &attributes, &Thread::Entry, holder);
  pthread_attr_destroy(&attributes);
  if (error != 0) {
    // Entry never ran, so the reference is still owned here.
    delete holder;
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  HANDLE handle = VrRegisterHandle(thread);
  if (threadId) thread->SetTid(threadId);
  return handle;
}

std::shared_ptr<Thread> ThreadOf(HANDLE handle) { return VrLookupHandleAs<Thread>(handle); }

}  // namespace

HANDLE CreateThread(LPSECURITY_ATTRIBUTES, size_t stackSize, LPTHREAD_START_ROUTINE start, LPVOID parameter,
                    DWORD creationFlags, DWORD* threadId) {
  if (!start) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return StartThread(
      stackSize, [start, parameter] { return start(parameter); }, (creationFlags & CREATE_SUSPENDED) != 0, threadId);
}

uintptr_t _beginthreadex(void*, unsigned stackSize, unsigned (*start)(void*), void* argument, unsigned initFlags,
                         unsigned* threadId) {
  if (!start) return 0;
  DWORD id = 0;
  HANDLE handle = StartThread(
      stackSize, [start, argument] { return static_cast<DWORD>(start(argument)); }, (initFlags & CREATE_SUSPENDED) != 0,
      threadId ? &id : nullptr);
  if (threadId) *threadId = id;
  return reinterpret_cast<uintptr_t>(handle);
}

DWORD ResumeThread(HANDLE thread) {
  std::shared_ptr<Thread> object = ThreadOf(thread);
  return object ? object->Resume() : static_cast<DWORD>(-1);
}

BOOL SetThreadPriority(HANDLE thread, int priority) {
  if (thread == VR_CURRENT_THREAD_PSEUDO_HANDLE) {
    currentThreadPriority = priority;
    ApplyPriority(gettid(), priority);
    return TRUE;
  }
  std::shared_ptr<Thread> object = ThreadOf(thread);
  if (!object) return FALSE;
  object->SetPriority(priority);
  return TRUE;
}

int GetThreadPriority(HANDLE thread) {
  if (thread == VR_CURRENT_THREAD_PSEUDO_HANDLE) return currentThreadPriority;
  std::shared_ptr<Thread> object = ThreadOf(thread);
  return object ? object->Priority() : THREAD_PRIORITY_ERROR_RETURN;
}

BOOL GetExitCodeThread(HANDLE thread, DWORD* exitCode) {
  std::shared_ptr<Thread> object = ThreadOf(thread);
  if (!object || !exitCode) return FALSE;
  *exitCode = object->ExitCode();
  return TRUE;
}

HANDLE GetCurrentThread() { return VR_CURRENT_THREAD_PSEUDO_HANDLE; }

DWORD GetCurrentThreadId() { return static_cast<DWORD>(gettid()); }

DWORD GetCurrentProcessId() { return static_cast<DWORD>(getpid()); }

void Sleep(DWORD milliseconds) {
  // The user-interface thread goes on with the window work carried over to it.
  if (milliseconds != 0 && VrWaitPumpsHere()) {
    // There are no objects to wait for, so the timeout alone sets the length of the delay.
    VrWaitObjectsOr(nullptr, 0, false, milliseconds, nullptr);
    return;
  }
  if (milliseconds == 0)
    std::this_thread::yield();
  else
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}
