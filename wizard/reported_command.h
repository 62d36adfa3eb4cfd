// Runs a command of a window so that nothing thrown leaves its window
// procedure: a program error is shown in the error box over the window,
// anything else is dropped.
#pragma once

#include "core/exception.h"
#include "platform/win/win.h"

template <typename Command>
void RunReported(HWND owner, Command&& command) {
  try {
    command();
  } catch (const ClException& error) {
    error.Report(owner);
  } catch (...) {
  }
}
