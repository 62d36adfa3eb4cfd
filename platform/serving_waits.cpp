/*
 * Expresses waits for conditions, locks and threads through the platform's object waits, which can
 * serve windows meanwhile. A condition is passed as a predicate with no handles, and the result 0
 * means it came true. Threads are held by handle and joined the same way.
 */
#include "platform/serving_waits.h"

#include <atomic>
#include <memory>
#include <system_error>

#include "platform/kernel_object.h"
#include "platform/sync.h"
#include "platform/thread.h"

namespace {

// While this is 0, an unlock skips waking the waiters.
std::atomic<int> g_lockWaiters{0};

DWORD RunBody(LPVOID body) {
  // The new thread owns the body and frees it when done.
  std::unique_ptr<std::function<void()>> owned(static_cast<std::function<void()>*>(body));
  (*owned)();
  return 0;
}

}  // namespace

bool VrWaitsServeWindows() { return VrWaitPumpsHere(); }

void VrServeWindows() {
  // A wait that is over at once still does the work that waits.
  VrWaitObjectsOr(nullptr, 0, false, 0, [] { return true; });
}

bool VrWaitUntil(const std::function<bool()>& ready, DWORD milliseconds) {
  return VrWaitObjectsOr(nullptr, 0, false, milliseconds, ready) == 0;
}

void VrWakeServingWaits() { VrWakeWaiters(); }

namespace vrwaits {

void CountLockWaiter(int delta) { g_lockWaiters.fetch_add(delta); }

void WakeLockWaiters() {
  if (g_lockWaiters.load() > 0) VrWakeWaiters();
}

}  // namespace vrwaits

VrThread::VrThread(std::function<void()> body) {
  auto* owned = new std::function<void()>(std::move(body));
  m_handle = CreateThread(nullptr, 0, &RunBody, owned, 0, nullptr);
  if (!m_handle) {
    // No thread started, so nobody else will free the body.
    delete owned;
    throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
  }
}

VrThread& VrThread::operator=(VrThread&& other) noexcept {
  if (this != &other) {
    // Our own thread must end before its handle is overwritten.
    Join();
    m_handle = other.m_handle;
    other.m_handle = nullptr;
  }
  return *this;
}

void VrThread::Join() {
  if (!m_handle) return;
  WaitForSingleObject(m_handle, INFINITE);
  CloseHandle(m_handle);
  // Makes a second Join, or the destructor after it, return at once.
  m_handle = nullptr;
}
