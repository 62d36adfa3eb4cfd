// The lock family: one interface over waitable handles (events) and
// critical sections, and the scope guard that takes a lock and gives it back.
#pragma once

#include "platform/critical_section.h"
#include "platform/sync.h"

class ClSyncObject {
 public:
  virtual ~ClSyncObject() = default;
  // Takes the lock, waiting at most the time (INFINITE allowed); non-zero
  // when it was taken.
  virtual int Lock(DWORD timeout) = 0;
  virtual int Unlock() = 0;
};

// A lock over a waitable handle; the destructor closes the handle.
class ClSyncHandle : public ClSyncObject {
 public:
  ClSyncHandle() = default;
  ClSyncHandle(const ClSyncHandle&) = delete;
  ClSyncHandle& operator=(const ClSyncHandle&) = delete;
  ~ClSyncHandle() override;

  // Waits on the handle; 1 when it was signalled. A wait that times out or
  // fails (no valid handle) returns 0: the lock is not taken.
  int Lock(DWORD timeout) override;
  virtual HANDLE GetHandle() const { return m_handle; }

 protected:
  HANDLE m_handle = nullptr;
};

// An event: how one thread signals another. Lock waits for the signal,
// Unlock gives it.
class ClEvent : public ClSyncHandle {
 public:
  explicit ClEvent(BOOL manualReset = FALSE, BOOL initialState = FALSE, const char* name = nullptr);
  int Unlock() override;
};

// A re-entrant lock of the process; taking it never fails.
class ClCriticalSection : public ClSyncObject {
 public:
  ClCriticalSection();
  ClCriticalSection(const ClCriticalSection&) = delete;
  ClCriticalSection& operator=(const ClCriticalSection&) = delete;
  ~ClCriticalSection() override;

  // Enters whatever the timeout; returns 1.
  int Lock(DWORD timeout) override;
  int Unlock() override;

 private:
  CRITICAL_SECTION m_section;
};

// Holds a lock for a scope: takes it without a time limit on construction
// (throwing ClErrSynchronize when that fails) and gives it back on
// destruction. A null lock holds nothing.
class ClAutoLock {
 public:
  explicit ClAutoLock(ClSyncObject* lock);
  explicit ClAutoLock(ClSyncObject& lock) : ClAutoLock(&lock) {}
  ClAutoLock(const ClAutoLock&) = delete;
  ClAutoLock& operator=(const ClAutoLock&) = delete;
  ~ClAutoLock();

 private:
  ClSyncObject* m_lock = nullptr;
};
