#include "platform/win/shell_services.h"

#include <QFile>
#include <QPointer>
#include <QSocketNotifier>
#include <QTextBrowser>
#include <QUrl>

#include <fcntl.h>
#include <signal.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/native_path.h"
#include "platform/win/gui_thread.h"
#include "platform/win/host_widget.h"
#include "platform/win/message_loop.h"
#include "platform/win/messages.h"
#include "platform/win/ui_resources.h"
#include "platform/win/window.h"
#include "platform/win/window_object.h"

namespace {

constexpr char kHelpClass[] = "VrHelpWindow";
constexpr int kHelpWidth = 640, kHelpHeight = 480;
constexpr DWORD kHelpCookie = 0x48480001;
constexpr UINT kShellOk = 42;
constexpr int kAnimationStepMs = 16;

// One help window per page folder.
std::mutex g_helpLock;
std::map<std::string, HWND> g_helpWindows;

std::string HelpFolder(LPCSTR file) {
  std::string path = file;
  size_t type = path.find('>');
  if (type != std::string::npos) path.erase(type);
  std::string native = VrNativePath(path.c_str());
  size_t dot = native.rfind('.');
  size_t slash = native.rfind('/');
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash) &&
      strcasecmp(native.c_str() + dot, ".chm") == 0)
    native.erase(dot);
  return native;
}

bool IsFile(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

void RegisterHelpClass() {
  static std::once_flag once;
  std::call_once(once, [] {
    WNDCLASSA cls{};
    cls.lpfnWndProc = DefWindowProcA;
    cls.lpszClassName = kHelpClass;
    cls.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    RegisterClassA(&cls);
  });
}

HWND ShowHelpPage(HWND caller, const std::string& folder, const std::string& page) {
  std::string path = folder + "/" + page;
  if (!IsFile(path)) path = folder + "/index.html";
  if (!IsFile(path)) return nullptr;
  RegisterHelpClass();
  HWND window;
  {
    std::lock_guard<std::mutex> guard(g_helpLock);
    window = g_helpWindows[folder];
  }
  if (!window || !IsWindow(window)) {
    window = CreateWindowExA(0, kHelpClass, "Help", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, kHelpWidth,
                             kHelpHeight, caller, nullptr, nullptr, nullptr);
    if (!window) return nullptr;
    vrwin::WindowPtr w = vrwin::FindWindowObject(window);
    vrwin::RunOnGui([&] {
      auto* browser = new QTextBrowser(w->widget);
      browser->setOpenExternalLinks(false);
      browser->show();
      w->embedded = browser;
    });
    SetWindowPos(window, nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED | SWP_NOACTIVATE);
    std::lock_guard<std::mutex> guard(g_helpLock);
    g_helpWindows[folder] = window;
  }
  vrwin::WindowPtr w = vrwin::FindWindowObject(window);
  vrwin::RunOnGui([&] {
    if (auto* browser = dynamic_cast<QTextBrowser*>(w->embedded))
      browser->setSource(QUrl::fromLocalFile(QString::fromStdString(path)));
  });
  // The title names the page shown.
  SetWindowTextA(window, path.substr(path.rfind('/') + 1).c_str());
  ShowWindow(window, SW_SHOWNORMAL);
  return window;
}

// One step of an animation; on the toolkit's thread its events go on.
void WaitStep() {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kAnimationStepMs);
  if (!vrwin::OnGuiThread()) {
    std::this_thread::sleep_until(until);
    return;
  }
  while (std::chrono::steady_clock::now() < until) vrwin::WaitOnGuiThread(until);
}

bool IsWebLink(const char* file) {
  return strncasecmp(file, "http://", 7) == 0 || strncasecmp(file, "https://", 8) == 0;
}

// Starts the opener detached (its child is reaped at once, the opener by
// init).
bool Launch(const std::string& opener, const std::string& argument) {
  std::vector<char*> argv{const_cast<char*>(opener.c_str()), const_cast<char*>(argument.c_str()), nullptr};
  pid_t child = fork();
  if (child < 0) return false;
  if (child == 0) {
    pid_t grandchild = fork();
    if (grandchild == 0) {
      execvp(argv[0], argv.data());
      _exit(127);
    }
    _exit(grandchild < 0 ? 1 : 0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Termination signals through a pipe to the toolkit thread.
int g_signalPipe[2] = {-1, -1};
std::mutex g_signalLock;
HWND g_signalWindow = nullptr;
bool g_signalPending = false;

void OnSignal(int) {
  const char byte = 1;
  [[maybe_unused]] ssize_t written = write(g_signalPipe[1], &byte, 1);
}

void DeliverSignal() {
  std::lock_guard<std::mutex> guard(g_signalLock);
  if (g_signalWindow && IsWindow(g_signalWindow))
    PostMessageA(g_signalWindow, WM_CLOSE, 0, 0);
  else
    g_signalPending = true;
}

void InstallSignals() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    vrwin::RunOnGui([] {
      // Lives as long as the toolkit application.
      auto* notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read);
      QObject::connect(notifier, &QSocketNotifier::activated, [] {
        char bytes[16];
        while (read(g_signalPipe[0], bytes, sizeof bytes) > 0) {
        }
        DeliverSignal();
      });
    });
    struct sigaction action {};
    action.sa_handler = &OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
  });
}

}  // namespace

