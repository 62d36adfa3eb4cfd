// Waits of the program's own that serve the window layer as its waits on
// objects do: on the user-interface thread (the toolkit's), a wait goes on
// doing the window work that other threads carry over to it, so a worker
// that makes or destroys a window while that thread waits for it can
// finish. On every other thread they are the plain waits.
//
// The rule (see platform/win/window.h): the user-interface thread never
// blocks outside the layer's waits while a thread that makes or destroys
// windows may be what it waits for. It joins threads with VrThread, takes
// locks such a thread may hold with VrMutex or VrRecursiveMutex (or a
// critical section), waits on conditions with VrWaitCondition and sleeps
// with Sleep.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

#include "platform/types.h"

// Whether waits on the calling thread do the window layer's carried-over work.
bool VrWaitsServeWindows();
// Does the carried-over window work that waits now, on such a thread.
void VrServeWindows();
// Waits until `ready` says so: it is asked at once, after every change of a
// waitable object, after VrWakeServingWaits and at least every few
// milliseconds. False when the time ran out first.
bool VrWaitUntil(const std::function<bool()>& ready, DWORD milliseconds = INFINITE);
// Makes the waits of VrWaitUntil ask again.
void VrWakeServingWaits();

namespace vrwaits {
// Locks waited for by a serving thread at the moment; their unlocking wakes it.
void CountLockWaiter(int delta);
void WakeLockWaiters();
}  // namespace vrwaits

// A standard mutex whose lock, on the user-interface thread, waits as the
// layer's waits do.
template <class Mutex>
class VrServingMutex : public Mutex {
 public:
  void lock() {
    if (Mutex::try_lock()) return;
    if (!VrWaitsServeWindows()) {
      Mutex::lock();
      return;
    }
    vrwaits::CountLockWaiter(1);
    VrWaitUntil([this] { return Mutex::try_lock(); });
    vrwaits::CountLockWaiter(-1);
  }
  void unlock() {
    Mutex::unlock();
    vrwaits::WakeLockWaiters();
  }
};
using VrMutex = VrServingMutex<std::mutex>;
using VrRecursiveMutex = VrServingMutex<std::recursive_mutex>;

// condition.wait(guard, ready), serving the window layer on the
// user-interface thread (it looks at `ready` again every few milliseconds
// there, besides each notification).
template <class Predicate>
void VrWaitCondition(std::condition_variable& condition, std::unique_lock<std::mutex>& guard, Predicate ready) {
  if (!VrWaitsServeWindows()) {
    condition.wait(guard, ready);
    return;
  }
  constexpr auto kLookAgain = std::chrono::milliseconds(2);
  while (!ready()) {
    condition.wait_for(guard, kLookAgain);
    guard.unlock();
    VrServeWindows();
    guard.lock();
  }
}

// The same with a limit: false when `ready` still said no after
// `milliseconds`.
template <class Predicate>
bool VrWaitConditionFor(std::condition_variable& condition, std::unique_lock<std::mutex>& guard,
                        std::chrono::milliseconds milliseconds, Predicate ready) {
  const auto deadline = std::chrono::steady_clock::now() + milliseconds;
  if (!VrWaitsServeWindows()) return condition.wait_until(guard, deadline, ready);
  constexpr auto kLookAgain = std::chrono::milliseconds(2);
  while (!ready()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    condition.wait_for(guard, kLookAgain);
    guard.unlock();
    VrServeWindows();
    guard.lock();
  }
  return true;
}

// A thread running `body`, joined through the layer's waits. Unlike
// std::thread, it is joined when it is destroyed or assigned over.
class VrThread {
 public:
  VrThread() = default;
  explicit VrThread(std::function<void()> body);
  VrThread(VrThread&& other) noexcept : m_handle(other.m_handle) { other.m_handle = nullptr; }
  VrThread& operator=(VrThread&& other) noexcept;
  VrThread(const VrThread&) = delete;
  VrThread& operator=(const VrThread&) = delete;
  ~VrThread() { Join(); }

  bool Joinable() const { return m_handle != nullptr; }
  // Waits for the thread to end (at once when none runs).
  void Join();

 private:
  HANDLE m_handle = nullptr;
};
