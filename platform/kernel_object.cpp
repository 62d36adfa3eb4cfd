/*
 * Turns HANDLE values into shared objects and lets threads wait on one or several of them. A wait
 * on a single object sleeps on that object's own condition variable, while waits on several share
 * one process-wide change counter, because a thread cannot sleep on many condition variables at
 * once. SignalChanged feeds both, so a state change reaches either kind of waiter. Being woken
 * grants nothing: each waiter tries again to take the signal under the object's lock, and goes
 * back to sleep if another thread was faster.
 */
#include "platform/kernel_object.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <unordered_map>
#include <vector>

#include "platform/last_error.h"

// Lets the multi-object wait hold several objects' locks at once, which the public TryTake cannot
// do since it locks and unlocks by itself. The two Locked calls need the lock from Lock to be
// still held.
struct VrKernelObjectAccess {
  static std::unique_lock<std::mutex> Lock(VrKernelObject& object) {
    return std::unique_lock<std::mutex>(object.m_lock);
  }
  static bool TryAcquireLocked(VrKernelObject& object) { return object.TryAcquireLocked(); }
  static void UndoAcquireLocked(VrKernelObject& object) { object.UndoAcquireLocked(); }
};

namespace {

using Clock = std::chrono::steady_clock;

struct HandleTable {
  std::mutex lock;
  std::unordered_map<HANDLE, std::shared_ptr<VrKernelObject>> objects;
  // Handle values are counted up in steps of 4 (never 0, never the pseudo
  // handles -1 and -2), so no two open handles are ever the same.
  uintptr_t next = 0x1000;
};

// Never destroyed: handles may be closed by static destructors of any module.
HandleTable& Table() {
  static HandleTable* table = new HandleTable;
  return *table;
}

// Any state change of any object, for waits on several objects at once.
struct AnyChange {
  std::mutex lock;
  std::condition_variable changed;
  uint64_t generation = 0;

  // Must be read before looking at the objects: a change that comes after the look then differs
  // from the value seen, and WaitAfter returns without sleeping.
  uint64_t Generation() {
    std::lock_guard<std::mutex> guard(lock);
    return generation;
  }

  // Waits until some object changes after the generation seen, or a short
  // slice has passed (which also picks up objects another process
  // signals); false once the deadline has passed.
  bool WaitAfter(uint64_t seen, Clock::time_point deadline) {
    const Clock::time_point now = Clock::now();
    if (now >= deadline) return false;
    const Clock::time_point until = std::min(deadline, now + std::chrono::milliseconds(20));
    std::unique_lock<std::mutex> guard(lock);
    changed.wait_until(guard, until, [&] { return generation != seen; });
    // Also true when the slice was cut short by the deadline, so the caller gets one last look at
    // the objects before the next call returns false.
    return true;
  }
};
AnyChange& Changes() {
  static AnyChange* changes = new AnyChange;
  return *changes;
}

std::atomic<bool (*)()> g_pumpsHere{nullptr};
std::atomic<void (*)()> g_pumpRun{nullptr};

// Runs the installed pump when the calling thread has one; true when it has.
bool PumpHere() {
  // The two pointers are stored one after the other, so a thread may see only the first of them
  // during an install; both are checked before use.
  bool (*pumpsHere)() = g_pumpsHere.load();
  void (*run)() = g_pumpRun.load();
  if (!pumpsHere || !run || !pumpsHere()) return false;
  run();
  return true;
}

// Takes every object at the same moment or none; `ordered` by address, so
// two such takes never hold the objects' locks crosswise.
bool TryTakeAll(const std::vector<VrKernelObject*>& ordered);

// INFINITE becomes the largest time point, which the waits can compare like any other deadline.
Clock::time_point DeadlineAfter(DWORD milliseconds) {
  return milliseconds == INFINITE ? Clock::time_point::max() : Clock::now() + std::chrono::milliseconds(milliseconds);
}

}  // namespace

void VrKernelObject::SignalChanged() {
  m_changed.notify_all();
  AnyChange& any = Changes();
  {
    // The count changes under the lock so that a waiter cannot miss it between testing the count
    // and falling asleep.
    std::lock_guard<std::mutex> guard(any.lock);
    ++any.generation;
  }
  any.changed.notify_all();
}

bool VrKernelObject::TryTake() {
  std::lock_guard<std::mutex> guard(m_lock);
  return TryAcquireLocked();
}

bool VrKernelObject::Wait(DWORD milliseconds) {
  const Clock::time_point deadline = DeadlineAfter(milliseconds);
  const DWORD poll = PollMilliseconds();
  std::unique_lock<std::mutex> guard(m_lock);
  for (;;) {
    // Tried before the clock is checked, so a timeout of 0 still takes an object that is signalled
    // now.
    if (TryAcquireLocked()) return true;
    const Clock::time_point now = Clock::now();
    if (now >= deadline) return false;
    Clock::time_point until = deadline;
    // With 100 ms left and a poll of 10, the thread sleeps at most 10 ms and then tries again. An
    // endless wait with polling also gets a finite time here, so the untimed wait is reached only
    // without polling.
    if (poll && until - now > std::chrono::milliseconds(poll)) until = now + std::chrono::milliseconds(poll);
    if (until == Clock::time_point::max())
      m_changed.wait(guard);
    else
      m_changed.wait_until(guard, until);
  }
}

