/*
 * Implements Windows-style events, semaphores and mutexes, and the waits on them, over
 * VrKernelObject. Each kind supplies its own state, a way to take it and a way to undo the taking;
 * calls that make an object available change it under m_lock and then call SignalChanged with the
 * lock released. Create and open functions look up and publish names under one hold of the
 * NamedObjects lock, so threads racing for a name share one object. Named mutexes add file locks,
 * which carry ownership across processes.
 */
#include "platform/sync.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <map>
#include <string>
#include <thread>
#include <vector>

#include "platform/kernel_object.h"
#include "platform/last_error.h"
#include "platform/temp_path.h"

namespace {

// An auto-reset event is cleared by the acquire that succeeds, so one Set lets one wait through,
// and two Sets before a wait count as one. A manual-reset event stays signalled until Set(false).
class Event final : public VrKernelObject {
 public:
  Event(bool manualReset, bool signalled) : m_manualReset(manualReset), m_signalled(signalled) {}

  void Set(bool signalled) {
    {
      std::lock_guard<std::mutex> guard(m_lock);
      m_signalled = signalled;
    }
    // Clearing the flag cannot let a waiter through, so only signalling is announced.
    if (signalled) SignalChanged();
  }

 protected:
  bool TryAcquireLocked() override {
    if (!m_signalled) return false;
    if (!m_manualReset) m_signalled = false;
    return true;
  }
  void UndoAcquireLocked() override { m_signalled = true; }

 private:
  const bool m_manualReset;
  bool m_signalled;
};

// Keeps m_count between 0 and m_maximum: CreateSemaphoreA checks the starting values and Release
// refuses to go past the top.
class Semaphore final : public VrKernelObject {
 public:
  Semaphore(LONG count, LONG maximum) : m_count(count), m_maximum(maximum) {}

  bool Release(LONG release, LONG* previous) {
    {
      std::lock_guard<std::mutex> guard(m_lock);
      // Compares with the room left, because adding first could overflow LONG. With a count of 3
      // and a maximum of 5, releasing 2 passes, while 3 is refused and *previous stays untouched.
      if (release <= 0 || release > m_maximum - m_count) return false;
      if (previous) *previous = m_count;
      m_count += release;
    }
    SignalChanged();
    return true;
  }

 protected:
  bool TryAcquireLocked() override {
    if (m_count <= 0) return false;
    --m_count;
    return true;
  }
  void UndoAcquireLocked() override { ++m_count; }

 private:
  LONG m_count;
  const LONG m_maximum;
};

// Owned by one thread at a time, re-entrant. A named mutex also holds a
// shared lock on "<name>.mutex" in the temporary folder for as long as it is
// open (other processes see that it exists) and an exclusive lock on
// "<name>.owner" while a thread owns it.
class Mutex final : public VrKernelObject {
 public:
  // Takes over both descriptors; -1 for both makes a mutex without files, known to this process
  // only.
  Mutex(int existsFile, int ownerFile) : m_existsFile(existsFile), m_ownerFile(ownerFile) {}
  ~Mutex() override {
    if (m_ownerFile >= 0) close(m_ownerFile);
    if (m_existsFile >= 0) close(m_existsFile);
  }

  // Gives back one level of ownership; only the release that brings m_depth to 0 frees the mutex
  // and wakes waiters. False when the calling thread is not the owner.
  bool Release() {
    {
      std::lock_guard<std::mutex> guard(m_lock);
      if (m_depth == 0 || m_owner != std::this_thread::get_id()) return false;
      if (--m_depth > 0) return true;
      m_owner = std::thread::id();
      if (m_ownerFile >= 0) flock(m_ownerFile, LOCK_UN);
    }
    SignalChanged();
    return true;
  }

 protected:
  // The file lock belongs to the open file, which all threads here share, so it cannot tell them
  // apart. Owner and depth therefore decide between threads first, and the file is tried only when
  // no thread here owns the mutex.
  bool TryAcquireLocked() override {
    const std::thread::id self = std::this_thread::get_id();
    if (m_depth > 0) {
      if (m_owner != self) return false;
      ++m_depth;
      return true;
    }
    // Non-blocking, since a blocking flock would hold the caller beyond its timeout.
    if (m_ownerFile >= 0 && flock(m_ownerFile, LOCK_EX | LOCK_NB) != 0) return false;
    m_owner = self;
    m_depth = 1;
    return true;
  }
  void UndoAcquireLocked() override {
    if (--m_depth > 0) return;
    m_owner = std::thread::id();
    if (m_ownerFile >= 0) flock(m_ownerFile, LOCK_UN);
  }
  // A release in another process cannot call SignalChanged here, so a named mutex asks to be tried
  // again every 10 ms.
  DWORD PollMilliseconds() const override { return m_ownerFile >= 0 ? 10 : 0; }

