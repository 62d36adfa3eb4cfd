// Creation, destruction, longs, tree, state and geometry of windows.
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <iterator>
#include <limits>
#include <map>
#include <mutex>

#include "platform/win/backing_pool.h"
#include "platform/win/dialog.h"
#include "platform/win/gdi.h"
#include "platform/win/gui_thread.h"
#include "platform/win/host_widget.h"
#include "platform/win/message_loop.h"
#include "platform/win/mouse_tracking.h"
#include "platform/win/size_hints.h"
#include "platform/win/thread_queue.h"
#include "platform/win/window_object.h"

namespace vrwin {

int Width(const RECT& r) { return r.right - r.left; }
int Height(const RECT& r) { return r.bottom - r.top; }

// A WS_CHILD window without a parent also counts as top-level; for these `rect` is in screen
// coordinates, for the others it is relative to the parent's client area.
bool IsTopLevel(const Window& w) { return !(w.style & WS_CHILD) || !w.parent; }

// Gives the thickness of the frame on each side, not a rectangle. WS_CAPTION is made of two bits,
// one of them WS_DLGFRAME, so it is compared as a whole, and a child that has it gets the fixed
// frame without a title bar unless it has WS_THICKFRAME. A child with WS_BORDER, WS_EX_CLIENTEDGE
// and WS_VSCROLL has 1 + 2 = 3 on the left and 3 plus the bar's width on the right.
RECT NonClientInsets(DWORD style, DWORD exStyle, bool child) {
  int frame = 0;
  int caption = 0;
  if (!child && (style & WS_CAPTION) == WS_CAPTION) {
    caption = GetSystemMetrics(SM_CYCAPTION);
    frame = (style & WS_THICKFRAME) ? GetSystemMetrics(SM_CXFRAME) : GetSystemMetrics(SM_CXFIXEDFRAME);
  } else if (style & WS_THICKFRAME) {
    frame = GetSystemMetrics(SM_CXFRAME);
  } else if ((style & WS_DLGFRAME) || (exStyle & WS_EX_DLGMODALFRAME)) {
    frame = GetSystemMetrics(SM_CXFIXEDFRAME);
  } else if (style & WS_BORDER) {
    frame = 1;
  }
  if (exStyle & WS_EX_CLIENTEDGE) frame += 2;
  if (exStyle & WS_EX_STATICEDGE) frame += 1;
  // A child window's own scroll bars lie inside its frame.
  const int vertical = child && (style & WS_VSCROLL) ? GetSystemMetrics(SM_CXVSCROLL) : 0;
  const int horizontal = child && (style & WS_HSCROLL) ? GetSystemMetrics(SM_CYHSCROLL) : 0;
  return RECT{frame, frame + caption, frame + vertical, frame + horizontal};
}

// Insets the window chose itself in WM_NCCALCSIZE win; otherwise they are worked out anew from the
// current styles at each call, so a style change shows up in them at once.
RECT FrameInsets(const Window& w) {
  return w.ownInsets ? w.insets : NonClientInsets(w.style, w.exStyle, !IsTopLevel(w));
}

bool HasTrackingLimits(DWORD style) { return (style & WS_THICKFRAME) || !(style & (WS_POPUP | WS_CHILD)); }

// Fills in the system's limits, lets the window change them in WM_GETMINMAXINFO, then fits the
// size. The minimum is applied last: with a minimum of 200 and a maximum of 100 the result is 200.
void ApplyTrackingLimits(HWND window, int* width, int* height) {
  WindowPtr w = FindWindowObject(window);
  if (!w) return;
  const RECT frame = NonClientInsets(w->style, w->exStyle, false);
  MINMAXINFO limits{};
  // Maximized, the side frames lie just off the screen.
  limits.ptMaxSize =
      POINT{GetSystemMetrics(SM_CXSCREEN) + 2 * frame.left, GetSystemMetrics(SM_CYSCREEN) + 2 * frame.left};
  limits.ptMaxPosition = POINT{-frame.left, -frame.left};
  limits.ptMinTrackSize = POINT{GetSystemMetrics(SM_CXMINTRACK), GetSystemMetrics(SM_CYMINTRACK)};
  limits.ptMaxTrackSize = POINT{GetSystemMetrics(SM_CXMAXTRACK), GetSystemMetrics(SM_CYMAXTRACK)};
  Send(window, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
  // The largest size wins over the smallest when the two cross.
  *width =
      std::max(std::min(*width, static_cast<int>(limits.ptMaxTrackSize.x)), static_cast<int>(limits.ptMinTrackSize.x));
  *height =
      std::max(std::min(*height, static_cast<int>(limits.ptMaxTrackSize.y)), static_cast<int>(limits.ptMinTrackSize.y));
}

// In coordinates relative to the window's own corner. A 100 by 50 window with insets 3, 3, 19, 3
// gives 3, 3, 81, 47; when the frame is thicker than the window the result is empty instead of
// inside out.
RECT ClientRectInWindow(const Window& w) {
  const RECT in = FrameInsets(w);
  RECT r{in.left, in.top, Width(w.rect) - in.right, Height(w.rect) - in.bottom};
  if (r.right < r.left) r.right = r.left;
  if (r.bottom < r.top) r.bottom = r.top;
  return r;
}

// PlaceWidget gives a top-level widget just the client area, so the origin there is zero. A
// child's widget covers the whole window with its frame.
QPoint ClientOriginInWidget(const Window& w) {
  if (IsTopLevel(w)) return QPoint(0, 0);
  const RECT c = ClientRectInWindow(w);
  return QPoint(c.left, c.top);
}

// Climbs the parents, adding each one's client origin. A top-level window at 100, 100 with insets
// 4 and 24 puts its client area at 104, 124; a child at 10, 10 in it with a 1-wide frame starts at
// 115, 135.
POINT ClientOriginOnScreen(const Window& w) {
  const RECT c = ClientRectInWindow(w);
  POINT p{w.rect.left + c.left, w.rect.top + c.top};
  if (!IsTopLevel(w)) {
    if (WindowPtr parent = FindWindowObject(w.parent)) {
      const POINT o = ClientOriginOnScreen(*parent);
      p.x += o.x;
      p.y += o.y;
    }
  }
  return p;
}

QSize LargestWidgetSize() {
  return QSize(std::max(GetSystemMetrics(SM_CXMAXTRACK), 1), std::max(GetSystemMetrics(SM_CYMAXTRACK), 1));
}

// Gives the window a picture the size of its widget, at least 1 by 1 even for an empty window. A
// change of size discards what was drawn, so a repaint has to follow.
void EnsureBacking(Window& w) {
  const RECT client = ClientRectInWindow(w);
  const QSize size = IsTopLevel(w) ? QSize(Width(client), Height(client)) : QSize(Width(w.rect), Height(w.rect));
  // Nothing larger than the largest tracking size can be shown: a window
  // beyond it keeps a backing of that size (drawing past it is clipped).
  const QSize shown = LargestWidgetSize();
  const QSize wanted(std::clamp(size.width(), 1, shown.width()), std::clamp(size.height(), 1, shown.height()));
  if (w.backing.size() == wanted) return;
  ReturnBacking(std::move(w.backing));
  w.backing = TakeBacking(wanted, w.opaque ? Qt::black : Qt::transparent);
}

namespace {

// Moves the widget to match `rect`. A top-level widget goes where the client area lies on the
// screen; a child's is shifted by the parent's client origin, because its `rect` counts from the
// parent's client area while the toolkit counts from the corner of the parent's widget.
void PlaceWidget(const WindowPtr& w) {
  RECT r = w->rect;
  if (IsTopLevel(*w)) {
    const RECT c = ClientRectInWindow(*w);
    r = RECT{r.left + c.left, r.top + c.top, r.left + c.right, r.top + c.bottom};
  } else if (WindowPtr parent = FindWindowObject(w->parent)) {
    const QPoint o = ClientOriginInWidget(*parent);
    OffsetRect(&r, o.x(), o.y());
  }
  // The toolkit shows no more of a window than the largest window size, so
  // its widget (and the toolkit's own picture of it) is never larger.
  const QSize largest = LargestWidgetSize();
  const QSize size(std::clamp(Width(r), 0, largest.width()), std::clamp(Height(r), 0, largest.height()));
  // The window manager sizes only a window with a sizing frame.
  const bool fixedSize = IsTopLevel(*w) && !(w->style & WS_THICKFRAME);
  QPointer<HostWidget> widget = w->widget;
  // The lambda borrows locals by reference, so this depends on RunOnGui not returning before it
  // has run. The widget is tested inside because the QPointer turns null if the widget has been
  // deleted by then.
  RunOnGui([&] {
    if (!widget) return;
    PlaceWithSizeHints(widget, r.left, r.top, size, fixedSize);
    if (w->embedded) {
      const RECT c = ClientRectInWindow(*w);
      const QPoint o = ClientOriginInWidget(*w);
      w->embedded->setGeometry(o.x(), o.y(), std::clamp(Width(c), 0, largest.width()),
                               std::clamp(Height(c), 0, largest.height()));
    }
  });
}

// Widgets may be made and touched on the toolkit's thread alone, hence RunOnGui. The widget starts
// hidden; ShowWindow shows it once the creation messages are done.
void CreateWidget(const WindowPtr& w) {
  WindowPtr parent = IsTopLevel(*w) ? nullptr : FindWindowObject(w->parent);
  WindowPtr owner = FindWindowObject(w->owner);
  RunOnGui([&] {
    w->widget = new HostWidget(w->handle, parent ? parent->widget : nullptr);
    if (!parent) {
      w->widget->setWindowFlag(Qt::Window, true);
      // Only windows with a caption get the window manager's frame.
      if ((w->style & WS_CAPTION) != WS_CAPTION) w->widget->setWindowFlag(Qt::FramelessWindowHint, true);
      if (w->exStyle & WS_EX_TOPMOST) w->widget->setWindowFlag(Qt::WindowStaysOnTopHint, true);
      if (w->exStyle & WS_EX_TOOLWINDOW) w->widget->setWindowFlag(Qt::Tool, true);
      // An owned window stays above its owner.
      if (owner && owner->widget) {
        // winId() makes the toolkit create the native window; until then windowHandle() is null
        // and no transient parent could be set.
        w->widget->winId();
        owner->widget->winId();
        if (w->widget->windowHandle() && owner->widget->windowHandle())
          w->widget->windowHandle()->setTransientParent(owner->widget->windowHandle());
      }
    }
    w->widget->hide();
  });
  PlaceWidget(w);
}

void DeleteWidget(Window& w) {
  HostWidget* widget = w.widget;
  w.widget = nullptr;
  w.embedded = nullptr;
  if (widget) RunOnGui([widget] { delete widget; });
}

// Asks the window where its client area lies in `windowRect` (the
// rectangle it is about to have) and keeps the frame it chose.
void CalculateClientArea(const WindowPtr& w, const RECT& windowRect, WINDOWPOS* pos) {
  RECT client;
  // WM_NCCALCSIZE has two forms. With a position at hand it carries three rectangles: the new
  // window, the old window and the old client area; at creation there is no old state and a single
  // rectangle goes out. In both the window's answer replaces the first rectangle.
  if (pos) {
    const RECT oldClient = ClientRectInWindow(*w);
    NCCALCSIZE_PARAMS params{{windowRect, w->rect,
                              RECT{w->rect.left + oldClient.left, w->rect.top + oldClient.top,
                                   w->rect.left + oldClient.right, w->rect.top + oldClient.bottom}},
                             pos};
    Send(w->handle, WM_NCCALCSIZE, TRUE, reinterpret_cast<LPARAM>(&params));
    client = params.rgrc[0];
  } else {
    client = windowRect;
    Send(w->handle, WM_NCCALCSIZE, FALSE, reinterpret_cast<LPARAM>(&client));
  }
  // Turns the answer back into side thicknesses: a window 0, 0, 200, 100 whose client area came
  // back as 4, 24, 196, 96 has insets 4, 24, 4, 4.
  const RECT chosen{client.left - windowRect.left, client.top - windowRect.top, windowRect.right - client.right,
                    windowRect.bottom - client.bottom};
  const RECT styled = NonClientInsets(w->style, w->exStyle, !IsTopLevel(*w));
  // Marked as its own choice just when it differs from the styled frame; otherwise FrameInsets
  // goes on following the styles.
  w->ownInsets = !EqualRect(&chosen, &styled);
  w->insets = chosen;
}

// Focus, capture and the active window belong to a thread, as its input does.
struct InputState {
  HWND focus = nullptr;
  HWND capture = nullptr;
  HWND active = nullptr;
};

// The lock covers the lookup, not the fields of the entry returned. The reference stays good
// because std::map does not move entries when others are added, and the map itself is not
// destroyed at exit.
InputState& InputOf(DWORD thread) {
  static std::mutex lock;
  static auto& states = *new std::map<DWORD, InputState>;
  std::lock_guard<std::mutex> guard(lock);
  return states[thread];
}

InputState& MyInput() { return InputOf(CurrentThreadId()); }

void SendDestroyMessages(const WindowPtr& w) {
  // A window hears WM_DESTROY before its children. The list is copied because handlers may change
  // it, and a child is marked before its message goes out, so a DestroyWindow on it from a handler
  // does nothing.
  Send(w->handle, WM_DESTROY, 0, 0);
  std::vector<HWND> children = w->children;
  for (HWND c : children)
    if (WindowPtr child = FindWindowObject(c)) {
      child->destroying = true;
      SendDestroyMessages(child);
    }
}

// The second pass, children before parents. After WM_NCDESTROY the timers, queued messages, input
// state, menu and properties are cleared while the handle still resolves: RemovePropA looks the
// window up by handle, so it has to come before UnregisterWindowObject.
void FinishDestroy(const WindowPtr& w) {
  std::vector<HWND> children = w->children;
  for (HWND c : children)
    if (WindowPtr child = FindWindowObject(c)) FinishDestroy(child);
  Send(w->handle, WM_NCDESTROY, 0, 0);
  if (auto queue = ThreadQueue::Find(w->thread)) {
    queue->KillTimersOf(w->handle);
    queue->RemoveMessagesFor(w->handle);
  }
  ForgetTrackedWindow(w->handle);
  InputState& input = InputOf(w->thread);
  if (input.focus == w->handle) input.focus = nullptr;
  if (input.capture == w->handle) input.capture = nullptr;
  if (input.active == w->handle) input.active = nullptr;
  if (w->systemMenu) {
    DestroyMenu(w->systemMenu);
    w->systemMenu = nullptr;
  }
  for (auto& [name, release] : w->ownedProps) release(RemovePropA(w->handle, name.c_str()));
  w->ownedProps.clear();
  {
    std::lock_guard<std::recursive_mutex> guard(WindowLock());
    if (WindowPtr parent = FindWindowObject(w->parent)) {
      auto& siblings = parent->children;
      siblings.erase(std::remove(siblings.begin(), siblings.end(), w->handle), siblings.end());
    }
    // CreateWindowExA holds the object and reads this flag after sending messages, to learn that a
    // handler destroyed the window.
    w->destroyed = true;
  }
  // Children were finished first, so their widgets go before the parent's.
  DeleteWidget(*w);
  UnregisterWindowObject(w->handle);
  ReturnBacking(std::move(w->backing));
}

}  // namespace

LRESULT Send(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return SendMessageA(window, message, wParam, lParam);
}

void ShowTitle(const WindowPtr& w) {
  if (!IsTopLevel(*w) || !w->widget) return;
  QPointer<HostWidget> widget = w->widget;
  const QString title = QString::fromUtf8(w->text.c_str());
  RunOnGui([&] {
    if (widget) widget->setWindowTitle(title);
  });
}

void NotifyParent(HWND control, UINT code) {
  WindowPtr w = FindWindowObject(control);
  if (!w || !w->parent) return;
  Send(w->parent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(w->id), code), reinterpret_cast<LPARAM>(control));
}

void InvalidateClient(const WindowPtr& w, const QRegion& region, bool erase) {
  const RECT c = ClientRectInWindow(*w);
  // Clipping to the client area lets callers pass a huge region to mean the whole of it. The erase
  // request sticks until it is cleared, and the counter lets HandOverPaint see requests made while
  // the window paints. The window becomes a candidate before the thread is woken, so the woken
  // thread can find it.
  w->invalid += region.intersected(QRect(0, 0, Width(c), Height(c)));
  w->eraseNeeded = w->eraseNeeded || erase;
  ++w->invalidations;
  AddPaintCandidate(w->handle);
  if (auto queue = ThreadQueue::Find(w->thread)) queue->Wake();
}

void FlushToScreen(const WindowPtr& w) {
  QPointer<HostWidget> widget = w->widget;
  if (!widget) return;
  // Widgets may be updated on the toolkit's thread alone. Other threads queue the call and go on
  // without waiting, so the widget may be gone when it runs; the copied QPointer is tested then.
  if (OnGuiThread())
    widget->update();
  else
    QMetaObject::invokeMethod(
        widget,
        [widget] {
          if (widget) widget->update();
        },
        Qt::QueuedConnection);
}

HWND FocusOfThread(DWORD thread) {
  const HWND focus = InputOf(thread).focus;
  return IsWindow(focus) ? focus : nullptr;
}

HWND CaptureOfThread(DWORD thread) {
  const HWND capture = InputOf(thread).capture;
  return IsWindow(capture) ? capture : nullptr;
}

HWND ActiveOfThread(DWORD thread) {
  const HWND active = InputOf(thread).active;
  return IsWindow(active) ? active : nullptr;
}

LRESULT HandOverPaint(const WindowPtr& w) {
  // Notes what was asked for and both counters before calling the procedure. If it neither began a
  // paint nor asked for another, the region is taken as dealt with; left in place,
  // FindWindowToPaint would offer the window again and again.
  const QRegion asked = w->invalid;
  const unsigned begun = w->paintsBegun;
  const unsigned invalidations = w->invalidations;
  const LRESULT result = CallWindowProcA(w->proc, w->handle, WM_PAINT, 0, 0);
  if (w->paintsBegun == begun && w->invalidations == invalidations) {
    w->invalid -= asked;
    if (w->invalid.isEmpty()) w->eraseNeeded = false;
  }
  return result;
}

namespace {

// The window LockWindowUpdate froze (one at a time): it and its children
// keep what needs painting until it is unlocked.
std::atomic<HWND> g_lockedWindow{nullptr};

bool IsFrozen(HWND window) {
  // Loaded once, so both tests use the same handle even if another thread unlocks in between.
  HWND locked = g_lockedWindow.load();
  return locked && (window == locked || IsChild(locked, window));
}

}  // namespace

// Passes over windows that are already painting, frozen or hidden; what they need painted stays
// recorded. A null filter accepts each window of the thread, otherwise the filter window and its
// descendants qualify.
bool FindWindowToPaint(DWORD thread, HWND filter, HWND* out) {
  WindowPtr found = FindPaintCandidate([&](const Window& w) {
    if (w.thread != thread || w.inPaint) return false;
    if (IsFrozen(w.handle)) return false;
    if (!IsWindowVisible(w.handle)) return false;
    return !filter || w.handle == filter || IsChild(filter, w.handle);
  });
  if (!found) return false;
  *out = found->handle;
  return true;
}

}  // namespace vrwin

