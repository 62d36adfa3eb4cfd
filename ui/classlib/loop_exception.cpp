/*
 * Holds one process-wide exception handler in an atomic, so it can be replaced while another
 * thread reports an error.
 */
#include "ui/classlib/loop_exception.h"

#include <atomic>

namespace {

std::atomic<AfxLoopExceptionHandler> g_handler{nullptr};

}  // namespace

void AfxSetLoopExceptionHandler(AfxLoopExceptionHandler handler) { g_handler.store(handler); }

bool AfxHandleLoopException(HWND window, std::exception_ptr error) {
  // Loaded once, so the pointer tested is the pointer called.
  const AfxLoopExceptionHandler handler = g_handler.load();
  return handler && handler(window, std::move(error));
}