 private:
  const int m_existsFile;
  const int m_ownerFile;
  std::thread::id m_owner;
  int m_depth = 0;
};

// Named objects of this process, by name (names are case-sensitive).
struct NamedObjects {
  std::mutex lock;
  std::map<std::string, std::weak_ptr<VrKernelObject>> byName;
};
// Never deleted, so the names stay usable while static objects are destroyed at exit.
NamedObjects& Names() {
  static NamedObjects* names = new NamedObjects;
  return *names;
}

// Null both for an unknown name and for one whose object is gone; such a stale entry stays until
// Publish overwrites it. The caller holds names.lock.
std::shared_ptr<VrKernelObject> FindNamedLocked(NamedObjects& names, const char* name) {
  auto found = names.byName.find(name);
  return found == names.byName.end() ? nullptr : found->second.lock();
}

// Separators become '_' so that a name adds no folder levels: "Global\App" gives
// "Global_App.mutex".
std::string LockFilePath(const char* name, const char* suffix) {
  std::string file;
  for (const char* p = name; *p; ++p) file += (*p == '/' || *p == '\\') ? '_' : *p;
  return VrTempFolder() + "/" + file + suffix;
}

// Opens the files of a named mutex and takes the shared "open" lock. Sets
// existedElsewhere when another process had it open.
std::shared_ptr<Mutex> OpenNamedMutexFiles(const char* name, bool* existedElsewhere) {
  const int exists = open(LockFilePath(name, ".mutex").c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (exists < 0) return nullptr;
  *existedElsewhere = flock(exists, LOCK_EX | LOCK_NB) != 0;
  flock(exists, LOCK_SH);  // downgrades our exclusive probe, or waits out a probe of another process
  // A second file is needed because being open and being owned are separate facts: many processes
  // may share the first lock while one holds this one exclusively.
  const int owner = open(LockFilePath(name, ".owner").c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (owner < 0) {
    close(exists);
    return nullptr;
  }
  return std::make_shared<Mutex>(exists, owner);
}

// Registers a new object under its name (when it has one) and returns its handle.
HANDLE Publish(std::shared_ptr<VrKernelObject> object, const char* name) {
  // The caller holds names.lock. The map stores a weak pointer, so a name alone does not keep its
  // object alive.
  if (name && *name) Names().byName[name] = object;
  return VrRegisterHandle(std::move(object));
}

// Returns a handle to the live object of that name, or publishes what make() builds. For an
// existing object make() is not called, so the creation arguments are ignored. All kinds share one
// set of names, and a name held by another kind fails.
template <class Kind, class Make>
HANDLE CreateNamed(const char* name, Make make) {
  NamedObjects& names = Names();
  std::lock_guard<std::mutex> guard(names.lock);
  if (name && *name) {
    if (std::shared_ptr<VrKernelObject> existing = FindNamedLocked(names, name)) {
      if (!std::dynamic_pointer_cast<Kind>(existing)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
      }
      SetLastError(ERROR_ALREADY_EXISTS);
      return VrRegisterHandle(existing);
    }
  }
  std::shared_ptr<Kind> object = make();
  if (!object) return nullptr;
  // Clears any earlier error, so a caller testing for ERROR_ALREADY_EXISTS is not misled.
  SetLastError(ERROR_SUCCESS);
  return Publish(object, name);
}

template <class Kind>
HANDLE OpenNamed(const char* name) {
  if (!name || !*name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  NamedObjects& names = Names();
  std::lock_guard<std::mutex> guard(names.lock);
  std::shared_ptr<VrKernelObject> existing = FindNamedLocked(names, name);
  if (!existing || !std::dynamic_pointer_cast<Kind>(existing)) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
  }
  return VrRegisterHandle(existing);
}

}  // namespace

HANDLE CreateEventA(LPSECURITY_ATTRIBUTES, BOOL manualReset, BOOL initialState, LPCSTR name) {
  return CreateNamed<Event>(name, [&] { return std::make_shared<Event>(manualReset != FALSE, initialState != FALSE); });
}

HANDLE OpenEventA(DWORD, BOOL, LPCSTR name) { return OpenNamed<Event>(name); }

BOOL SetEvent(HANDLE event) {
  std::shared_ptr<Event> object = VrLookupHandleAs<Event>(event);
  if (!object) return FALSE;
  object->Set(true);
  return TRUE;
}

BOOL ResetEvent(HANDLE event) {
  std::shared_ptr<Event> object = VrLookupHandleAs<Event>(event);
  if (!object) return FALSE;
  object->Set(false);
  return TRUE;
}

HANDLE CreateSemaphoreA(LPSECURITY_ATTRIBUTES, LONG initialCount, LONG maximumCount, LPCSTR name) {
  if (maximumCount <= 0 || initialCount < 0 || initialCount > maximumCount) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return CreateNamed<Semaphore>(name, [&] { return std::make_shared<Semaphore>(initialCount, maximumCount); });
}

BOOL ReleaseSemaphore(HANDLE semaphore, LONG releaseCount, LONG* previousCount) {
  std::shared_ptr<Semaphore> object = VrLookupHandleAs<Semaphore>(semaphore);
  if (!object) return FALSE;
  if (!object->Release(releaseCount, previousCount)) {
    // Release only reports failure, so the reason is worked out from the argument: -1 is invalid,
    // while a positive count was too large.
    SetLastError(releaseCount <= 0 ? ERROR_INVALID_PARAMETER : ERROR_TOO_MANY_POSTS);
    return FALSE;
  }
  return TRUE;
}

HANDLE CreateMutexA(LPSECURITY_ATTRIBUTES, BOOL initialOwner, LPCSTR name) {
  NamedObjects& names = Names();
  std::unique_lock<std::mutex> guard(names.lock);
  std::shared_ptr<Mutex> mutex;
  bool existed = false;
  if (name && *name) {
    if (std::shared_ptr<VrKernelObject> existing = FindNamedLocked(names, name)) {
      if (!std::dynamic_pointer_cast<Mutex>(existing)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
      }
      SetLastError(ERROR_ALREADY_EXISTS);  // the initial owner flag is ignored then
      return VrRegisterHandle(existing);
    }
    mutex = OpenNamedMutexFiles(name, &existed);
    if (!mutex) {
      SetLastError(ERROR_ACCESS_DENIED);
      return nullptr;
    }
  } else {
    mutex = std::make_shared<Mutex>(-1, -1);
  }
  HANDLE handle = Publish(mutex, name);
  // The mutex is already published, so another thread or process may own it first. Waiting with
  // names.lock held would then block every create and open by name.
  guard.unlock();
  if (initialOwner && !existed) mutex->Wait(INFINITE);
  // Set last, because the calls before it may change the error. On ERROR_ALREADY_EXISTS the caller
  // does not own the mutex, even if it asked to.
  SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return handle;
}

HANDLE OpenMutexA(DWORD, BOOL, LPCSTR name) {
  if (!name || !*name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  NamedObjects& names = Names();
  std::lock_guard<std::mutex> guard(names.lock);
  if (std::shared_ptr<VrKernelObject> existing = FindNamedLocked(names, name)) {
    if (!std::dynamic_pointer_cast<Mutex>(existing)) {
      SetLastError(ERROR_INVALID_HANDLE);
      return nullptr;
    }
    return VrRegisterHandle(existing);
  }
  // Another process has it open when it holds the shared lock of its file.
  const int probe = open(LockFilePath(name, ".mutex").c_str(), O_RDWR | O_CLOEXEC);
  if (probe < 0) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
  }
  // The exclusive lock is granted only when no process holds the shared one, which means the file
  // is merely left over from earlier use.
  const bool nobody = flock(probe, LOCK_EX | LOCK_NB) == 0;
  close(probe);
  if (nobody) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
  }
  bool existed = false;
  std::shared_ptr<Mutex> mutex = OpenNamedMutexFiles(name, &existed);
  if (!mutex) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  return Publish(mutex, name);
}

BOOL ReleaseMutex(HANDLE mutex) {
  std::shared_ptr<Mutex> object = VrLookupHandleAs<Mutex>(mutex);
  if (!object) return FALSE;
  if (!object->Release()) {
    SetLastError(ERROR_NOT_OWNER);
    return FALSE;
  }
  return TRUE;
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
  // The shared pointer keeps the object alive during the wait, even if another thread closes the
  // handle.
  std::shared_ptr<VrKernelObject> object = VrLookupHandle(handle);
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return WAIT_FAILED;
  }
  // A thread that must go on with carried-over work waits as for several objects.
  if (VrWaitPumpsHere()) return VrWaitAny(&object, 1, milliseconds) == 0 ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
  return object->Wait(milliseconds) ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
}

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds) {
  if (count == 0 || !handles) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  std::vector<std::shared_ptr<VrKernelObject>> objects;
  if (!VrLookupHandles(handles, count, objects)) return WAIT_FAILED;
  if (!waitAll) {
    const int index = VrWaitAny(objects.data(), objects.size(), milliseconds);
    return index < 0 ? WAIT_TIMEOUT : WAIT_OBJECT_0 + static_cast<DWORD>(index);
  }
  // All of them at once: each object may be named only once.
  for (DWORD i = 0; i < count; ++i)
    for (DWORD j = 0; j < i; ++j)
      if (objects[i] == objects[j]) {
        // Objects are compared, not handle values, so two handles to one object are refused as
        // well.
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
      }
  return VrWaitAll(objects.data(), objects.size(), milliseconds) ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
}

BOOL CloseHandle(HANDLE handle) {
  if (!VrCloseKernelHandle(handle)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}
