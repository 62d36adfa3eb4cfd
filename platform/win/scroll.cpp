/*
 * Keeps the range, page and position of each scroll bar, and shows or hides a window's own bars
 * through its style. Calls that set the range, page or position create the state on first use,
 * store the values and then run Clamp, so what is read back may differ from what was set. The
 * calls that read it create nothing. Each state hangs on its window as a property.
 */
#include "platform/win/scroll.h"

#include <algorithm>

#include "platform/win/scroll_bar_drawing.h"
#include "platform/win/window.h"
#include "platform/win/window_object.h"

namespace {

struct ScrollState {
  int min = 0;
  int max = 100;
  UINT page = 0;
  int pos = 0;
  int trackPos = 0;
};

// Kept as a window property per bar; freed when the window goes.
ScrollState* StateOf(HWND window, int bar, bool create) {
  static const char* const kNames[3] = {"VrScrollH", "VrScrollV", "VrScrollCtl"};
  // `bar` indexes the names, so SB_BOTH is refused here along with anything else out of range.
  if (bar < SB_HORZ || bar > SB_CTL || !IsWindow(window)) return nullptr;
  auto* state = static_cast<ScrollState*>(GetPropA(window, kNames[bar]));
  if (!state && create) {
    state = new ScrollState;
    SetPropA(window, kNames[bar], state);
    vrwin::WindowPtr w = vrwin::FindWindowObject(window);
    // Registered only when the state is created, so that it has one deleter and is freed once.
    w->ownedProps.emplace_back(kNames[bar], [](HANDLE p) { delete static_cast<ScrollState*>(p); });
  }
  return state;
}

void Clamp(ScrollState& s) {
  if (s.max < s.min) s.max = s.min;
  const UINT span = static_cast<UINT>(s.max - s.min + 1);
  s.page = std::min(s.page, span);
  // A page of 0 or 1 lets the position reach max. With 0 to 100 and a page of 10 the top is 100 -
  // 9 = 91, so a position of 95 becomes 91.
  const int top = s.max - std::max<int>(static_cast<int>(s.page) - 1, 0);
  s.pos = std::clamp(s.pos, s.min, std::max(top, s.min));
}

}  // namespace

int SetScrollInfo(HWND window, int bar, LPCSCROLLINFO info, BOOL redraw) {
  ScrollState* s = StateOf(window, bar, true);
  if (!s || !info) return 0;
  if (info->fMask & SIF_RANGE) {
    s->min = info->nMin;
    s->max = info->nMax;
  }
  if (info->fMask & SIF_PAGE) s->page = info->nPage;
  if (info->fMask & SIF_POS) s->pos = info->nPos;
  // Clamped once after all the fields are in, so a new position is judged against the range and
  // page that came with it.
  Clamp(*s);
  if (redraw) InvalidateRect(window, nullptr, FALSE);
  return s->pos;
}

BOOL GetScrollInfo(HWND window, int bar, LPSCROLLINFO info) {
  ScrollState* s = StateOf(window, bar, false);
  // A bar that was never set has no state: the call fails and leaves `info` as it was.
  if (!s || !info) return FALSE;
  if (info->fMask & SIF_RANGE) {
    info->nMin = s->min;
    info->nMax = s->max;
  }
  if (info->fMask & SIF_PAGE) info->nPage = s->page;
  if (info->fMask & SIF_POS) info->nPos = s->pos;
  // The tracking position can only be read this way; SetScrollInfo ignores the flag, and
  // SetScrollTrackPosition stores the value unclamped.
  if (info->fMask & SIF_TRACKPOS) info->nTrackPos = s->trackPos;
  return TRUE;
}

int SetScrollPos(HWND window, int bar, int position, BOOL redraw) {
  ScrollState* s = StateOf(window, bar, true);
  if (!s) return 0;
  const int old = s->pos;
  s->pos = position;
  Clamp(*s);
  if (redraw) InvalidateRect(window, nullptr, FALSE);
  return old;
}

int GetScrollPos(HWND window, int bar) {
  ScrollState* s = StateOf(window, bar, false);
  return s ? s->pos : 0;
}

BOOL SetScrollRange(HWND window, int bar, int minimum, int maximum, BOOL redraw) {
  ScrollState* s = StateOf(window, bar, true);
  if (!s) return FALSE;
  s->min = minimum;
  s->max = maximum;
  Clamp(*s);
  if (redraw) InvalidateRect(window, nullptr, FALSE);
  return TRUE;
}

BOOL GetScrollRange(HWND window, int bar, int* minimum, int* maximum) {
  ScrollState* s = StateOf(window, bar, false);
  // Without state both limits are written as 0 and the result is FALSE.
  if (minimum) *minimum = s ? s->min : 0;
  if (maximum) *maximum = s ? s->max : 0;
  return s != nullptr;
}

namespace vrwin {

void SetScrollTrackPosition(HWND window, int bar, int position) {
  if (ScrollState* s = StateOf(window, bar, true)) s->trackPos = position;
}

}  // namespace vrwin

BOOL ShowScrollBar(HWND window, int bar, BOOL show) {
  if (!IsWindow(window)) return FALSE;
  const DWORD flags = bar == SB_HORZ ? WS_HSCROLL : bar == SB_VERT ? WS_VSCROLL : (WS_HSCROLL | WS_VSCROLL);
  const DWORD style = static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE));
  // A scroll bar control is not drawn from the window's style bits, so nothing is changed for it.
  if (bar == SB_CTL) return TRUE;
  const DWORD wanted = show ? style | flags : style & ~flags;
  // An unchanged style returns early, which spares the window a needless frame change.
  if (wanted == style) return TRUE;
  // The style has to be stored before SWP_FRAMECHANGED has the frame worked out again from it.
  SetWindowLongA(window, GWL_STYLE, static_cast<LONG>(wanted));
  // The client area changes with the bars: the window hears of its new size.
  SetWindowPos(window, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  return TRUE;
}
