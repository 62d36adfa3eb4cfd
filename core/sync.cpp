/*
 * Maps Lock and Unlock onto Win32 waits, event signals and critical sections; ClAutoLock works
 * through that interface and treats a zero from Lock as failure.
 */
#include "core/sync.h"

#include "core/exception.h"

ClSyncHandle::~ClSyncHandle() {
  if (m_handle) CloseHandle(m_handle);
}

int ClSyncHandle::Lock(DWORD timeout) {
  if (!m_handle) return 0;
  const DWORD result = WaitForSingleObject(m_handle, timeout);
  // WAIT_ABANDONED also gives the waiter ownership, so it counts as taken.
  return result == WAIT_OBJECT_0 || result == WAIT_ABANDONED ? 1 : 0;
}

ClEvent::ClEvent(BOOL manualReset, BOOL initialState, const char* name) {
  m_handle = CreateEventA(nullptr, manualReset, initialState, name);
}

int ClEvent::Unlock() { return m_handle && SetEvent(m_handle) ? 1 : 0; }

ClCriticalSection::ClCriticalSection() { InitializeCriticalSection(&m_section); }

ClCriticalSection::~ClCriticalSection() { DeleteCriticalSection(&m_section); }

int ClCriticalSection::Lock(DWORD) {
  EnterCriticalSection(&m_section);
  return 1;
}

int ClCriticalSection::Unlock() {
  LeaveCriticalSection(&m_section);
  return 1;
}

ClAutoLock::ClAutoLock(ClSyncObject* lock) {
  if (!lock) return;
  if (!lock->Lock(INFINITE)) throw ClErrSynchronize();
  // Set only after Lock succeeded, so the destructor never unlocks a lock that was not taken.
  m_lock = lock;
}

ClAutoLock::~ClAutoLock() {
  if (m_lock) m_lock->Unlock();
}
