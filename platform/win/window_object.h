// The objects behind window handles: registered classes and windows, the
// handle table, and the helpers the rest of the layer shares.
#pragma once

#include <QImage>
#include <QRegion>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/win/window.h"

class QWidget;

namespace vrwin {

class HostWidget;

struct WindowClass {
  std::string name;  // as registered; compared case-insensitively
  ATOM atom = 0;
  UINT style = 0;
  WNDPROC proc = nullptr;
  int wndExtra = 0;
  HINSTANCE instance = nullptr;
  HICON icon = nullptr;
  HICON smallIcon = nullptr;
  HCURSOR cursor = nullptr;
  HBRUSH background = nullptr;
  std::string menuName;
  std::vector<uint8_t> classExtra;
};

// How a standard control shows itself: drawn by its window procedure into
// the window's backing image, or a toolkit widget inside the host widget.
enum class Embedded { None, LineEdit, TextEdit };

struct Window {
  HWND handle = nullptr;
  std::shared_ptr<WindowClass> cls;
  WNDPROC proc = nullptr;
  DWORD style = 0;
  DWORD exStyle = 0;
  LONG_PTR id = 0;  // child id, or the menu of a top-level window
  LONG_PTR userData = 0;
  HINSTANCE instance = nullptr;
  HWND parent = nullptr;       // null for top-level windows
  HWND owner = nullptr;        // top-level windows only
  std::vector<HWND> children;  // creation order: the tab order
  std::string text;
  RECT rect{};  // window rectangle: in the parent's client area, on the screen for top-level windows
  // The frame's widths as the window's WM_NCCALCSIZE chose them, when they
  // differ from what its styles give.
  bool ownInsets = false;
  RECT insets{};
  std::vector<uint8_t> extra;
  std::map<std::string, HANDLE> props;
  // Properties the layer keeps for itself, freed when the window goes.
  std::vector<std::pair<std::string, void (*)(HANDLE)>> ownedProps;
  DWORD thread = 0;
  HostWidget* widget = nullptr;  // on the toolkit thread
  QWidget* embedded = nullptr;   // toolkit control inside the widget, if any
  Embedded embeddedKind = Embedded::None;
  HMENU systemMenu = nullptr;

  // Painting: the window's pixels (window rectangle of a child, client area
  // of a top-level window) and what still needs WM_PAINT, in client
  // coordinates.
  QImage backing;
  QRegion invalid;
  bool eraseNeeded = false;
  bool inPaint = false;
  // The window paints all of its backing (VrSetWindowOpaque).
  bool opaque = false;
  // Counted by BeginPaint and by every invalidation, so that a WM_PAINT
  // sent or dispatched can tell what happened while it was handled.
  unsigned paintsBegun = 0;
  unsigned invalidations = 0;
  bool destroying = false;
  bool destroyed = false;
  bool sizeSent = false;
};

using WindowPtr = std::shared_ptr<Window>;

std::recursive_mutex& WindowLock();
WindowPtr FindWindowObject(HWND handle);
WindowPtr RegisterWindowObject(WindowPtr window);  // assigns the handle
void UnregisterWindowObject(HWND handle);
std::vector<WindowPtr> AllWindows();
// Windows that may have something to paint, in handle (creation) order:
// every invalidation names its window here, and the search for a window to
// paint drops the ones found clean, so it never walks all windows.
void AddPaintCandidate(HWND handle);
// The first candidate `accept` takes, under the table's lock; candidates
// gone or with nothing to paint are dropped on the way.
WindowPtr FindPaintCandidate(const std::function<bool(const Window&)>& accept);

std::shared_ptr<WindowClass> FindClass(LPCSTR nameOrAtom, HINSTANCE instance);
void RegisterBuiltinClasses();
ATOM AddBuiltinClass(const char* name, ATOM atom, UINT style, WNDPROC proc, int wndExtra, HBRUSH background,
                     HCURSOR cursor);

// Geometry.
bool IsTopLevel(const Window& w);
// Widths of the non-client frame on each side (left, top, right, bottom).
RECT NonClientInsets(DWORD style, DWORD exStyle, bool child);
// Flags the layer adds to WM_WINDOWPOSCHANGED: the client area kept its
// size, or its place; DefWindowProcA sends WM_SIZE and WM_MOVE unless set.
constexpr UINT kSwpNoClientSize = 0x0800;
constexpr UINT kSwpNoClientMove = 0x1000;
// Whether the window's size is held to the tracking limits of
// WM_GETMINMAXINFO (sizable frames and overlapped windows).
bool HasTrackingLimits(DWORD style);
// Asks the window for its tracking limits (defaults filled in first) and
// applies them to a size.
void ApplyTrackingLimits(HWND window, int* width, int* height);
// The frame widths of a window: its own, or those of its styles.
RECT FrameInsets(const Window& w);
// Client rectangle in window-relative coordinates.
RECT ClientRectInWindow(const Window& w);
// Where the client area starts inside the window's widget and backing image.
QPoint ClientOriginInWidget(const Window& w);
POINT ClientOriginOnScreen(const Window& w);
int Width(const RECT& r);
int Height(const RECT& r);

// Message sending that skips the public checks (the window object is known).
LRESULT Send(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Sends to the window's parent (WM_COMMAND notifications of controls).
void NotifyParent(HWND control, UINT code);

// Painting support.
void InvalidateClient(const WindowPtr& w, const QRegion& region, bool erase);
void FlushToScreen(const WindowPtr& w);  // shows the backing image
void EnsureBacking(Window& w);
// The largest size a window's toolkit widget and backing picture take: the
// largest tracking size, beyond which nothing is shown.
QSize LargestWidgetSize();
bool FindWindowToPaint(DWORD thread, HWND filter, HWND* out);
// Hands WM_PAINT to the window's procedure. A procedure that never called
// BeginPaint has the region it was asked to paint validated (so it does not
// get WM_PAINT forever), unless it invalidated again meanwhile; whatever was
// invalidated during the paint gives another WM_PAINT.
LRESULT HandOverPaint(const WindowPtr& w);

// Shows a top-level window's text as the toolkit window's title.
void ShowTitle(const WindowPtr& w);

// Focus, capture and active window of a thread (its input state).
HWND FocusOfThread(DWORD thread);
HWND CaptureOfThread(DWORD thread);
HWND ActiveOfThread(DWORD thread);

// Tells the dialog manager that a window of a dialog took the focus: the
// default button's frame follows it among the push buttons.
void FocusMovedInDialog(HWND focus);

// Keyboard state the input filter records.
void SetKeyDown(int vk, bool down);

}  // namespace vrwin