using namespace vrwin;

// Registers the window, then sends WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE and WM_MOVE in
// that order, and shows it at the end if asked. Handlers can destroy the window in the middle of
// this, so `destroyed` is read through the held object between the steps. Returns null without a
// known class, or for a WS_CHILD style without a living parent.
HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menuOrId, HINSTANCE instance, LPVOID param) {
  std::shared_ptr<WindowClass> cls = FindClass(className, instance);
  if (!cls) return nullptr;
  WindowPtr parentObject = FindWindowObject(parent);
  if ((style & WS_CHILD) && !parentObject) return nullptr;
  ThreadQueue::Current();

  auto w = std::make_shared<Window>();
  w->cls = cls;
  w->proc = cls->proc;
  w->style = style;
  w->exStyle = exStyle;
  w->instance = instance;
  w->extra.assign(cls->wndExtra, 0);
  w->thread = CurrentThreadId();
  if (style & WS_CHILD) {
    w->parent = parent;
    // For a child the menu argument is the control's id, not a menu.
    w->id = reinterpret_cast<LONG_PTR>(menuOrId);
  } else {
    // A top-level window is owned by the top-level window of the one given.
    w->owner = parentObject ? GetAncestor(parent, GA_ROOT) : nullptr;
    w->id = reinterpret_cast<LONG_PTR>(menuOrId);
    if ((style & WS_CAPTION) == WS_CAPTION) w->style |= WS_CLIPSIBLINGS;
  }
  // A default x overrides y too, whatever the caller gave for it; a default width does the same to
  // the height.
  if (x == CW_USEDEFAULT) x = y = (style & WS_CHILD) ? 0 : 40;
  if (width == CW_USEDEFAULT) {
    width = (style & WS_CHILD) ? 0 : 640;
    height = (style & WS_CHILD) ? 0 : 480;
  }
  w->rect = RECT{x, y, x + std::max(width, 0), y + std::max(height, 0)};
  // Registered before the first message, because ApplyTrackingLimits and the calls a handler makes
  // find the window by its handle.
  RegisterWindowObject(w);
  const HWND handle = w->handle;
  if (parentObject) {
    std::lock_guard<std::recursive_mutex> guard(WindowLock());
    parentObject->children.push_back(handle);
  }
  // The first message: the tracking limits hold from the start.
  if (HasTrackingLimits(style)) {
    // This sends WM_GETMINMAXINFO before WM_NCCREATE, so a window procedure can be called before
    // it has seen its creation parameters.
    ApplyTrackingLimits(handle, &width, &height);
    w->rect = RECT{x, y, x + width, y + height};
  }
  CreateWidget(w);

  CREATESTRUCTA cs{param,      instance,  menuOrId, parent, height, width, y, x, static_cast<LONG>(style),
                   windowName, className, exStyle};
  // A refusal here ends without WM_DESTROY: FinishDestroy sends WM_NCDESTROY and clears up.
  // Setting `destroying` makes a DestroyWindow call from that handler return at once.
  if (!Send(handle, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) {
    w->destroying = true;
    FinishDestroy(w);
    return nullptr;
  }
  if (w->destroyed) return nullptr;
  CalculateClientArea(w, w->rect, nullptr);
  if (w->destroyed) return nullptr;
  // An answer of -1 refuses creation, and by now the window goes through the full DestroyWindow
  // with its messages.
  if (Send(handle, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
    DestroyWindow(handle);
    return nullptr;
  }
  if (w->destroyed) return nullptr;
  const RECT client = ClientRectInWindow(*w);
  Send(handle, WM_SIZE, SIZE_RESTORED, MAKELPARAM(Width(client), Height(client)));
  Send(handle, WM_MOVE, 0, MAKELPARAM(w->rect.left + client.left, w->rect.top + client.top));
  w->sizeSent = true;
  if ((style & WS_CHILD) && !(exStyle & WS_EX_NOPARENTNOTIFY) && parentObject)
    Send(parent, WM_PARENTNOTIFY, MAKEWPARAM(WM_CREATE, static_cast<WORD>(w->id)), reinterpret_cast<LPARAM>(handle));
  if (w->destroyed) return nullptr;
  // ShowWindow acts on a change from hidden to shown. With the bit left set it would take a child
  // for visible already and do nothing, and its widget would stay hidden.
  if (style & WS_VISIBLE) {
    w->style &= ~WS_VISIBLE;
    ShowWindow(handle, SW_SHOW);
  }
  return handle;
}

namespace {

// Follows the chain of owners, so a window owned through others in between counts as well.
bool IsOwnedBy(const Window& w, HWND owner) {
  for (WindowPtr up = FindWindowObject(w.owner); up; up = FindWindowObject(up->owner))
    if (up->handle == owner) return true;
  return false;
}

// The window on top of an owner that waits disabled under a modal window of
// its own: the last made window it owns that is shown and enabled (other
// than `except`); null when there is none.
HWND TopOwnedWindow(HWND owner, DWORD thread, HWND except) {
  HWND top = nullptr;
  for (const WindowPtr& other : AllWindows())
    if (other->handle != except && !other->destroying && other->thread == thread && IsTopLevel(*other) &&
        (other->style & WS_VISIBLE) && !(other->style & WS_DISABLED) && IsOwnedBy(*other, owner))
      top = other->handle;  // handles grow: the last made
  return top;
}

// Where the activation goes when the active window hides: to its owner when
// the owner can take it. An owner that waits disabled under a modal window
// of its own (a box raised over another box, from a timer, a paint or a
// page's activation) cannot: the window on top of it takes it, so the keys
// reach a window again.
HWND NextActiveWindow(const Window& leaving) {
  if (!leaving.owner) return nullptr;
  if (IsWindowEnabled(leaving.owner)) return leaving.owner;
  return TopOwnedWindow(leaving.owner, leaving.thread, leaving.handle);
}

}  // namespace

// Marks the window first, so a nested call from one of the handlers returns FALSE. It is hidden,
// and capture and focus leave, while it is still whole; then WM_DESTROY goes down the tree and
// WM_NCDESTROY comes up it. `w` keeps the object alive for the last step, which reads its owner
// after the handle is gone.
BOOL DestroyWindow(HWND window) {
  WindowPtr w = FindWindowObject(window);
  if (!w || w->destroying) return FALSE;
  w->destroying = true;
  // Owned windows go first.
  for (const WindowPtr& other : AllWindows())
    if (other->owner == window && !other->destroying) DestroyWindow(other->handle);
  if (w->style & WS_VISIBLE) ShowWindow(window, SW_HIDE);
  InputState& input = InputOf(w->thread);
  if (input.capture == window || IsChild(window, input.capture)) ReleaseCapture();
  if (w->parent && !(w->exStyle & WS_EX_NOPARENTNOTIFY))
    Send(w->parent, WM_PARENTNOTIFY, MAKEWPARAM(WM_DESTROY, static_cast<WORD>(w->id)),
         reinterpret_cast<LPARAM>(window));
  if (input.focus == window || IsChild(window, input.focus)) {
    // The focus leaves the window before it goes.
    const HWND old = input.focus;
    // Cleared before the message, so a handler that calls GetFocus sees no focus.
    input.focus = nullptr;
    Send(old, WM_KILLFOCUS, 0, 0);
  }
  SendDestroyMessages(w);
  FinishDestroy(w);
  // If hiding the window above already found a new active window, this is skipped.
  if (input.active == nullptr)
    if (HWND next = NextActiveWindow(*w)) SetActiveWindow(next);
  return TRUE;
}

// Stays true while the destroy messages are sent, until FinishDestroy takes the handle out of the
// registry.
BOOL IsWindow(HWND window) { return FindWindowObject(window) != nullptr; }

// ---- Longs ----------------------------------------------------------------

LONG_PTR GetWindowLongPtrA(HWND window, int index) {
  WindowPtr w = FindWindowObject(window);
  if (!w) return 0;
  switch (index) {
    case GWL_WNDPROC:
      return reinterpret_cast<LONG_PTR>(w->proc);
    case GWL_HINSTANCE:
      return reinterpret_cast<LONG_PTR>(w->instance);
    case GWL_HWNDPARENT:
      return reinterpret_cast<LONG_PTR>(w->parent ? w->parent : w->owner);
    case GWL_ID:
      return w->id;
    case GWL_STYLE:
      return static_cast<LONG>(w->style);
    case GWL_EXSTYLE:
      return static_cast<LONG>(w->exStyle);
    case GWL_USERDATA:
      return w->userData;
    default:
      // Window bytes are read pointer-wide where that fits and as a LONG at the tail. With 12
      // extra bytes and an 8-byte LONG_PTR, index 0 reads 8 bytes, while index 8 has room for a
      // 4-byte LONG; index 9 is out of range. memcpy copes with unaligned indexes.
      if (index >= 0 && static_cast<size_t>(index) + sizeof(LONG_PTR) <= w->extra.size()) {
        LONG_PTR v;
        memcpy(&v, w->extra.data() + index, sizeof v);
        return v;
      }
      if (index >= 0 && static_cast<size_t>(index) + sizeof(LONG) <= w->extra.size()) {
        LONG v;
        memcpy(&v, w->extra.data() + index, sizeof v);
        return v;
      }
      return 0;
  }
}

LONG_PTR SetWindowLongPtrA(HWND window, int index, LONG_PTR value) {
  WindowPtr w = FindWindowObject(window);
  if (!w) return 0;
  const LONG_PTR old = GetWindowLongPtrA(window, index);
  switch (index) {
    case GWL_WNDPROC:
      w->proc = reinterpret_cast<WNDPROC>(value);
      break;
    case GWL_HINSTANCE:
      w->instance = reinterpret_cast<HINSTANCE>(value);
      break;
    case GWL_HWNDPARENT:
      // A window with a parent keeps it here; SetParent is the call that moves it. For the rest
      // the value becomes the owner.
      if (w->parent) return 0;
      w->owner = reinterpret_cast<HWND>(value);
      break;
    case GWL_ID:
      w->id = value;
      break;
    case GWL_STYLE:
    case GWL_EXSTYLE: {
      STYLESTRUCT ss{static_cast<DWORD>(old), static_cast<DWORD>(value)};
      // The handler may edit styleNew, and what it leaves there is stored.
      Send(window, WM_STYLECHANGING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&ss));
      // WS_VISIBLE keeps its old value, because the bit has to agree with the widget; ShowWindow
      // and SetWindowPos change the two together.
      const DWORD visible = w->style & WS_VISIBLE;
      if (index == GWL_STYLE)
        w->style = (ss.styleNew & ~WS_VISIBLE) | visible;
      else
        w->exStyle = ss.styleNew;
      // The widget and its picture are not refitted here; that takes a SetWindowPos with
      // SWP_FRAMECHANGED.
      Send(window, WM_STYLECHANGED, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&ss));
      break;
    }
    case GWL_USERDATA:
      w->userData = value;
      break;
    default:
      if (index >= 0 && static_cast<size_t>(index) + sizeof(LONG_PTR) <= w->extra.size())
        memcpy(w->extra.data() + index, &value, sizeof value);
      else if (index >= 0 && static_cast<size_t>(index) + sizeof(LONG) <= w->extra.size()) {
        const LONG v = static_cast<LONG>(value);
        memcpy(w->extra.data() + index, &v, sizeof v);
      } else
        return 0;
  }
  return old;
}

