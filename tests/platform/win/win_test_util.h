// Helpers of the window layer's tests: a recording window class and a
// message pump with a deadline.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/win/dialog.h"
#include "platform/win/gdi.h"
#include "platform/win/message_loop.h"
#include "platform/win/test_support.h"
#include "platform/win/window.h"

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