int VrWaitAny(const std::shared_ptr<VrKernelObject>* objects, size_t count, DWORD milliseconds) {
  return VrWaitObjectsOr(objects, count, false, milliseconds, nullptr);
}

bool VrWaitAll(const std::shared_ptr<VrKernelObject>* objects, size_t count, DWORD milliseconds) {
  return VrWaitObjectsOr(objects, count, true, milliseconds, nullptr) == 0;
}

namespace {

bool TryTakeAll(const std::vector<VrKernelObject*>& ordered) {
  std::vector<std::unique_lock<std::mutex>> held;
  // Each object may appear only once, as a std::mutex must not be locked twice by the same thread.
  for (VrKernelObject* object : ordered) held.emplace_back(VrKernelObjectAccess::Lock(*object));
  // Counts the objects taken so far. If the third of three is not signalled, it stops at 2 and the
  // loop below gives back index 1, then 0, all before any lock is released, so no other thread
  // sees the partial take.
  size_t taken = 0;
  while (taken < ordered.size() && VrKernelObjectAccess::TryAcquireLocked(*ordered[taken])) ++taken;
  if (taken == ordered.size()) return true;
  while (taken > 0) VrKernelObjectAccess::UndoAcquireLocked(*ordered[--taken]);
  return false;
}

}  // namespace

int VrWaitObjectsOr(const std::shared_ptr<VrKernelObject>* objects, size_t count, bool all, DWORD milliseconds,
                    const std::function<bool()>& ready) {
  std::vector<VrKernelObject*> ordered;
  for (size_t i = 0; i < count; ++i) ordered.push_back(objects[i].get());
  std::sort(ordered.begin(), ordered.end());
  const Clock::time_point deadline = DeadlineAfter(milliseconds);
  AnyChange& any = Changes();
  for (;;) {
    // Read before the pump runs, so a change made by the pumped work itself leads to another look
    // at once.
    const uint64_t seen = any.Generation();
    PumpHere();
    // Gives one past the last index, for example 3 for three objects, which no taken object can
    // return.
    if (ready && ready()) return static_cast<int>(count);
    if (all) {
      // An empty list counts as never taken, so such a wait ends only by ready or by timeout.
      if (count > 0 && TryTakeAll(ordered)) return 0;
    } else {
      // When several objects are signalled, the lowest index wins and the others keep their
      // signals.
      for (size_t i = 0; i < count; ++i)
        if (objects[i]->TryTake()) return static_cast<int>(i);
    }
    if (!any.WaitAfter(seen, deadline)) return -1;
  }
}

void VrSetWaitPump(const VrWaitPump& pump) {
  g_pumpsHere = pump.pumpsHere;
  g_pumpRun = pump.run;
}

void VrWakeWaiters() {
  AnyChange& any = Changes();
  {
    std::lock_guard<std::mutex> guard(any.lock);
    ++any.generation;
  }
  any.changed.notify_all();
}

bool VrWaitPumpsHere() {
  bool (*pumpsHere)() = g_pumpsHere.load();
  return pumpsHere && pumpsHere();
}

HANDLE VrRegisterHandle(std::shared_ptr<VrKernelObject> object) {
  HandleTable& table = Table();
  std::lock_guard<std::mutex> guard(table.lock);
  HANDLE handle;
  do {
    handle = reinterpret_cast<HANDLE>(table.next);
    table.next += 4;
  } while (table.objects.count(handle));  // after a wrap-around, skip handles still open
  table.objects.emplace(handle, std::move(object));
  return handle;
}

std::shared_ptr<VrKernelObject> VrLookupHandle(HANDLE handle) {
  HandleTable& table = Table();
  std::lock_guard<std::mutex> guard(table.lock);
  auto found = table.objects.find(handle);
  if (found == table.objects.end()) return nullptr;
  return found->second;
}

bool VrLookupHandles(const HANDLE* handles, DWORD count, std::vector<std::shared_ptr<VrKernelObject>>& objects) {
  objects.clear();
  for (DWORD i = 0; i < count; ++i) {
    objects.push_back(VrLookupHandle(handles[i]));
    // On failure the list ends with a null entry after the objects found so far, so callers must
    // not use it.
    if (!objects.back()) {
      SetLastError(ERROR_INVALID_HANDLE);
      return false;
    }
  }
  return true;
}

bool VrCloseKernelHandle(HANDLE handle) {
  // Declared before the guard so that it is destroyed after the table is unlocked: if this was the
  // last reference, the object's destructor runs without the table lock held.
  std::shared_ptr<VrKernelObject> object;
  HandleTable& table = Table();
  std::lock_guard<std::mutex> guard(table.lock);
  auto found = table.objects.find(handle);
  if (found == table.objects.end()) return false;
  object = std::move(found->second);
  table.objects.erase(found);
  return true;
}

void VrSetInvalidHandleError() { SetLastError(ERROR_INVALID_HANDLE); }