// Narrows the value to a LONG; longs that hold pointers need the Ptr forms.
LONG GetWindowLongA(HWND window, int index) { return static_cast<LONG>(GetWindowLongPtrA(window, index)); }
LONG SetWindowLongA(HWND window, int index, LONG value) {
  return static_cast<LONG>(SetWindowLongPtrA(window, index, value));
}

BOOL SetPropA(HWND window, LPCSTR name, HANDLE data) {
  WindowPtr w = FindWindowObject(window);
  if (!w || !name) return FALSE;
  // An integer name is stored under its number, so MAKEINTRESOURCEA(5) and the string "#5" mean
  // the same property.
  w->props[IS_INTRESOURCE(name) ? "#" + std::to_string(reinterpret_cast<uintptr_t>(name)) : name] = data;
  return TRUE;
}

HANDLE GetPropA(HWND window, LPCSTR name) {
  WindowPtr w = FindWindowObject(window);
  if (!w || !name) return nullptr;
  auto it = w->props.find(IS_INTRESOURCE(name) ? "#" + std::to_string(reinterpret_cast<uintptr_t>(name)) : name);
  return it == w->props.end() ? nullptr : it->second;
}

HANDLE RemovePropA(HWND window, LPCSTR name) {
  HANDLE data = GetPropA(window, name);
  if (WindowPtr w = FindWindowObject(window))
    w->props.erase(IS_INTRESOURCE(name) ? "#" + std::to_string(reinterpret_cast<uintptr_t>(name)) : name);
  return data;
}

