// Waitable objects behind HANDLE values (events, semaphores, mutexes,
// threads). Internal to the platform layer: the program sees only the
// Win32-style calls of sync.h and thread.h.
#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/types.h"

class VrKernelObject {
 public:
  virtual ~VrKernelObject() = default;

  // Waits until the object is signalled and takes the signal where the kind
  // of object says so. false when the time ran out.
  bool Wait(DWORD milliseconds);
  // Takes the signal when the object is signalled now.
  bool TryTake();

 protected:
  // Called with m_lock held: whether the object is signalled; when it is,
  // takes the signal (auto-reset events, semaphores, mutex ownership).
  virtual bool TryAcquireLocked() = 0;
  // Called with m_lock held right after a TryAcquireLocked that succeeded:
  // gives back what it took (a wait for several objects that could not
  // take all of them).
  virtual void UndoAcquireLocked() = 0;
  // Objects that another process may signal are polled this often (0: never).
  virtual DWORD PollMilliseconds() const { return 0; }
  // Wakes every waiter after the state changed; call without m_lock held.
  void SignalChanged();

  std::mutex m_lock;

 private:
  // The waits on several objects take their locks together.
  friend struct VrKernelObjectAccess;

  std::condition_variable m_changed;
};

// The handle table: every registration gives a handle of its own (a named
// object opened twice has two handles, each closed on its own); the table
// keeps the object alive until its last handle is closed (waiters and
// running threads hold their own references).
HANDLE VrRegisterHandle(std::shared_ptr<VrKernelObject> object);
std::shared_ptr<VrKernelObject> VrLookupHandle(HANDLE handle);
// The objects of a wait's handle list; false with ERROR_INVALID_HANDLE when
// one handle names no object.
bool VrLookupHandles(const HANDLE* handles, DWORD count, std::vector<std::shared_ptr<VrKernelObject>>& objects);
bool VrCloseKernelHandle(HANDLE handle);

void VrSetInvalidHandleError();

// Waits until one of the objects can be taken; its index, or -1 on timeout.
int VrWaitAny(const std::shared_ptr<VrKernelObject>* objects, size_t count, DWORD milliseconds);
// Waits until all of the objects (each given once) can be taken at the same
// moment and takes them together; false on timeout, with nothing taken.
bool VrWaitAll(const std::shared_ptr<VrKernelObject>* objects, size_t count, DWORD milliseconds);

// Waits as VrWaitAny (all false) or VrWaitAll (all true) do, and also ends
// as soon as `ready` says so; `ready` is asked before each look at the
// objects, after every change of any object and at least every few
// milliseconds. The index of the object taken (0 when all were), the count
// when `ready` ended the wait, -1 on timeout.
int VrWaitObjectsOr(const std::shared_ptr<VrKernelObject>* objects, size_t count, bool all, DWORD milliseconds,
                    const std::function<bool()>& ready);

// Work that a thread goes on doing while it waits on objects. The window
// layer installs it: its user-interface thread, while it waits, still runs
// the toolkit work that other threads' window calls carry over to it, so a
// thread that waits for a worker never waits for itself.
struct VrWaitPump {
  bool (*pumpsHere)();  // whether the calling thread has such work
  void (*run)();        // does what is pending now
};
void VrSetWaitPump(const VrWaitPump& pump);
// Whether waits on the calling thread go on doing such work.
bool VrWaitPumpsHere();
// Wakes every wait on several objects (and every pumping wait) to look again:
// for changes that are not an object's, such as work carried to a thread.
void VrWakeWaiters();

// The object of a handle as the kind the caller needs; null, with the last
// error ERROR_INVALID_HANDLE, for a handle of another kind or none.
template <class T>
std::shared_ptr<T> VrLookupHandleAs(HANDLE handle) {
  std::shared_ptr<T> object = std::dynamic_pointer_cast<T>(VrLookupHandle(handle));
  if (!object) VrSetInvalidHandleError();
  return object;
}
