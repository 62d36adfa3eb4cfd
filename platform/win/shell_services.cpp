/*
 * Provides help windows, opening of files and links through the desktop, window fades, and
 * termination signals turned into WM_CLOSE. A help request enters at HtmlHelpA; ShowHelpPage picks
 * the page, finds or makes the window, and ShowPageIn loads it. Clicked links come back through
 * FollowLink, which may load another page, message the parent or call ShellExecuteA. Signals pass
 * through a pipe to DeliverSignal, which shares the target window with VrCloseOnSignals. Browser
 * and opacity changes go through RunOnGui.
 */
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

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/native_path.h"
#include "platform/regular_file.h"
#include "platform/win/dispatch_guard.h"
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
// ShellExecute callers take a result above 32 as success.
constexpr UINT kShellOk = 42;
constexpr int kAnimationStepMs = 16;

// Help windows by "folder" (the plain window) or "folder>type"; the
// registered window types by "folder>type".
struct HelpWindowType {
  // The HHWIN_PARAM_ bits that say which other fields count; MakeHelpWindow uses its defaults for
  // the rest.
  DWORD valid = 0;
  DWORD properties = 0;
  DWORD styles = 0;
  DWORD exStyles = 0;
  RECT rect{};
  int showState = SW_SHOWNORMAL;
};
// Guards both maps. It is not recursive, so it is not held while windows are created or destroyed,
// as their handlers may ask for help again.
std::mutex g_helpLock;
// A handle can outlive its window here, so each one is checked with IsHelpWindow before use.
std::map<std::string, HWND> g_helpWindows;
std::map<std::string, HelpWindowType> g_helpTypes;

// The file's folder of pages and, after '>', its window type.
std::string HelpFolder(LPCSTR file, std::string* type = nullptr) {
  // For "guide.chm>main" the type becomes "main", and the pages are looked for in the folder named
  // by the path without ".chm". Without a '>' the caller's type string stays as it was.
  std::string path = file;
  size_t mark = path.find('>');
  if (mark != std::string::npos) {
    if (type) *type = path.substr(mark + 1);
    path.erase(mark);
  }
  std::string native = VrNativePath(path.c_str());
  size_t dot = native.rfind('.');
  size_t slash = native.rfind('/');
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash) &&
      strcasecmp(native.c_str() + dot, ".chm") == 0)
    native.erase(dot);
  return native;
}