// ---- Tree -----------------------------------------------------------------

HWND GetParent(HWND window) {
  WindowPtr w = FindWindowObject(window);
  if (!w) return nullptr;
  // Goes by the style: a child answers its parent, a pop-up its owner. GetAncestor with GA_PARENT
  // gives the real parent alone.
  return (w->style & WS_CHILD) ? w->parent : w->owner;
}

HWND SetParent(HWND child, HWND newParent) {
  WindowPtr w = FindWindowObject(child);
  WindowPtr p = FindWindowObject(newParent);
  if (!w || !(w->style & WS_CHILD) || !p) return nullptr;
  const HWND old = w->parent;
  {
    // Both lists and the parent link change under one lock, so a reader that holds it sees the
    // child in one place. Added at the end, the child is the first that hit tests try in its new
    // parent.
    std::lock_guard<std::recursive_mutex> guard(WindowLock());
    if (WindowPtr op = FindWindowObject(old)) {
      auto& siblings = op->children;
      siblings.erase(std::remove(siblings.begin(), siblings.end(), child), siblings.end());
    }
    p->children.push_back(child);
    w->parent = newParent;
  }
  QPointer<HostWidget> widget = w->widget;
  QPointer<HostWidget> parentWidget = p->widget;
  RunOnGui([&] {
    if (widget && parentWidget) {
      // setParent() hides a widget, so its visibility is noted first and put back.
      const bool visible = widget->isVisible();
      widget->setParent(parentWidget);
      widget->setVisible(visible);
    }
  });
  PlaceWidget(w);
  return old;
}