HWND HtmlHelpA(HWND caller, LPCSTR file, UINT command, DWORD_PTR data) {
  switch (command) {
    case HH_INITIALIZE:
      if (data) *reinterpret_cast<DWORD*>(data) = kHelpCookie;
      return nullptr;
    case HH_CLOSE_ALL: {
      std::map<std::string, HWND> windows;
      {
        std::lock_guard<std::mutex> guard(g_helpLock);
        windows.swap(g_helpWindows);
      }
      for (auto& [folder, window] : windows)
        if (IsWindow(window)) DestroyWindow(window);
      return nullptr;
    }
    case HH_HELP_CONTEXT:
      if (!file) return nullptr;
      return ShowHelpPage(caller, HelpFolder(file), std::to_string(data) + ".html");
    case HH_DISPLAY_TOPIC:
      if (!file) return nullptr;
      return ShowHelpPage(caller, HelpFolder(file), data ? reinterpret_cast<const char*>(data) : "index.html");
    default:
      return nullptr;
  }
}

HINSTANCE ShellExecuteA(HWND, LPCSTR verb, LPCSTR file, LPCSTR, LPCSTR, int) {
  auto result = [](UINT code) { return reinterpret_cast<HINSTANCE>(static_cast<UINT_PTR>(code)); };
  const bool explore = verb && strcasecmp(verb, "explore") == 0;
  if (verb && *verb && !explore && strcasecmp(verb, "open") != 0) return result(SE_ERR_NOASSOC);
  if (!file || !*file) return result(SE_ERR_FNF);
  std::string target;
  if (IsWebLink(file) && !explore) {
    target = file;
  } else {
    target = VrNativePath(file);
    struct stat info {};
    if (strstr(file, "://") || stat(target.c_str(), &info) != 0) return result(SE_ERR_FNF);
    // Exploring shows a folder in the desktop's file manager.
    if (explore && !S_ISDIR(info.st_mode)) return result(SE_ERR_FNF);
  }
  const char* own = std::getenv("VR_XDG_OPEN");
  std::string opener = own && *own ? own : "xdg-open";
  return Launch(opener, target) ? result(kShellOk) : result(SE_ERR_ACCESSDENIED);
}

BOOL AnimateWindow(HWND window, DWORD timeMs, DWORD flags) {
  vrwin::WindowPtr w = vrwin::FindWindowObject(window);
  if (!w) return FALSE;
  const bool hide = flags & AW_HIDE;
  if (hide == !IsWindowVisible(window)) return FALSE;
  const bool blend = flags & AW_BLEND;
  QPointer<vrwin::HostWidget> widget = w->widget;
  auto setOpacity = [&](double opacity) {
    vrwin::RunOnGui([&] {
      if (widget) widget->setWindowOpacity(opacity);
    });
  };
  if (!hide) {
    if (blend) setOpacity(0.0);
    ShowWindow(window, (flags & AW_ACTIVATE) ? SW_SHOW : SW_SHOWNA);
    UpdateWindow(window);
  }
  if (blend && timeMs) {
    const auto start = std::chrono::steady_clock::now();
    const auto length = std::chrono::milliseconds(timeMs);
    for (;;) {
      const auto elapsed = std::chrono::steady_clock::now() - start;
      const double fraction = std::min(1.0, std::chrono::duration<double>(elapsed) / length);
      setOpacity(hide ? 1.0 - fraction : fraction);
      if (fraction >= 1.0) break;
      MSG msg;
      // The window paints while it fades: its own paint messages, and the
      // toolkit's work that puts the picture on the screen.
      while (PeekMessageA(&msg, window, WM_PAINT, WM_PAINT, PM_REMOVE)) {
        // The quit request passes any filter: it stays for the caller's loop.
        if (msg.message == WM_QUIT) {
          PostQuitMessage(static_cast<int>(msg.wParam));
          break;
        }
        DispatchMessageA(&msg);
      }
      WaitStep();
    }
  }
  if (hide) {
    ShowWindow(window, SW_HIDE);
    setOpacity(1.0);
  }
  return TRUE;
}

void VrCloseOnSignals(HWND window) {
  InstallSignals();
  std::lock_guard<std::mutex> guard(g_signalLock);
  g_signalWindow = window;
  if (window && g_signalPending) {
    g_signalPending = false;
    PostMessageA(window, WM_CLOSE, 0, 0);
  }
}
