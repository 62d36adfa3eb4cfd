/*
 * Holds one process-wide handler atomically; a dispatch loads it once, so the null test and the
 * call use the same pointer.
 */
#include "platform/win/dispatch_guard.h"

#include <atomic>

namespace {

std::atomic<VrDispatchExceptionHandler> g_handler{nullptr};

}  // namespace

void VrSetDispatchExceptionHandler(VrDispatchExceptionHandler handler) { g_handler.store(handler); }

bool VrHandleDispatchException(HWND window, std::exception_ptr error) {
  const VrDispatchExceptionHandler handler = g_handler.load();
  return handler && handler(window, std::move(error));
}