HWND GetWindow(HWND window, UINT relation) {
  WindowPtr w = FindWindowObject(window);
  if (!w) return nullptr;
  std::lock_guard<std::recursive_mutex> guard(WindowLock());
  // A parent's list also holds the pop-ups it owns; they are not children.
  auto isChildOf = [](HWND candidate, HWND parent) {
    WindowPtr c = FindWindowObject(candidate);
    return c && c->parent == parent;
  };
  if (relation == GW_CHILD) {
    for (HWND c : w->children)
      if (isChildOf(c, window)) return c;
    return nullptr;
  }
  if (relation == GW_OWNER) return w->owner;
  // For a child these run in the order they were added to the parent, so "next" is the one added
  // later. A window without a living parent has the top-level windows as siblings.
  std::vector<HWND> siblings;
  if (WindowPtr p = FindWindowObject(w->parent))
    std::copy_if(p->children.begin(), p->children.end(), std::back_inserter(siblings),
                 [&](HWND c) { return isChildOf(c, w->parent); });
  else
    for (const WindowPtr& o : AllWindows())
      if (IsTopLevel(*o)) siblings.push_back(o->handle);
  if (siblings.empty()) return nullptr;
  auto it = std::find(siblings.begin(), siblings.end(), window);
  switch (relation) {
    case GW_HWNDFIRST:
      return siblings.front();
    case GW_HWNDLAST:
      return siblings.back();
    case GW_HWNDNEXT:
      return (it == siblings.end() || it + 1 == siblings.end()) ? nullptr : *(it + 1);
    case GW_HWNDPREV:
      return (it == siblings.end() || it == siblings.begin()) ? nullptr : *(it - 1);
    default:
      return nullptr;
  }
}

HWND GetTopWindow(HWND window) { return window ? GetWindow(window, GW_CHILD) : nullptr; }

HWND GetAncestor(HWND window, UINT flags) {
  WindowPtr w = FindWindowObject(window);
  if (!w) return nullptr;
  if (flags == GA_PARENT) return w->parent;
  // A link to a window that is gone ends the walk, and the last living window is the answer.
  // GA_ROOTOWNER first climbs the parents, then goes on along the owners.
  while (w->parent) {
    WindowPtr up = FindWindowObject(w->parent);
    if (!up) break;
    w = up;
  }
  if (flags == GA_ROOTOWNER) {
    while (w->owner) {
      WindowPtr o = FindWindowObject(w->owner);
      if (!o) break;
      w = o;
    }
  }
  return w->handle;
}

BOOL IsChild(HWND parent, HWND window) {
  if (!parent) return FALSE;
  WindowPtr w = FindWindowObject(window);
  // A window does not count as its own child, but deeper descendants do.
  while (w && w->parent) {
    if (w->parent == parent) return TRUE;
    w = FindWindowObject(w->parent);
  }
  return FALSE;
}

// No window object stands for the screen; null is also what MapWindowPoints takes for screen
// coordinates.
HWND GetDesktopWindow() { return nullptr; }

int GetDlgCtrlID(HWND window) {
  WindowPtr w = FindWindowObject(window);
  return w && (w->style & WS_CHILD) ? static_cast<int>(w->id) : 0;
}

BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM lParam) {
  WindowPtr p = FindWindowObject(parent);
  if (!p || !proc) return FALSE;
  // Copied because the callback may create or destroy children; those gone by their turn are
  // skipped. A child is followed by its own descendants, and a FALSE from the callback ends the
  // walk at every level.
  std::vector<HWND> children = p->children;
  for (HWND c : children) {
    if (!IsWindow(c)) continue;
    if (!proc(c, lParam)) return FALSE;
    if (!EnumChildWindows(c, proc, lParam)) return FALSE;
  }
  return TRUE;
}

HWND FindWindowA(LPCSTR className, LPCSTR windowName) {
  for (const WindowPtr& w : AllWindows()) {
    if (!IsTopLevel(*w)) continue;
    // An unregistered class name cannot match, so the search ends at once. Windows are then
    // matched by class object, looked up under their own instance, rather than by name.
    if (className && !FindClass(className, nullptr)) return nullptr;
    if (className && FindClass(className, w->instance) != w->cls) continue;
    if (windowName && w->text != windowName) continue;
    return w->handle;
  }
  return nullptr;
}

DWORD GetWindowThreadProcessId(HWND window, DWORD* processId) {
  WindowPtr w = FindWindowObject(window);
  if (processId) *processId = w ? static_cast<DWORD>(getpid()) : 0;
  return w ? w->thread : 0;
}

// ---- State ----------------------------------------------------------------

BOOL IsWindowVisible(HWND window) {
  WindowPtr w = FindWindowObject(window);
  // The window and its ancestors up to the top must have WS_VISIBLE; being covered by others plays
  // no part.
  while (w) {
    if (!(w->style & WS_VISIBLE)) return FALSE;
    if (!w->parent) return TRUE;
    w = FindWindowObject(w->parent);
  }
  return FALSE;
}

namespace {

// Topmost windows stay above a window that shows later, also where no
// window manager keeps them there.
void RaiseTopmostWindows() {
  std::vector<QPointer<HostWidget>> topmost;
  for (const WindowPtr& other : AllWindows())
    if (IsTopLevel(*other) && (other->exStyle & WS_EX_TOPMOST) && (other->style & WS_VISIBLE) && other->widget)
      topmost.emplace_back(other->widget);
  if (topmost.empty()) return;
  RunOnGui([&] {
    for (const auto& widget : topmost)
      if (widget) widget->raise();
  });
}

}  // namespace

BOOL ShowWindow(HWND window, int command) {
  WindowPtr w = FindWindowObject(window);
  if (!w) return FALSE;
  const bool wasVisible = (w->style & WS_VISIBLE) != 0;
  const bool show = command != SW_HIDE;
  const bool activate =
      show && IsTopLevel(*w) && command != SW_SHOWNA && command != SW_SHOWNOACTIVATE && command != SW_SHOWMINNOACTIVE;
  // The message goes out on a real change alone, and its handler may destroy the window, which
  // ends the call.
  if (show != wasVisible) {
    Send(window, WM_SHOWWINDOW, show, 0);
    if (!IsWindow(window)) return wasVisible;
  }
  // A visible top-level window is still sent through, to be activated; showing a visible child
  // again does nothing.
  if (show != wasVisible || activate)
    SetWindowPos(window, nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | (show ? SWP_SHOWWINDOW : SWP_HIDEWINDOW) |
                     (activate ? 0 : SWP_NOACTIVATE));
  return wasVisible;
}

BOOL EnableWindow(HWND window, BOOL enable) {
  WindowPtr w = FindWindowObject(window);
  if (!w) return FALSE;
  const bool wasDisabled = (w->style & WS_DISABLED) != 0;
  if (wasDisabled == !enable) return wasDisabled;
  if (enable)
    w->style &= ~WS_DISABLED;
  else
    w->style |= WS_DISABLED;
  // A copy, so the capture test below uses the state from before SetFocus ran handlers.
  const InputState input = InputOf(w->thread);
  if (!enable && (input.focus == window || IsChild(window, input.focus)) && w->parent) SetFocus(nullptr);
  // The mouse held down in the window (or a control of it) is let go: a
  // modal window raised over it takes the clicks.
  if (!enable && (input.capture == window || IsChild(window, input.capture))) ReleaseCapture();
  if (w->embedded) {
    QPointer<QWidget> embedded = w->embedded;
    RunOnGui([&] {
      if (embedded) embedded->setEnabled(enable);
    });
  }
  Send(window, WM_ENABLE, enable ? TRUE : FALSE, 0);
  return wasDisabled;
}

BOOL IsWindowEnabled(HWND window) {
  WindowPtr w = FindWindowObject(window);
  // Looks at the window's own flag; a child of a disabled window can still count as enabled.
  return w && !(w->style & WS_DISABLED);
}

