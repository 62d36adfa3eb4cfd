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

namespace wintest {

// Runs the message loop until `done` or two seconds pass; true when done.
inline bool PumpUntil(const std::function<bool()>& done, int timeoutMs = 2000) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    MSG msg;
    if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  return true;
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
inline bool PumpDialogUntil(HWND dialog, const std::function<bool()>& done, int timeoutMs = 2000) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    MSG msg;
    if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (!IsDialogMessageA(dialog, &msg)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
      }
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  return true;
}

// Handles what is queued for a moment.
inline void Settle(HWND dialog) {
  PumpDialogUntil(
      dialog, [] { return false; }, 60);
}

inline std::string TempPath(const char* name) {
  const char* dir = getenv("TMPDIR");
  return std::string(dir ? dir : "/tmp") + "/" + name;
}

}  // namespace wintest
