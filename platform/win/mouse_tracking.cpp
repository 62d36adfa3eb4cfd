/*
 * Answers requests for hover and leave notices from a list of windows and the last pointer window,
 * both guarded by one mutex. TrackMouseEvent records a request, pointer moves end leave requests
 * and restart hovers, and a hover's window timer, once due, is rewritten as WM_MOUSEHOVER. Timer
 * calls and posts wait until the lock is released, so the locked sections only collect in locals
 * what has to be done. An entry stays in the list while a hover or a leave is still asked for.
 */
#include "platform/win/mouse_tracking.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "platform/win/input_filter.h"
#include "platform/win/message_loop.h"
#include "platform/win/window.h"

namespace {

// The timer a hover request runs on; no program timer uses this id.
constexpr UINT_PTR kHoverTimerId = 0xFFFF4F56;
// GetKeyState reports a held key in the top bit; the lowest bit is the toggle state, so a plain
// non-zero test would also count a key that is merely toggled.
constexpr short kKeyDown = static_cast<short>(0x8000);

struct Tracking {
  HWND window = nullptr;
  bool hover = false;
  bool leave = false;
  UINT hoverMs = kDefaultHoverTimeMs;
  POINT anchor{0, 0};  // where the pointer rests, screen coordinates
};

std::mutex g_lock;
std::vector<Tracking> g_tracked;
// The window the last pointer move went to.
HWND g_pointerWindow = nullptr;

// Call with g_lock held. The result points into the vector, so it is good only until the next
// push_back or erase.
Tracking* Find(HWND window) {
  auto it = std::find_if(g_tracked.begin(), g_tracked.end(), [&](const Tracking& t) { return t.window == window; });
  return it == g_tracked.end() ? nullptr : &*it;
}

// Call with g_lock held, and after the last use of a pointer from Find, since the erase shifts the
// later entries down.
void DropIdle() {
  g_tracked.erase(
      std::remove_if(g_tracked.begin(), g_tracked.end(), [](const Tracking& t) { return !t.hover && !t.leave; }),
      g_tracked.end());
}

// With a size of 4 the pointer may be up to 2 pixels from the anchor on either axis; 3 counts as
// having moved.
bool OutsideHoverRectangle(POINT anchor, POINT at) {
  return std::abs(at.x - anchor.x) > kHoverRectangleSize / 2 || std::abs(at.y - anchor.y) > kHoverRectangleSize / 2;
}

WPARAM MouseKeysNow() {
  WPARAM keys = 0;
  if (GetKeyState(VK_LBUTTON) & kKeyDown) keys |= MK_LBUTTON;
  if (GetKeyState(VK_RBUTTON) & kKeyDown) keys |= MK_RBUTTON;
  if (GetKeyState(VK_MBUTTON) & kKeyDown) keys |= MK_MBUTTON;
  if (GetKeyState(VK_SHIFT) & kKeyDown) keys |= MK_SHIFT;
  if (GetKeyState(VK_CONTROL) & kKeyDown) keys |= MK_CONTROL;
  return keys;
}

void PostLeaves(const std::vector<HWND>& windows) {
  for (HWND window : windows) PostMessageA(window, WM_MOUSELEAVE, 0, 0);
}

}  // namespace

BOOL TrackMouseEvent(LPTRACKMOUSEEVENT track) {
  if (!track || track->cbSize < sizeof(TRACKMOUSEEVENT)) return FALSE;
  const DWORD flags = track->dwFlags;
  // A query wins over the other flags and changes no tracking. A window without an entry gets zero
  // flags and still TRUE.
  if (flags & TME_QUERY) {
    std::lock_guard<std::mutex> guard(g_lock);
    const Tracking* t = Find(track->hwndTrack);
    track->dwFlags = t ? ((t->hover ? TME_HOVER : 0) | (t->leave ? TME_LEAVE : 0)) : 0;
    track->dwHoverTime = t && t->hover ? t->hoverMs : 0;
    return TRUE;
  }
  const HWND window = track->hwndTrack;
  if (!IsWindow(window)) return FALSE;
  bool leaveNow = false, startHover = false, stopHover = false;
  UINT hoverMs = kDefaultHoverTimeMs;
  {
    std::lock_guard<std::mutex> guard(g_lock);
    Tracking* t = Find(window);
    if (flags & TME_CANCEL) {
      if (t) {
        // Read before the flag is cleared below, so that KillTimer is called only when a hover was
        // being tracked.
        if ((flags & TME_HOVER) && t->hover) stopHover = true;
        if (flags & TME_HOVER) t->hover = false;
        if (flags & TME_LEAVE) t->leave = false;
      }
    } else {
      if (!t) {
        g_tracked.push_back(Tracking{window});
        t = &g_tracked.back();
      }
      if (flags & TME_HOVER) {
        t->hover = startHover = true;
        // The time is kept in the entry too, because NoteTrackedPointer needs it to restart the
        // timer.
        t->hoverMs = hoverMs = track->dwHoverTime == HOVER_DEFAULT ? kDefaultHoverTimeMs : track->dwHoverTime;
        t->anchor = vrwin::LastCursorPos();
      }
      if (flags & TME_LEAVE) {
        // The pointer is not over the window: it has left already.
        if (g_pointerWindow != window)
          leaveNow = true;
        else
          t->leave = true;
      }
    }
    // Also removes an entry added above that ended up with neither flag, as when the only request
    // was a leave answered at once.
    DropIdle();
  }
  if (stopHover) KillTimer(window, kHoverTimerId);
  // A hover time of 0 becomes 1 ms. A second request reuses the timer id and so restarts the
  // running timer.
  if (startHover) SetTimer(window, kHoverTimerId, std::max<UINT>(hoverMs, 1), nullptr);
  if (leaveNow) PostMessageA(window, WM_MOUSELEAVE, 0, 0);
  return TRUE;
}