BOOL IsIconic(HWND window) {
  WindowPtr w = FindWindowObject(window);
  return w && (w->style & WS_MINIMIZE);
}

BOOL IsZoomed(HWND window) {
  WindowPtr w = FindWindowObject(window);
  return w && (w->style & WS_MAXIMIZE);
}

// ---- Geometry -------------------------------------------------------------

namespace {

void ChangeZOrder(const WindowPtr& w, HWND insertAfter) {
  // Acts on HWND_TOPMOST, HWND_NOTOPMOST and HWND_TOP; another value leaves the order as it is.
  if (insertAfter == HWND_TOPMOST || insertAfter == HWND_NOTOPMOST) {
    const bool topmost = insertAfter == HWND_TOPMOST;
    if (topmost)
      w->exStyle |= WS_EX_TOPMOST;
    else
      w->exStyle &= ~WS_EX_TOPMOST;
    QPointer<HostWidget> widget = w->widget;
    RunOnGui([&] {
      if (!widget) return;
      const bool visible = widget->isVisible();
      widget->setWindowFlag(Qt::WindowStaysOnTopHint, topmost);
      if (visible) widget->show();  // changing window flags hides the window
    });
  } else if (insertAfter == HWND_TOP) {
    BringWindowToTop(w->handle);
  }
}

// Shows or hides the window's widget; showing asks for a whole paint, and
// hiding takes the focus and activation away from the window.
void ChangeVisibility(const WindowPtr& w, bool show, bool activate) {
  const HWND window = w->handle;
  if (show != ((w->style & WS_VISIBLE) != 0)) {
    if (show) {
      w->style |= WS_VISIBLE;
      // CreateWindowExA itself makes no backing, so one is ensured here before the window can
      // paint. The oversized region below stands for the whole client area, to which
      // InvalidateClient clips it.
      EnsureBacking(*w);
      InvalidateClient(w, QRegion(0, 0, 1 << 20, 1 << 20), true);
    } else {
      w->style &= ~WS_VISIBLE;
    }
    QPointer<HostWidget> widget = w->widget;
    RunOnGui([&] {
      if (widget) widget->setVisible(show);
    });
    if (show && IsTopLevel(*w) && !(w->exStyle & WS_EX_TOPMOST)) RaiseTopmostWindows();
    const HWND focus = InputOf(w->thread).focus;
    if (!show && (focus == window || IsChild(window, focus)) && w->parent) SetFocus(w->parent);
  }
  if (show && activate && IsTopLevel(*w)) SetActiveWindow(window);
  if (!show && InputOf(w->thread).active == window) {
    // Cleared before the successor is chosen, so SetActiveWindow finds no previous window and
    // sends the hidden one no deactivation message.
    InputOf(w->thread).active = nullptr;
    if (HWND next = NextActiveWindow(*w)) SetActiveWindow(next);
  }
}

}  // namespace

// Asks the window with WM_WINDOWPOSCHANGING, computes the new rectangle, lets the frame be
// recalculated, moves the widget, changes visibility, and reports the result with
// WM_WINDOWPOSCHANGED. ShowWindow and MoveWindow come through here. Handlers run in between, so
// IsWindow is tested again after the early ones.
BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int width, int height, UINT flags) {
  WindowPtr w = FindWindowObject(window);
  if (!w) return FALSE;
  if (!(flags & SWP_NOZORDER) && IsTopLevel(*w)) ChangeZOrder(w, insertAfter);
  // The window may change what is asked for; its default handling holds the
  // size to the tracking limits.
  WINDOWPOS pos{window, insertAfter, x, y, std::max(width, 0), std::max(height, 0), flags};
  // With SWP_NOMOVE or SWP_NOSIZE the caller's numbers mean nothing, so the handler is shown the
  // present ones.
  if (flags & SWP_NOMOVE) {
    pos.x = w->rect.left;
    pos.y = w->rect.top;
  }
  if (flags & SWP_NOSIZE) {
    pos.cx = Width(w->rect);
    pos.cy = Height(w->rect);
  }
  Send(window, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&pos));
  if (!IsWindow(window)) return FALSE;
  RECT r = w->rect;
  // From here on the flags come from `pos`, since the handler may have changed them too.
  // OffsetRect moves both edges, so the size is kept until the next step.
  if (!(pos.flags & SWP_NOMOVE)) OffsetRect(&r, pos.x - r.left, pos.y - r.top);
  if (!(pos.flags & SWP_NOSIZE)) {
    r.right = r.left + std::max(pos.cx, 0);
    r.bottom = r.top + std::max(pos.cy, 0);
  }
  const bool moved = r.left != w->rect.left || r.top != w->rect.top;
  const bool sized = Width(r) != Width(w->rect) || Height(r) != Height(w->rect);
  const bool frameChanged = (pos.flags & SWP_FRAMECHANGED) != 0;
  const RECT oldClient = ClientRectInWindow(*w);
  if (sized || frameChanged) {
    // Must run while `rect` still holds the old rectangle, which goes into the message as the
    // window's earlier place.
    CalculateClientArea(w, r, &pos);
    if (!IsWindow(window)) return FALSE;
  }
  w->rect = r;
  // Placed before the visibility changes, so a window appears at its new position.
  if (moved || sized || frameChanged) PlaceWidget(w);
  if (pos.flags & (SWP_SHOWWINDOW | SWP_HIDEWINDOW))
    ChangeVisibility(w, (pos.flags & SWP_SHOWWINDOW) != 0, !(pos.flags & SWP_NOACTIVATE));
  const RECT client = ClientRectInWindow(*w);
  const bool clientSized = Width(client) != Width(oldClient) || Height(client) != Height(oldClient);
  const bool clientMoved = moved || client.left != oldClient.left || client.top != oldClient.top;
  if (sized || frameChanged) {
    EnsureBacking(*w);
    if (!(pos.flags & SWP_NOREDRAW)) InvalidateClient(w, QRegion(0, 0, 1 << 20, 1 << 20), true);
  }
  WINDOWPOS changed{window, insertAfter, r.left, r.top, Width(r), Height(r), pos.flags};
  // These flags tell the handler that the client area kept its size or place. A frame change
  // counts as a size change even if the numbers come out equal.
  if (!clientSized && !frameChanged) changed.flags |= kSwpNoClientSize;
  if (!clientMoved) changed.flags |= kSwpNoClientMove;
  Send(window, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&changed));
  return TRUE;
}

BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint) {
  return SetWindowPos(window, nullptr, x, y, width, height,
                      SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

BOOL GetWindowRect(HWND window, LPRECT rect) {
  WindowPtr w = FindWindowObject(window);
  if (!w || !rect) return FALSE;
  *rect = w->rect;
  // The stored rectangle of a child counts from the parent's client area, so the parent's origin
  // on the screen is added.
  if (!IsTopLevel(*w))
    if (WindowPtr p = FindWindowObject(w->parent)) {
      const POINT o = ClientOriginOnScreen(*p);
      OffsetRect(rect, o.x, o.y);
    }
  return TRUE;
}

BOOL GetClientRect(HWND window, LPRECT rect) {
  WindowPtr w = FindWindowObject(window);
  if (!w || !rect) return FALSE;
  const RECT c = ClientRectInWindow(*w);
  *rect = RECT{0, 0, Width(c), Height(c)};
  return TRUE;
}

BOOL ClientToScreen(HWND window, LPPOINT point) {
  WindowPtr w = FindWindowObject(window);
  if (!w || !point) return FALSE;
  const POINT o = ClientOriginOnScreen(*w);
  point->x += o.x;
  point->y += o.y;
  return TRUE;
}

BOOL ScreenToClient(HWND window, LPPOINT point) {
  WindowPtr w = FindWindowObject(window);
  if (!w || !point) return FALSE;
  const POINT o = ClientOriginOnScreen(*w);
  point->x -= o.x;
  point->y -= o.y;
  return TRUE;
}

int MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count) {
  // A null window means screen coordinates, whose origin stays 0, 0. From a client area at 100, 50
  // to one at 30, 20, the points move by 70 and 30. The shifts come back packed in 16 bits each.
  POINT a{0, 0}, b{0, 0};
  if (from) ClientToScreen(from, &a);
  if (to) ClientToScreen(to, &b);
  const int dx = a.x - b.x;
  const int dy = a.y - b.y;
  for (UINT i = 0; i < count; ++i) {
    points[i].x += dx;
    points[i].y += dy;
  }
  return MAKELONG(static_cast<WORD>(dx), static_cast<WORD>(dy));
}

BOOL AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL, DWORD exStyle) {
  if (!rect) return FALSE;
  // The reverse of ClientRectInWindow, from the styles alone: a client area 0, 0, 200, 100 with
  // insets 4, 24, 4, 4 needs -4, -24, 204, 104. The menu argument has no effect.
  const RECT in = NonClientInsets(style, exStyle, (style & WS_CHILD) != 0);
  rect->left -= in.left;
  rect->top -= in.top;
  rect->right += in.right;
  rect->bottom += in.bottom;
  return TRUE;
}

