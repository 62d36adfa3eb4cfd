/*
 * Carries callables to the thread that called Start, as messages to a hidden window whose
 * procedure runs them there. Run lends a pointer and blocks; Post hands over a heap copy and does
 * not wait. Both share the window handle in g_relay and run the work on the calling thread while
 * it is null.
 */
#include "core/ui_thread_relay.h"

#include <atomic>
#include <cstdio>
#include <memory>
#include <string>

#include "platform/resources.h"
#include "platform/thread.h"
#include "platform/win/message_loop.h"
#include "platform/win/window.h"

namespace {

constexpr UINT kRunWork = WM_APP + 0x3F0;
constexpr UINT kRunPostedWork = WM_APP + 0x3F1;

std::atomic<HWND> g_relay{nullptr};

LRESULT CALLBACK RelayProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kRunWork) {
    (*reinterpret_cast<const std::function<void()>*>(lParam))();
    return 0;
  }
  if (message == kRunPostedWork) {
    // The message carries ownership of a posted callable; the unique_ptr frees it even when the
    // work throws.
    std::unique_ptr<std::function<void()>> work(reinterpret_cast<std::function<void()>*>(lParam));
    (*work)();
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

// The window class is named after the module that holds this code: the
// program and each plug-in have their own copy, and a plug-in's class goes
// when it stops, so no class is left whose procedure was unloaded with it.
HINSTANCE OwnModule() { return VrModuleFromAddress(reinterpret_cast<const void*>(&RelayProc)); }

std::string RelayClassName() {
  char name[64];
  std::snprintf(name, sizeof name, "VrUiThreadRelay:%p", static_cast<void*>(OwnModule()));
  return name;
}

}  // namespace

void ClUiThreadRelay::Start() {
  if (g_relay.load()) return;
  const std::string name = RelayClassName();
  WNDCLASSA windowClass{};
  windowClass.lpfnWndProc = RelayProc;
  windowClass.hInstance = OwnModule();
  windowClass.lpszClassName = name.c_str();
  RegisterClassA(&windowClass);
  g_relay.store(CreateWindowExA(0, name.c_str(), "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, OwnModule(), nullptr));
}

void ClUiThreadRelay::Stop() {
  // Clearing the handle first makes later calls run directly. The window must go before its class,
  // and DestroyWindow works only on the thread that created it.
  if (HWND relay = g_relay.exchange(nullptr)) {
    DestroyWindow(relay);
    UnregisterClassA(RelayClassName().c_str(), OwnModule());
  }
}

void ClUiThreadRelay::Run(const std::function<void()>& work) {
  HWND relay = g_relay.load();
  if (!relay || GetWindowThreadProcessId(relay, nullptr) == GetCurrentThreadId()) {
    work();
    return;
  }
  // SendMessageA returns after RelayProc has handled the message, so the caller's work outlives
  // its use.
  SendMessageA(relay, kRunWork, 0, reinterpret_cast<LPARAM>(&work));
}

void ClUiThreadRelay::Post(std::function<void()> work) {
  HWND relay = g_relay.load();
  if (!relay || GetWindowThreadProcessId(relay, nullptr) == GetCurrentThreadId()) {
    work();
    return;
  }
  auto posted = std::make_unique<std::function<void()>>(std::move(work));
  // Ownership passes only once the message is queued; otherwise posted still frees the callable.
  if (PostMessageA(relay, kRunPostedWork, 0, reinterpret_cast<LPARAM>(posted.get()))) posted.release();
}