// Window type names are matched without regard to case.
std::string TypeKey(const std::string& folder, std::string type) {
  // The cast to unsigned char matters because tolower is undefined for negative values other than
  // EOF.
  for (char& c : type) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return folder + ">" + type;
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

bool IsHelpWindow(HWND window) {
  // One byte more than the class name needs: a longer name with the same beginning is then cut one
  // character later and still compares as different.
  char name[sizeof kHelpClass + 1] = "";
  return window && IsWindow(window) && GetClassNameA(window, name, sizeof name) > 0 && strcmp(name, kHelpClass) == 0;
}

// "tcard:A,D" as its two numbers.
bool ParseTrainingCard(const std::string& link, WPARAM* action, LPARAM* data) {
  unsigned long a = 0, d = 0;
  int used = 0;
  // %n does not count as a converted field, so 2 means both numbers were read. Comparing its
  // offset with the length refuses trailing text: "tcard:3,7" is accepted at 9, "tcard:3,7x" is
  // not.
  if (std::sscanf(link.c_str(), "tcard:%lu,%lu%n", &a, &d, &used) != 2 || used != static_cast<int>(link.size()))
    return false;
  *action = static_cast<WPARAM>(a);
  *data = static_cast<LPARAM>(d);
  return true;
}

void ShowPageIn(HWND window, const std::string& path);

// A link clicked in a help window (on the toolkit's thread).
void FollowLink(HWND window, const QUrl& url) {
  const std::string link = url.toString().toStdString();
  WPARAM action = 0;
  LPARAM data = 0;
  // Training card links go to the parent window, web links to the desktop, and existing local
  // files open in the same help window. Other links are ignored.
  if (url.scheme().compare("tcard", Qt::CaseInsensitive) == 0) {
    if (ParseTrainingCard(link, &action, &data)) SendMessageA(GetParent(window), WM_TCARD, action, data);
  } else if (url.scheme().compare("http", Qt::CaseInsensitive) == 0 ||
             url.scheme().compare("https", Qt::CaseInsensitive) == 0) {
    ShellExecuteA(window, "open", link.c_str(), nullptr, nullptr, SW_SHOWDEFAULT);
  } else if (url.isLocalFile() && VrIsRegularFile(url.toLocalFile().toStdString().c_str())) {
    ShowPageIn(window, url.toLocalFile().toStdString());
  }
}

// Creates the frame and puts a text browser in it, without loading a page. A null type means the
// plain window, which ShowHelpPage shows itself; a typed one is shown here only if it registered a
// show state.
HWND MakeHelpWindow(HWND caller, const HelpWindowType* type) {
  RegisterHelpClass();
  DWORD style = WS_OVERLAPPEDWINDOW, exStyle = 0;
  int x = CW_USEDEFAULT, y = CW_USEDEFAULT, width = kHelpWidth, height = kHelpHeight;
  if (type) {
    if (type->valid & HHWIN_PARAM_STYLES) {
      // The registered styles are taken as they stand if the type declines the defaults or is a
      // child, which cannot carry an overlapped window's style. Otherwise they are added to the
      // defaults.
      const bool plain = (type->properties & HHWIN_PROP_NODEF_STYLES) || (type->styles & WS_CHILD);
      style = plain ? type->styles : type->styles | WS_OVERLAPPEDWINDOW;
    }
    if (type->valid & HHWIN_PARAM_EXSTYLES) exStyle = type->exStyles;
    if (type->valid & HHWIN_PARAM_RECT) {
      x = type->rect.left;
      y = type->rect.top;
      width = type->rect.right - type->rect.left;
      height = type->rect.bottom - type->rect.top;
    }
  }
  // A child needs its parent.
  if ((style & WS_CHILD) && !caller) return nullptr;
  HWND window = CreateWindowExA(exStyle, kHelpClass, "", style, x, y, width, height, caller, nullptr, nullptr, nullptr);
  if (!window) return nullptr;
  vrwin::WindowPtr w = vrwin::FindWindowObject(window);
  // The lambda uses locals by reference, so it relies on RunOnGui returning only after it has run.
  vrwin::RunOnGui([&] {
    auto* browser = new QTextBrowser(w->widget);
    // Otherwise the browser would load the target itself, and FollowLink could not decide where
    // each link goes.
    browser->setOpenLinks(false);
    // Followed once the click's own handling is over: what a link does may
    // change or destroy the help window.
    QObject::connect(
        browser, &QTextBrowser::anchorClicked, browser, [window](const QUrl& url) { FollowLink(window, url); },
        Qt::QueuedConnection);
    browser->show();
    // ShowPageIn finds the browser through this pointer.
    w->embedded = browser;
  });
  // Nothing moves or changes size; SWP_FRAMECHANGED makes the window work out its frame again now
  // that the browser is in place.
  SetWindowPos(window, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED | SWP_NOACTIVATE);
  if (type && (type->valid & HHWIN_PARAM_SHOWSTATE)) ShowWindow(window, type->showState);
  return window;
}

void ShowPageIn(HWND window, const std::string& path) {
  vrwin::WindowPtr w = vrwin::FindWindowObject(window);
  if (!w) return;
  vrwin::RunOnGui([&] {
    if (auto* browser = dynamic_cast<QTextBrowser*>(w->embedded))
      browser->setSource(QUrl::fromLocalFile(QString::fromStdString(path)));
  });
  // The window's text names the page shown.
  SetWindowTextA(window, path.substr(path.rfind('/') + 1).c_str());
}

HWND ShowHelpPage(HWND caller, LPCSTR file, const std::string& page) {
  std::string typeName;
  const std::string folder = HelpFolder(file, &typeName);
  std::string path = folder + "/" + page;
  // A missing topic falls back to the folder's index. If that is missing too, no window is made
  // and the caller gets null.
  if (!VrIsRegularFile(path.c_str())) path = folder + "/index.html";
  if (!VrIsRegularFile(path.c_str())) return nullptr;
  std::string key = folder;
  HelpWindowType type;
  bool typed = false;
  HWND window;
  {
    std::lock_guard<std::mutex> guard(g_helpLock);
    if (!typeName.empty()) {
      auto found = g_helpTypes.find(TypeKey(folder, typeName));
      // An unregistered type name is not an error: the request then uses the plain window under
      // the folder's own key.
      if (found != g_helpTypes.end()) {
        key = found->first;
        type = found->second;
        typed = true;
      }
    }
    // The first request for a key inserts a null handle, which IsHelpWindow rejects below, so a
    // window is made.
    window = g_helpWindows[key];
  }
  // A pane belongs to the window that asked for it.
  const bool child = typed && (type.valid & HHWIN_PARAM_STYLES) && (type.styles & WS_CHILD);
  if (!IsHelpWindow(window) || (child && GetParent(window) != caller)) {
    window = MakeHelpWindow(caller, typed ? &type : nullptr);
    if (!window) return nullptr;
    std::lock_guard<std::mutex> guard(g_helpLock);
    g_helpWindows[key] = window;
  }
  ShowPageIn(window, path);
  // A typed window keeps the show state it was registered with, while the plain one is shown on
  // each request.
  if (!typed) ShowWindow(window, SW_SHOWNORMAL);
  return window;
}

bool RegisterWindowType(LPCSTR file, const HH_WINTYPE* record) {
  // A record must reach at least to the end of nShowState, the last field read here. Comparing
  // with this instead of the full structure size also accepts shorter layouts of it.
  constexpr int kLeadingSize = static_cast<int>(offsetof(HH_WINTYPE, nShowState) + sizeof(int));
  if (!file || !record || record->cbStruct < kLeadingSize || record->fUniCodeStrings || !record->pszType ||
      !*record->pszType)
    return false;
  HelpWindowType type;
  type.valid = record->fsValidMembers;
  // Properties are dropped here unless marked valid, while the other fields are copied as given
  // and checked against the valid bits in MakeHelpWindow.
  type.properties = (type.valid & HHWIN_PARAM_PROPERTIES) ? record->fsWinProperties : 0;
  type.styles = record->dwStyles;
  type.exStyles = record->dwExStyles;
  type.rect = record->rcWindowPos;
  type.showState = record->nShowState;
  std::lock_guard<std::mutex> guard(g_helpLock);
  // Registering the same name again replaces the type, but windows already made keep their look.
  g_helpTypes[TypeKey(HelpFolder(file), record->pszType)] = type;
  return true;
}

// One step of an animation; on the toolkit's thread its events go on.
void WaitStep() {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kAnimationStepMs);
  // Other threads have no toolkit events to serve and can simply sleep.
  if (!vrwin::OnGuiThread()) {
    std::this_thread::sleep_until(until);
    return;
  }
  while (std::chrono::steady_clock::now() < until) vrwin::WaitOnGuiThread(until);
}

