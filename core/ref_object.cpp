#include "core/ref_object.h"

int ClRefObject::Release() {
  // Release ordering publishes this thread's writes; the acquire fence makes
  // every other holder's writes visible to the destructor. The decrement
  // acquires too, so that ThreadSanitizer (which does not model fences)
  // sees the same order.
  if (m_refCount.fetch_sub(1, std::memory_order_acq_rel) - 1 > 0) return 0;
  std::atomic_thread_fence(std::memory_order_acquire);
  delete this;
  return 1;
}
