// Helpers of the window layer's tests: a recording window class and a
// message pump with a deadline.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/win/test_support.h"
#include "platform/win/win.h"
#include "support/pump_until.h"

namespace wintest {

// Runs the message loop until `done`, or gives up after `timeoutMs`; true
// when done.
inline bool PumpUntil(const std::function<bool()>& done, int timeoutMs = vrtest::kPatience.count()) {
  return vrtest::PumpUntil(done, std::chrono::milliseconds(timeoutMs));
}

// Registers (once) a class whose procedure is `proc`, under `name`.
inline void RegisterTestClass(const char* name, WNDPROC proc, HBRUSH background = nullptr) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = proc;
  wc.lpszClassName = name;
  wc.hbrBackground = background;
  wc.cbWndExtra = 16;
  RegisterClassA(&wc);
}

}  // namespace wintest

namespace wintest {

// Runs a modeless dialog's loop until `done`.
inline bool PumpDialogUntil(HWND dialog, const std::function<bool()>& done, int timeoutMs = vrtest::kPatience.count()) {
  return vrtest::PumpDialogUntil(dialog, done, std::chrono::milliseconds(timeoutMs));
}

// Handles what is queued for a moment, then whatever is still queued
// (typed keys and posted work need not be done within the moment on a
// loaded machine; the queue must run empty within the usual patience).
inline void Settle(HWND dialog) {
  PumpDialogUntil(
      dialog, [] { return false; }, 60);
  PumpDialogUntil(dialog, [] {
    MSG queued;
    return PeekMessageA(&queued, nullptr, 0, 0, PM_NOREMOVE) == FALSE;
  });
}

inline std::string TempPath(const char* name) {
  const char* dir = getenv("TMPDIR");
  return std::string(dir ? dir : "/tmp") + "/" + name;
}

}  // namespace wintest