bool IsWebLink(const char* file) {
  return strncasecmp(file, "http://", 7) == 0 || strncasecmp(file, "https://", 8) == 0;
}

// How long the opener is watched for an early failure (no program for the
// file's type), and how often.
constexpr int kOpenerWatchMilliseconds = 2000;
// With a watch of 2000 this makes at most 100 polls.
constexpr int kOpenerPollMilliseconds = 20;
constexpr int kExecFailed = 127;

// kNoProcess means the watcher could not be started or waited for; kOpenerFailed means it ran and
// reported a failure.
enum class LaunchResult { kStarted, kNoProcess, kOpenerFailed };

// Starts the opener through an intermediate process, which watches it for a
// short while and then leaves it to init: an opener that cannot be run or
// ends with an error in that time (as one that finds no program for the
// file does) is a failure; one that ends well or still runs is not.
LaunchResult Launch(const std::string& opener, const std::string& argument) {
  // Built before the fork, so the child need not allocate: another thread may hold the allocator's
  // lock at that moment, and in the child it would never be released.
  std::vector<char*> argv{const_cast<char*>(opener.c_str()), const_cast<char*>(argument.c_str()), nullptr};
  const pid_t watcher = fork();
  if (watcher < 0) return LaunchResult::kNoProcess;
  if (watcher == 0) {
    const pid_t program = fork();
    // _exit leaves out exit handlers and the flushing of buffers copied from the parent, which
    // would otherwise happen twice.
    if (program < 0) _exit(1);
    if (program == 0) {
      execvp(argv[0], argv.data());
      // Reached only if execvp fails; the watcher sees the nonzero code and reports a failure.
      _exit(kExecFailed);
    }
    for (int waited = 0; waited < kOpenerWatchMilliseconds; waited += kOpenerPollMilliseconds) {
      int status = 0;
      const pid_t ended = waitpid(program, &status, WNOHANG);
      // An opener ended by a signal counts as failed too, since WIFEXITED is then false.
      if (ended == program) _exit(WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : 1);
      if (ended < 0) _exit(1);
      const timespec pause{0, kOpenerPollMilliseconds * 1000000L};
      nanosleep(&pause, nullptr);
    }
    // Still running after the whole watch counts as started. The caller waits in Launch until this
    // exit, so a long-lived opener holds it for about two seconds.
    _exit(0);
  }
  int status = 0;
  // A signal handler can interrupt the wait, which is then simply repeated.
  while (waitpid(watcher, &status, 0) < 0)
    if (errno != EINTR) return LaunchResult::kNoProcess;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? LaunchResult::kStarted : LaunchResult::kOpenerFailed;
}