BOOL AdjustWindowRect(LPRECT rect, DWORD style, BOOL hasMenu) { return AdjustWindowRectEx(rect, style, hasMenu, 0); }

HWND ChildWindowFromPointEx(HWND parent, POINT p, UINT flags) {
  WindowPtr w = FindWindowObject(parent);
  if (!w) return nullptr;
  RECT client;
  GetClientRect(parent, &client);
  if (!PtInRect(&client, p)) return nullptr;
  std::vector<HWND> children;
  {
    std::lock_guard<std::recursive_mutex> guard(WindowLock());
    children = w->children;
  }
  // `p` and the children's rectangles both count from the parent's client area. The latest child
  // is tried first, so it wins where children overlap; with no match the parent itself is the
  // answer.
  for (auto it = children.rbegin(); it != children.rend(); ++it) {
    WindowPtr c = FindWindowObject(*it);
    if (!c || !PtInRect(&c->rect, p)) continue;
    if ((flags & CWP_SKIPINVISIBLE) && !(c->style & WS_VISIBLE)) continue;
    if ((flags & CWP_SKIPDISABLED) && (c->style & WS_DISABLED)) continue;
    if ((flags & CWP_SKIPTRANSPARENT) && (c->exStyle & WS_EX_TRANSPARENT)) continue;
    return c->handle;
  }
  return parent;
}

HWND ChildWindowFromPoint(HWND parent, POINT p) {
  WindowPtr w = FindWindowObject(parent);
  if (!w) return nullptr;
  // Passes over hidden children but not disabled ones, again from the latest to the earliest.
  for (auto it = w->children.rbegin(); it != w->children.rend(); ++it) {
    WindowPtr c = FindWindowObject(*it);
    if (c && (c->style & WS_VISIBLE) && PtInRect(&c->rect, p)) return c->handle;
  }
  RECT client;
  GetClientRect(parent, &client);
  return PtInRect(&client, p) ? parent : nullptr;
}

HWND WindowFromPoint(POINT screen) {
  std::vector<WindowPtr> all = AllWindows();
  for (auto it = all.rbegin(); it != all.rend(); ++it) {
    const WindowPtr& w = *it;
    if (!IsTopLevel(*w) || !(w->style & WS_VISIBLE) || !PtInRect(&w->rect, screen)) continue;
    HWND hit = w->handle;
    // Goes down one level at a time until a window has no child under the point. A point on a
    // window's frame gives null from the child search, and that window is the answer.
    for (;;) {
      POINT p = screen;
      ScreenToClient(hit, &p);
      HWND child = ChildWindowFromPoint(hit, p);
      if (!child || child == hit) break;
      hit = child;
    }
    return hit;
  }
  return nullptr;
}

BOOL BringWindowToTop(HWND window) {
  WindowPtr w = FindWindowObject(window);
  if (!w) return FALSE;
  QPointer<HostWidget> widget = w->widget;
  RunOnGui([&] {
    if (widget) widget->raise();
  });
  return TRUE;
}

// Returns the window that was active before. Windows that are unknown or not top-level change
// nothing.
HWND SetActiveWindow(HWND window) {
  WindowPtr w = FindWindowObject(window);
  if (!w || !IsTopLevel(*w)) return GetActiveWindow();
  if (w->style & WS_DISABLED) {
    // A window that waits disabled under a modal window of its own is never
    // made active: a click on it, or input queued for it before the modal
    // window came (a control that takes the focus as it is pressed), brings
    // the window on top forward instead, so that one keeps the keys.
    window = TopOwnedWindow(window, w->thread, nullptr);
    w = FindWindowObject(window);
    if (!w) return GetActiveWindow();
  }
  InputState& input = InputOf(w->thread);
  const HWND old = IsWindow(input.active) ? input.active : nullptr;
  QPointer<HostWidget> widget = w->widget;
  auto takeKeyboard = [&] {
    RunOnGui([&] {
      if (widget && widget->isVisible() && !widget->isActiveWindow()) widget->activateWindow();
    });
  };
  if (window == old) {
    // A window made active while hidden (a dialog that set its focus before
    // it showed) takes the toolkit's keyboard when it shows; no window
    // manager does that for it.
    takeKeyboard();
    return old;
  }
  // Stored before the messages, so handlers already see the new active window; the old one is told
  // first.
  input.active = window;
  if (old) {
    Send(old, WM_NCACTIVATE, FALSE, 0);
    Send(old, WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LPARAM>(window));
  }
  Send(window, WM_NCACTIVATE, TRUE, 0);
  Send(window, WM_ACTIVATE, WA_ACTIVE, reinterpret_cast<LPARAM>(old));
  takeKeyboard();
  return old;
}

HWND GetActiveWindow() { return IsWindow(MyInput().active) ? MyInput().active : nullptr; }
BOOL SetForegroundWindow(HWND window) {
  SetActiveWindow(window);
  // Tells whether the window exists, not whether it became active.
  return IsWindow(window);
}
HWND GetForegroundWindow() { return GetActiveWindow(); }

// ---- Text -----------------------------------------------------------------

BOOL SetWindowTextA(HWND window, LPCSTR text) {
  return static_cast<BOOL>(Send(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : "")));
}

int GetWindowTextA(HWND window, LPSTR buffer, int bufferMax) {
  if (!buffer || bufferMax <= 0) return 0;
  // Ended here first, so the caller has a valid empty string even if the message writes nothing.
  buffer[0] = '\0';
  return static_cast<int>(Send(window, WM_GETTEXT, static_cast<WPARAM>(bufferMax), reinterpret_cast<LPARAM>(buffer)));
}

int GetWindowTextLengthA(HWND window) { return static_cast<int>(Send(window, WM_GETTEXTLENGTH, 0, 0)); }

// ---- Painting requests ------------------------------------------------------

BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase) {
  WindowPtr w = FindWindowObject(window);
  if (!w) return FALSE;
  QRegion region = rect ? QRegion(rect->left, rect->top, Width(*rect), Height(*rect)) : QRegion(0, 0, 1 << 20, 1 << 20);
  InvalidateClient(w, region, erase);
  return TRUE;
}

BOOL ValidateRect(HWND window, const RECT* rect) {
  WindowPtr w = FindWindowObject(window);
  if (!w) return FALSE;
  if (rect)
    w->invalid -= QRegion(rect->left, rect->top, Width(*rect), Height(*rect));
  else
    w->invalid = QRegion();
  // A pending erase is dropped once nothing is left to paint; with a part left it stays.
  if (w->invalid.isEmpty()) w->eraseNeeded = false;
  return TRUE;
}

BOOL VrSetWindowOpaque(HWND window, BOOL opaque) {
  WindowPtr w = FindWindowObject(window);
  if (!w) return FALSE;
  // Used for the fill of the next backing; the present one is not refilled. WA_OpaquePaintEvent
  // tells the toolkit that the widget covers its whole area, so it does not clear it before a
  // paint.
  w->opaque = opaque != 0;
  QPointer<HostWidget> widget = w->widget;
  RunOnGui([&] {
    if (widget) widget->setAttribute(Qt::WA_OpaquePaintEvent, opaque != 0);
  });
  return TRUE;
}