namespace vrwin {

void NoteTrackedPointer(HWND target, POINT screen) {
  std::vector<HWND> left, restart;
  std::vector<UINT> restartMs;
  {
    std::lock_guard<std::mutex> guard(g_lock);
    g_pointerWindow = target;
    for (Tracking& t : g_tracked) {
      if (t.leave && t.window != target) {
        t.leave = false;
        left.push_back(t.window);
      }
      // The anchor follows the pointer, so the rest is measured from the newest place. With the
      // anchor at (100, 100), a move to (102, 100) lets the timer run on, while (103, 100) becomes
      // the new anchor and the full time starts again.
      if (t.hover && t.window == target && OutsideHoverRectangle(t.anchor, screen)) {
        t.anchor = screen;
        restart.push_back(t.window);
        restartMs.push_back(t.hoverMs);
      }
    }
    DropIdle();
  }
  for (size_t i = 0; i < restart.size(); ++i)
    SetTimer(restart[i], kHoverTimerId, std::max<UINT>(restartMs[i], 1), nullptr);
  PostLeaves(left);
}

void NotePointerLeftWindows(HWND leftWindow) {
  auto within = [&](HWND window) { return window && (window == leftWindow || IsChild(leftWindow, window)); };
  // The window tree is asked outside the lock.
  HWND pointer = nullptr;
  std::vector<HWND> tracked;
  {
    std::lock_guard<std::mutex> guard(g_lock);
    pointer = g_pointerWindow;
    for (const Tracking& t : g_tracked)
      if (t.leave) tracked.push_back(t.window);
  }
  // If the pointer has already gone to a window outside `leftWindow`, this notice is out of date
  // and no leave is due.
  if (!within(pointer)) return;
  tracked.erase(std::remove_if(tracked.begin(), tracked.end(), [&](HWND w) { return !within(w); }), tracked.end());
  std::vector<HWND> left;
  {
    std::lock_guard<std::mutex> guard(g_lock);
    // The lock was released in between, so the pointer window and the leave flags are checked
    // again before they are changed.
    if (g_pointerWindow == pointer) g_pointerWindow = nullptr;
    for (Tracking& t : g_tracked)
      if (t.leave && std::find(tracked.begin(), tracked.end(), t.window) != tracked.end()) {
        t.leave = false;
        left.push_back(t.window);
      }
    DropIdle();
  }
  PostLeaves(left);
}

bool IsHoverTimer(const MSG& msg) { return msg.message == WM_TIMER && msg.wParam == kHoverTimerId; }

// With `remove` false the message is rewritten, but the request and its timer stay, so that a
// later removal still finds the hover.
bool TranslateHoverTimer(MSG* msg, bool remove) {
  const HWND window = msg->hwnd;
  bool applies = false;
  POINT at{0, 0};
  {
    std::lock_guard<std::mutex> guard(g_lock);
    Tracking* t = Find(window);
    applies = t && t->hover && g_pointerWindow == window;
    if (applies) {
      at = LastCursorPos();
      if (remove) {
        t->hover = false;
        DropIdle();
      }
    }
  }
  if (!applies || remove) KillTimer(window, kHoverTimerId);
  if (!applies) return false;
  ScreenToClient(window, &at);
  msg->message = WM_MOUSEHOVER;
  msg->wParam = MouseKeysNow();
  // The casts keep the low 16 bits, so a negative coordinate survives when read back as a signed
  // word: -5 is stored as 0xFFFB.
  msg->lParam = MAKELPARAM(static_cast<WORD>(at.x), static_cast<WORD>(at.y));
  return true;
}

void ForgetTrackedWindow(HWND window) {
  std::lock_guard<std::mutex> guard(g_lock);
  g_tracked.erase(
      std::remove_if(g_tracked.begin(), g_tracked.end(), [&](const Tracking& t) { return t.window == window; }),
      g_tracked.end());
  // Otherwise a later window given the same handle value would be taken to be under the pointer
  // already.
  if (g_pointerWindow == window) g_pointerWindow = nullptr;
}

}  // namespace vrwin