// Termination signals through a pipe to the toolkit thread.
int g_signalPipe[2] = {-1, -1};
std::mutex g_signalLock;
HWND g_signalWindow = nullptr;
// Remembers a signal that found no window to close; VrCloseOnSignals delivers it once one is
// named.
bool g_signalPending = false;

// A handler may interrupt code that holds a lock, so it does no more than write a byte, which is
// async-signal-safe. If the pipe is full the byte is lost, but those already in it still wake the
// reader.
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
    // O_NONBLOCK keeps the handler from blocking on a full pipe and lets the drain loop end on an
    // empty one. If the pipe cannot be made, no handlers are installed and the signals keep their
    // earlier effect.
    if (pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    vrwin::RunOnGui([] {
      // Lives as long as the toolkit application.
      auto* notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read);
      QObject::connect(notifier, &QSocketNotifier::activated, [] {
        char bytes[16];
        // The pipe is emptied first, so signals that arrive close together give a single delivery.
        while (read(g_signalPipe[0], bytes, sizeof bytes) > 0) {
        }
        DeliverSignal();
      });
    });
    // Handlers are installed last, when the pipe they write to exists.
    struct sigaction action {};
    action.sa_handler = &OnSignal;
    sigemptyset(&action.sa_mask);
    // Interrupted system calls are restarted where possible, so fewer callers elsewhere see EINTR.
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
  });
}

}  // namespace

// The meaning of data depends on the command: a pointer to receive the cookie, a window type
// record, a context number or a page name.
HWND HtmlHelpA(HWND caller, LPCSTR file, UINT command, DWORD_PTR data) {
  switch (command) {
    case HH_INITIALIZE:
      if (data) *reinterpret_cast<DWORD*>(data) = kHelpCookie;
      return nullptr;
    case HH_CLOSE_ALL: {
      std::map<std::string, HWND> windows;
      {
        std::lock_guard<std::mutex> guard(g_helpLock);
        // Taking the whole map at once lets the windows be destroyed after the lock is released.
        windows.swap(g_helpWindows);
      }
      for (auto& [folder, window] : windows)
        if (IsHelpWindow(window)) DestroyWindow(window);
      return nullptr;
    }
    case HH_SET_WIN_TYPE:
      RegisterWindowType(file, reinterpret_cast<const HH_WINTYPE*>(data));
      return nullptr;
    case HH_HELP_CONTEXT:
      if (!file) return nullptr;
      // Context pages are named by number, so context 12 shows "12.html".
      return ShowHelpPage(caller, file, std::to_string(data) + ".html");
    case HH_DISPLAY_TOPIC:
      if (!file) return nullptr;
      return ShowHelpPage(caller, file, data ? reinterpret_cast<const char*>(data) : "index.html");
    default:
      return nullptr;
  }
}

