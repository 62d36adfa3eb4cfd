// What every loop that dispatches messages does with an exception that
// leaves a window procedure, a timer procedure or an idle turn: the handler
// that the program registers reports it and the loop goes on with the next
// message. Without a handler, or when the handler does not take the
// exception, it goes on out of the loop. The window layer's own loops (the
// modal loop of dialogs and message boxes, popup menus, scroll-bar drags,
// window fades) and the program's loops all go through here.
#pragma once

#include <exception>

#include "platform/win/win_types.h"

// Called with the exception and the window the message was for (null for
// an idle turn or a thread message); true when the exception was reported
// and the loop may go on.
using VrDispatchExceptionHandler = bool (*)(HWND window, std::exception_ptr error);

void VrSetDispatchExceptionHandler(VrDispatchExceptionHandler handler);

// The handler's answer; false without one.
bool VrHandleDispatchException(HWND window, std::exception_ptr error);

// Runs one step of a loop, the dispatch of `msg` (null for an idle turn);
// an exception out of it goes to the handler.
template <typename Step>
void VrGuardDispatch(const MSG* msg, Step&& step) {
  try {
    step();
  } catch (...) {
    if (!VrHandleDispatchException(msg ? msg->hwnd : nullptr, std::current_exception())) throw;
  }
}
