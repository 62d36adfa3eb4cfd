// Tests wait for the condition they check, with a deadline generous enough
// for a machine loaded many times over, never for a fixed time.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

#include "platform/win/dialog.h"
#include "platform/win/message_loop.h"

namespace vrtest {

// How long a test waits for what must happen. A condition that holds ends
// the wait at once, so only a failing test ever waits this long.
inline constexpr std::chrono::milliseconds kPatience = std::chrono::seconds(30);

// Handles the calling thread's messages (and the toolkit's events) one at a
// time until `done` holds; false when `patience` passed first. A message
// that `preTranslate` takes (as a loop's pre-translation does) is not
// dispatched.
inline bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds patience = kPatience,
                      const std::function<bool(MSG*)>& preTranslate = nullptr) {
  const auto deadline = std::chrono::steady_clock::now() + patience;
  // How long an empty queue is waited on before the condition is asked again
  // (work of other threads changes it without a message).
  constexpr DWORD kIdleWaitMs = 2;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    MSG msg;
    // Peeking also runs the toolkit's events.
    if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (!preTranslate || !preTranslate(&msg)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
      }
    } else {
      MsgWaitForMultipleObjects(0, nullptr, FALSE, kIdleWaitMs, QS_ALLINPUT);
    }
  }
  return true;
}

// The same for a modeless dialog, whose keys go through IsDialogMessage.
inline bool PumpDialogUntil(HWND dialog, const std::function<bool()>& done,
                            std::chrono::milliseconds patience = kPatience) {
  return PumpUntil(done, patience, [dialog](MSG* msg) { return IsDialogMessageA(dialog, msg) != FALSE; });
}

// Waits, handling no messages, until `done` holds (work of other threads);
// false when `patience` passed first.
inline bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds patience = kPatience) {
  const auto deadline = std::chrono::steady_clock::now() + patience;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// Handles messages for a spell: only for checks that something does NOT
// happen meanwhile (a busy machine lets less happen, never more).
inline void PumpQuietSpell(std::chrono::milliseconds spell) {
  PumpUntil([] { return false; }, spell);
}

}  // namespace vrtest