BOOL LockWindowUpdate(HWND window) {
  if (!window) {
    // Unlocking takes the handle out before the redraw, since a window that is still frozen would
    // not paint. The whole tree is marked without asking for an erase.
    HWND locked = g_lockedWindow.exchange(nullptr);
    if (locked && IsWindow(locked)) RedrawWindow(locked, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
    return TRUE;
  }
  if (!IsWindow(window)) return FALSE;
  HWND none = nullptr;
  // Succeeds from the unlocked state alone, so a second lock is refused until the first is lifted,
  // also between threads.
  return g_lockedWindow.compare_exchange_strong(none, window) ? TRUE : FALSE;
}

BOOL UpdateWindow(HWND window) {
  WindowPtr w = FindWindowObject(window);
  if (!w) return FALSE;
  // A hidden, frozen or already painting window keeps its invalid region for later.
  if (!w->invalid.isEmpty() && IsWindowVisible(window) && !w->inPaint && !IsFrozen(window)) {
    if (w->thread == CurrentThreadId())
      HandOverPaint(w);
    else
      Send(window, WM_PAINT, 0, 0);
    // On the toolkit's thread a top-level window's picture reaches the
    // screen before this returns, also when the thread goes on working
    // before it next takes messages (a splash's status line during the
    // start-up); other threads never wait for the toolkit here.
    if (IsTopLevel(*w) && OnGuiThread())
      if (HostWidget* widget = w->widget; widget && widget->isVisible()) widget->repaint();
  }
  return TRUE;
}

BOOL RedrawWindow(HWND window, const RECT* rect, HRGN, UINT flags) {
  WindowPtr w = FindWindowObject(window);
  if (!w) return FALSE;
  if (flags & RDW_INVALIDATE) InvalidateRect(window, rect, (flags & RDW_ERASE) != 0);
  if (flags & RDW_VALIDATE) ValidateRect(window, rect);
  // Children are marked without RDW_UPDATENOW, so the whole tree is marked before the first paint.
  // Afterwards the window paints before its children, whose lists are read again because painting
  // can change them.
  if (flags & RDW_ALLCHILDREN) {
    std::vector<HWND> children = w->children;
    for (HWND c : children) RedrawWindow(c, nullptr, nullptr, flags & ~RDW_UPDATENOW);
  }
  if (flags & RDW_UPDATENOW) {
    UpdateWindow(window);
    if (flags & RDW_ALLCHILDREN) {
      std::vector<HWND> children = w->children;
      for (HWND c : children) RedrawWindow(c, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    }
  }
  return TRUE;
}

BOOL GetUpdateRect(HWND window, LPRECT rect, BOOL) {
  WindowPtr w = FindWindowObject(window);
  if (!w) return FALSE;
  const QRect b = w->invalid.boundingRect();
  // QRect's right() is the last column inside, so the edges are built from the width: left 10 and
  // width 20 give 30, not 29.
  if (rect) *rect = RECT{b.left(), b.top(), b.left() + b.width(), b.top() + b.height()};
  return !w->invalid.isEmpty();
}

// ---- Focus and capture --------------------------------------------------------

HWND SetFocus(HWND window) {
  WindowPtr w = FindWindowObject(window);
  // A null window is a request to drop the focus of the calling thread; an unknown one is refused.
  if (window && !w) return nullptr;
  InputState& input = w ? InputOf(w->thread) : MyInput();
  const HWND original = IsWindow(input.focus) ? input.focus : nullptr;
  if (w) {
    const HWND root = GetAncestor(window, GA_ROOT);
    // Activation runs handlers that may set the focus themselves, which is why it is read again
    // below for the messages.
    if (root != input.active) SetActiveWindow(root);
    // A window that cannot be made active (disabled under a modal window)
    // takes no focus either: the focus stays in the window on top.
    if (input.active != root) return original;
  }
  const HWND previous = input.focus;
  if (previous == window) return original;
  input.focus = window;
  if (previous && IsWindow(previous)) Send(previous, WM_KILLFOCUS, reinterpret_cast<WPARAM>(window), 0);
  // The WM_KILLFOCUS handler may have moved the focus on; then that later request stands and this
  // one stops without WM_SETFOCUS.
  if (input.focus != window || !w) return original;
  QPointer<QWidget> target = w->embedded ? w->embedded : static_cast<QWidget*>(w->widget);
  RunOnGui([&] {
    if (target && target->isVisible()) target->setFocus(Qt::OtherFocusReason);
  });
  Send(window, WM_SETFOCUS, reinterpret_cast<WPARAM>(previous), 0);
  if (input.focus == window) FocusMovedInDialog(window);
  return original;
}

HWND GetFocus() { return IsWindow(MyInput().focus) ? MyInput().focus : nullptr; }

HWND SetCapture(HWND window) {
  WindowPtr w = FindWindowObject(window);
  if (!w) return GetCapture();
  InputState& input = InputOf(w->thread);
  const HWND old = input.capture;
  input.capture = window;
  if (old && old != window) Send(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(window));
  return old;
}

HWND GetCapture() { return IsWindow(MyInput().capture) ? MyInput().capture : nullptr; }

BOOL ReleaseCapture() {
  InputState& input = MyInput();
  const HWND old = input.capture;
  // Cleared first, so a handler of WM_CAPTURECHANGED that asks for the capture gets null.
  input.capture = nullptr;
  if (old) Send(old, WM_CAPTURECHANGED, 0, 0);
  return TRUE;
}

// ---- Rectangles -----------------------------------------------------------------

BOOL SetRect(LPRECT r, int left, int top, int right, int bottom) {
  if (!r) return FALSE;
  *r = RECT{left, top, right, bottom};
  return TRUE;
}
BOOL SetRectEmpty(LPRECT r) { return SetRect(r, 0, 0, 0, 0); }
BOOL CopyRect(LPRECT to, const RECT* from) {
  if (!to || !from) return FALSE;
  *to = *from;
  return TRUE;
}
BOOL IsRectEmpty(const RECT* r) { return !r || r->right <= r->left || r->bottom <= r->top; }
BOOL PtInRect(const RECT* r, POINT p) {
  // The right and bottom edges are outside, so a point on the border of two adjoining rectangles
  // belongs to one of them.
  return r && p.x >= r->left && p.x < r->right && p.y >= r->top && p.y < r->bottom;
}
BOOL OffsetRect(LPRECT r, int dx, int dy) {
  if (!r) return FALSE;
  r->left += dx;
  r->right += dx;
  r->top += dy;
  r->bottom += dy;
  return TRUE;
}
BOOL InflateRect(LPRECT r, int dx, int dy) {
  if (!r) return FALSE;
  // Negative amounts shrink it, and with no check it can end inside out, which IsRectEmpty reports
  // as empty.
  r->left -= dx;
  r->right += dx;
  r->top -= dy;
  r->bottom += dy;
  return TRUE;
}
BOOL IntersectRect(LPRECT out, const RECT* a, const RECT* b) {
  if (!out || !a || !b) return FALSE;
  // Worked out in a local, so `out` may be one of the inputs. 0, 0, 10, 10 and 5, 5, 20, 20 share
  // 5, 5, 10, 10; rectangles that merely touch share nothing and `out` is emptied.
  RECT r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
         std::min(a->bottom, b->bottom)};
  if (IsRectEmpty(&r)) {
    SetRectEmpty(out);
    return FALSE;
  }
  *out = r;
  return TRUE;
}
BOOL UnionRect(LPRECT out, const RECT* a, const RECT* b) {
  if (!out || !a || !b) return FALSE;
  // An empty rectangle is left out, so its position does not stretch the result. Two empty ones
  // give an empty result and FALSE.
  if (IsRectEmpty(a))
    *out = *b;
  else if (IsRectEmpty(b))
    *out = *a;
  else
    *out = RECT{std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
                std::max(a->bottom, b->bottom)};
  return !IsRectEmpty(out);
}
BOOL EqualRect(const RECT* a, const RECT* b) {
  return a && b && a->left == b->left && a->top == b->top && a->right == b->right && a->bottom == b->bottom;
}
int MulDiv(int number, int numerator, int denominator) {
  // -1 stands for a zero denominator or overflow, but it can be a true result as well.
  if (denominator == 0) return -1;
  const long long product = static_cast<long long>(number) * numerator;
  // Rounded half away from zero.
  const long long half = (denominator < 0 ? -denominator : denominator) / 2;
  // With a positive denominator the half moves the product away from zero before the truncating
  // division: 7 * 1 / 2 becomes (7 + 1) / 2 = 4, and -7 * 1 / 2 becomes (-7 - 1) / 2 = -4.
  const long long adjusted = ((product < 0) != (denominator < 0)) ? product - half : product + half;
  const long long result = adjusted / denominator;
  // A result that does not fit is reported as -1.
  if (result > std::numeric_limits<int>::max() || result < std::numeric_limits<int>::min()) return -1;
  return static_cast<int>(result);
}
