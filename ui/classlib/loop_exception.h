// What the class library's message loops (the modal loop of CDialog, the
// run loop of CWinApp) do with an exception that leaves a window procedure
// or an idle turn: the window layer's dispatch guard (its handler serves
// the layer's own loops too, message boxes and menus among them) reports it
// and the loop goes on with the next message. Without a handler, or when
// the handler does not take the exception, it goes on out of the loop. The
// loops run each step through VrGuardDispatch.
#pragma once

#include <exception>

#include "platform/win/dispatch_guard.h"
#include "platform/win/win.h"

using AfxLoopExceptionHandler = VrDispatchExceptionHandler;

inline void AfxSetLoopExceptionHandler(AfxLoopExceptionHandler handler) { VrSetDispatchExceptionHandler(handler); }

// The handler's answer; false without one.
inline bool AfxHandleLoopException(HWND window, std::exception_ptr error) {
  return VrHandleDispatchException(window, std::move(error));
}
