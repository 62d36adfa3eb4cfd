#include "core/ui_thread_relay.h"

#include <atomic>
#include <memory>

#include "platform/thread.h"
#include "platform/win/message_loop.h"
#include "platform/win/window.h"

namespace {

constexpr UINT kRunWork = WM_APP + 0x3F0;
constexpr UINT kRunPostedWork = WM_APP + 0x3F1;
constexpr char kRelayClass[] = "VrUiThreadRelay";

std::atomic<HWND> g_relay{nullptr};

LRESULT CALLBACK RelayProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kRunWork) {
    (*reinterpret_cast<const std::function<void()>*>(lParam))();
    return 0;
  }
  if (message == kRunPostedWork) {
    std::unique_ptr<std::function<void()>> work(reinterpret_cast<std::function<void()>*>(lParam));
    (*work)();
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace

void ClUiThreadRelay::Start() {
  if (g_relay.load()) return;
  WNDCLASSA windowClass{};
  windowClass.lpfnWndProc = RelayProc;
  windowClass.lpszClassName = kRelayClass;
  RegisterClassA(&windowClass);
  g_relay.store(CreateWindowExA(0, kRelayClass, "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr));
}

void ClUiThreadRelay::Stop() {
  if (HWND relay = g_relay.exchange(nullptr)) DestroyWindow(relay);
}

void ClUiThreadRelay::Run(const std::function<void()>& work) {
  HWND relay = g_relay.load();
  if (!relay || GetWindowThreadProcessId(relay, nullptr) == GetCurrentThreadId()) {
    work();
    return;
  }
  SendMessageA(relay, kRunWork, 0, reinterpret_cast<LPARAM>(&work));
}

void ClUiThreadRelay::Post(std::function<void()> work) {
  HWND relay = g_relay.load();
  if (!relay || GetWindowThreadProcessId(relay, nullptr) == GetCurrentThreadId()) {
    work();
    return;
  }
  auto posted = std::make_unique<std::function<void()>>(std::move(work));
  if (PostMessageA(relay, kRunPostedWork, 0, reinterpret_cast<LPARAM>(posted.get()))) posted.release();
}
