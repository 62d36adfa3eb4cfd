// What the class library's message loops (the modal loop of CDialog, the
// run loop of CWinApp) do with an exception that leaves a window procedure
// or an idle turn: the handler that the program installs reports it and the
// loop goes on with the next message. Without a handler, or when the
// handler does not take the exception, it goes on out of the loop.
#pragma once

#include <exception>

#include "platform/win/win.h"

// Called with the exception and the window the message was for (null for
// an idle turn); true when the exception was reported and the loop may go
// on.
using AfxLoopExceptionHandler = bool (*)(HWND window, std::exception_ptr error);

void AfxSetLoopExceptionHandler(AfxLoopExceptionHandler handler);

// The handler's answer; false without one.
bool AfxHandleLoopException(HWND window, std::exception_ptr error);

// Runs one step of a loop, the dispatch of `msg` (null for an idle turn);
// an exception out of it goes to the handler.
template <typename Step>
void AfxRunLoopStep(const MSG* msg, Step&& step) {
  try {
    step();
  } catch (...) {
    if (!AfxHandleLoopException(msg ? msg->hwnd : nullptr, std::current_exception())) throw;
  }
}
