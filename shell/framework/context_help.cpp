/*
 * Keeps one help handler for the whole process behind a mutex, and shows a message box for windows
 * that get no help. Registering replaces the earlier handler. Asking works on a copy, so a call
 * already under way finishes with the handler it started with.
 */
#include "shell/framework/context_help.h"

#include <mutex>
#include <string>
#include <utility>

#include "resources/VistrelleRizurez/resource_ids.h"

namespace {

constexpr int kMessageMax = 256;

struct HelpRegistration {
  std::mutex lock;
  std::function<BOOL(UINT)> handler;
};

// The local static is built on first use, so registering works even during static initialisation.
HelpRegistration& Registration() {
  static HelpRegistration registration;
  return registration;
}

}  // namespace

void SetFrameworkContextHelp(std::function<BOOL(UINT helpId)> handler) {
  HelpRegistration& registration = Registration();
  std::lock_guard<std::mutex> guard(registration.lock);
  registration.handler = std::move(handler);
}

BOOL AskFrameworkContextHelp(UINT helpId) {
  std::function<BOOL(UINT)> handler;
  {
    HelpRegistration& registration = Registration();
    std::lock_guard<std::mutex> guard(registration.lock);
    handler = registration.handler;
  }
  // Called outside the lock: the handler may show a window and register again.
  return handler ? handler(helpId) : FALSE;
}

void ShowHelpNotStarted(HWND owner) {
  char text[kMessageMax] = {};
  ::LoadStringA(::GetModuleHandleA(nullptr), IDS_HELP_NOT_STARTED, text, kMessageMax);
  ::MessageBoxA(owner, text, nullptr, MB_OK | MB_ICONEXCLAMATION);
}