HINSTANCE ShellExecuteA(HWND, LPCSTR verb, LPCSTR file, LPCSTR, LPCSTR, int) {
  auto result = [](UINT code) { return reinterpret_cast<HINSTANCE>(static_cast<UINT_PTR>(code)); };
  const bool explore = verb && strcasecmp(verb, "explore") == 0;
  // A null or empty verb means open; verbs other than open and explore are refused.
  if (verb && *verb && !explore && strcasecmp(verb, "open") != 0) return result(SE_ERR_NOASSOC);
  if (!file || !*file) return result(SE_ERR_FNF);
  std::string target;
  // A web link with the explore verb goes to the file branch, where its "://" makes it fail as not
  // found.
  if (IsWebLink(file) && !explore) {
    target = file;
  } else {
    target = VrNativePath(file);
    struct stat info {};
    // The name is tested as the caller gave it, so links of other schemes are refused instead of
    // being looked up as files.
    if (strstr(file, "://") || stat(target.c_str(), &info) != 0) return result(SE_ERR_FNF);
    // Exploring shows a folder in the desktop's file manager.
    if (explore && !S_ISDIR(info.st_mode)) return result(SE_ERR_FNF);
  }
  const char* own = std::getenv("VR_XDG_OPEN");
  // A non-empty VR_XDG_OPEN replaces the default opener.
  std::string opener = own && *own ? own : "xdg-open";
  switch (Launch(opener, target)) {
    case LaunchResult::kStarted:
      return result(kShellOk);
    case LaunchResult::kOpenerFailed:
      return result(SE_ERR_NOASSOC);  // nothing on this desktop opens it
    case LaunchResult::kNoProcess:
      break;
  }
  return result(SE_ERR_ACCESSDENIED);
}

BOOL AnimateWindow(HWND window, DWORD timeMs, DWORD flags) {
  vrwin::WindowPtr w = vrwin::FindWindowObject(window);
  if (!w) return FALSE;
  const bool hide = flags & AW_HIDE;
  // Fails when there is nothing to change: hiding a hidden window or showing a visible one.
  if (hide == !IsWindowVisible(window)) return FALSE;
  // Only AW_BLEND is animated; with other effects the window appears or disappears at once.
  const bool blend = flags & AW_BLEND;
  // Handlers run during the fade may destroy the window; the QPointer then turns null and
  // setOpacity does nothing.
  QPointer<vrwin::HostWidget> widget = w->widget;
  auto setOpacity = [&](double opacity) {
    vrwin::RunOnGui([&] {
      if (widget) widget->setWindowOpacity(opacity);
    });
  };
  if (!hide) {
    // Made transparent before it is shown, so it does not flash up at full opacity.
    if (blend) setOpacity(0.0);
    ShowWindow(window, (flags & AW_ACTIVATE) ? SW_SHOW : SW_SHOWNA);
    UpdateWindow(window);
  }
  if (blend && timeMs) {
    const auto start = std::chrono::steady_clock::now();
    const auto length = std::chrono::milliseconds(timeMs);
    for (;;) {
      const auto elapsed = std::chrono::steady_clock::now() - start;
      // Progress follows the clock, not the number of steps, so slow painting does not lengthen
      // the fade. After 50 of 200 ms it is 0.25: opacity 0.25 when showing, 0.75 when hiding.
      const double fraction = std::min(1.0, std::chrono::duration<double>(elapsed) / length);
      setOpacity(hide ? 1.0 - fraction : fraction);
      // Checked after the opacity is set, so the fade ends exactly at 1.0 or 0.0.
      if (fraction >= 1.0) break;
      MSG msg;
      // The window paints while it fades: its own paint messages, and the
      // toolkit's work that puts the picture on the screen.
      while (PeekMessageA(&msg, window, WM_PAINT, WM_PAINT, PM_REMOVE)) {
        // The quit request passes any filter: it stays for the caller's loop.
        if (msg.message == WM_QUIT) {
          PostQuitMessage(static_cast<int>(msg.wParam));
          // This leaves only the paint loop; the fade itself runs to its end.
          break;
        }
        VrGuardDispatch(&msg, [&] { DispatchMessageA(&msg); });
      }
      WaitStep();
    }
  }
  if (hide) {
    ShowWindow(window, SW_HIDE);
    // Restored once hidden, so that a later plain ShowWindow does not bring up a transparent
    // window.
    setOpacity(1.0);
  }
  return TRUE;
}

// Names the one window that signals close, replacing any earlier one. With null, later signals are
// held until another window is named.
void VrCloseOnSignals(HWND window) {
  InstallSignals();
  std::lock_guard<std::mutex> guard(g_signalLock);
  g_signalWindow = window;
  if (window && g_signalPending) {
    // Cleared before posting, so a held signal closes one window only.
    g_signalPending = false;
    PostMessageA(window, WM_CLOSE, 0, 0);
  }
}
