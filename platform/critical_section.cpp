#include "platform/critical_section.h"

#include <pthread.h>

#include "platform/kernel_object.h"
#include "platform/serving_waits.h"

static_assert(sizeof(pthread_mutex_t) <= sizeof(CRITICAL_SECTION::storage));
static_assert(alignof(pthread_mutex_t) <= alignof(CRITICAL_SECTION));

namespace {
pthread_mutex_t* MutexOf(LPCRITICAL_SECTION section) { return reinterpret_cast<pthread_mutex_t*>(section->storage); }
}  // namespace

void InitializeCriticalSection(LPCRITICAL_SECTION section) {
  pthread_mutexattr_t attributes;
  pthread_mutexattr_init(&attributes);
  pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
  pthread_mutex_init(MutexOf(section), &attributes);
  pthread_mutexattr_destroy(&attributes);
}

void DeleteCriticalSection(LPCRITICAL_SECTION section) { pthread_mutex_destroy(MutexOf(section)); }

// On the user-interface thread the wait for a section another thread holds
// goes on with the window work carried over to it (that thread may be
// making a window while it holds the section).
void EnterCriticalSection(LPCRITICAL_SECTION section) {
  pthread_mutex_t* mutex = MutexOf(section);
  if (pthread_mutex_trylock(mutex) == 0) return;
  if (!VrWaitPumpsHere()) {
    pthread_mutex_lock(mutex);
    return;
  }
  vrwaits::CountLockWaiter(1);
  VrWaitObjectsOr(nullptr, 0, false, INFINITE, [mutex] { return pthread_mutex_trylock(mutex) == 0; });
  vrwaits::CountLockWaiter(-1);
}

BOOL TryEnterCriticalSection(LPCRITICAL_SECTION section) {
  return pthread_mutex_trylock(MutexOf(section)) == 0 ? TRUE : FALSE;
}

void LeaveCriticalSection(LPCRITICAL_SECTION section) {
  pthread_mutex_unlock(MutexOf(section));
  vrwaits::WakeLockWaiters();
}
