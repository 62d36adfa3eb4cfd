// "msctls_progress32": a bar filled in proportion to a position within a
// range, left to right (bottom to top when vertical).
#include <algorithm>

#include "platform/win/common_controls.h"
#include "platform/win/control_state.h"
#include "platform/win/gdi.h"
#include "platform/win/message_loop.h"

namespace vrwin {
namespace {

constexpr int kDefaultHigh = 100;
constexpr int kDefaultStep = 10;
constexpr int kBorder = 1;

// A CLR_DEFAULT colour is resolved at each paint, so it follows the system colours.
struct ProgressState : ControlState {
  int low = 0;
  int high = kDefaultHigh;
  int pos = 0;
  int step = kDefaultStep;
  COLORREF bar = CLR_DEFAULT;
  COLORREF background = CLR_DEFAULT;
};

ProgressState& State(HWND w) { return StateOf<ProgressState>(w); }

void Paint(HWND w, HDC dc) {
  ProgressState& s = State(w);
  RECT r;
  GetClientRect(w, &r);
  FrameRect(dc, &r, GetSysColorBrush(COLOR_BTNSHADOW));
  InflateRect(&r, -kBorder, -kBorder);
  HBRUSH back = CreateSolidBrush(s.background == CLR_DEFAULT ? GetSysColor(COLOR_BTNFACE) : s.background);
  FillRect(dc, &r, back);
  DeleteObject(back);
  const long long span = static_cast<long long>(s.high) - s.low;
  // An empty or reversed range, or a position at the low end, shows the background alone; this
  // also keeps the division below from dividing by zero.
  if (span <= 0 || s.pos <= s.low) return;
  const bool vertical = (GetWindowLongA(w, GWL_STYLE) & PBS_VERTICAL) != 0;
  const long long length = vertical ? Height(r) : Width(r);
  // Adding half the span rounds to the nearest pixel: a length of 50 at position 33 of 0 to 100
  // gives (1650 + 50) / 100 = 17.
  const int filled = static_cast<int>((length * (s.pos - s.low) + span / 2) / span);
  RECT bar = r;
  if (vertical)
    bar.top = bar.bottom - filled;
  else
    bar.right = bar.left + filled;
  HBRUSH brush = CreateSolidBrush(s.bar == CLR_DEFAULT ? GetSysColor(COLOR_HIGHLIGHT) : s.bar);
  FillRect(dc, &bar, brush);
  DeleteObject(brush);
}

// Sets the position, held to the range; returns the previous one.
LRESULT MoveTo(HWND w, long long pos) {
  ProgressState& s = State(w);
  const int old = s.pos;
  // std::clamp needs its bounds in order, so a reversed range collapses to its low end: with 10 to
  // 5 the position is held at 10.
  s.pos = static_cast<int>(std::clamp<long long>(pos, s.low, std::max(s.low, s.high)));
  if (s.pos != old) RedrawControl(w);
  return old;
}

LRESULT SetRange(HWND w, int low, int high) {
  ProgressState& s = State(w);
  // Each old limit is cut to 16 bits to fit the result, so 70000 comes back as 4464. PBM_GETRANGE
  // gives the full values.
  const LRESULT old = MAKELONG(static_cast<WORD>(s.low), static_cast<WORD>(s.high));
  s.low = low;
  s.high = high;
  // Runs after the new limits are stored, to pull the old position into them.
  MoveTo(w, s.pos);
  // MoveTo redraws only when the position changes, but the same position fills a different share
  // of a new range.
  RedrawControl(w);
  return old;
}

// `which` points at one of the colours in the control's own state, so one routine serves both
// messages.
LRESULT SetColor(HWND w, COLORREF* which, COLORREF color) {
  const COLORREF old = *which;
  *which = color;
  RedrawControl(w);
  return static_cast<LRESULT>(old);
}

LRESULT OnProgressMessage(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
  ProgressState& s = State(w);
  switch (message) {
    case PBM_SETRANGE:
      return SetRange(w, LOWORD(lParam), HIWORD(lParam));
    case PBM_SETRANGE32:
      return SetRange(w, static_cast<int>(wParam), static_cast<int>(lParam));
    case PBM_SETPOS:
      return MoveTo(w, static_cast<int>(wParam));
    case PBM_DELTAPOS:
      // Added in 64 bits so that a large delta cannot overflow before MoveTo holds the sum to the
      // range.
      return MoveTo(w, static_cast<long long>(s.pos) + static_cast<int>(wParam));
    case PBM_SETSTEP: {
      const int old = s.step;
      s.step = static_cast<int>(wParam);
      return old;
    }
    case PBM_STEPIT: {
      // Stepping past the end starts again from the start.
      long long next = static_cast<long long>(s.pos) + s.step;
      // With 0 to 100, position 95 and step 10, 105 becomes 0 + 5 = 5. A negative step does not
      // wrap: MoveTo stops it at the low end.
      if (next > s.high) next = s.low + (next - s.high);
      return MoveTo(w, next);
    }
    case PBM_GETRANGE: {
      if (lParam) *reinterpret_cast<PBRANGE*>(lParam) = PBRANGE{s.low, s.high};
      return wParam ? s.low : s.high;
    }
    case PBM_GETPOS:
      return s.pos;
    case PBM_SETBARCOLOR:
      return SetColor(w, &s.bar, static_cast<COLORREF>(lParam));
    // Only PBM_SETBKCOLOR gets here, because ProgressProc passes on just the messages it lists.
    // One added there needs its own case here.
    default:
      return SetColor(w, &s.background, static_cast<COLORREF>(lParam));  // PBM_SETBKCOLOR
  }
}

}  // namespace

// The shared control handling sees each message first, with Paint as its drawing routine; whatever
// it answers does not reach the switch.
LRESULT CALLBACK ProgressProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT answer = 0;
  if (AnswerDrawnControlBasics<ProgressState>(w, message, wParam, lParam, Paint, &answer)) return answer;
  switch (message) {
    case WM_CREATE:
      State(w);
      return 0;
    case PBM_SETRANGE:
    case PBM_SETRANGE32:
    case PBM_SETPOS:
    case PBM_DELTAPOS:
    case PBM_SETSTEP:
    case PBM_STEPIT:
    case PBM_GETRANGE:
    case PBM_GETPOS:
    case PBM_SETBARCOLOR:
    case PBM_SETBKCOLOR:
      return OnProgressMessage(w, message, wParam, lParam);
    default:
      return DefWindowProcA(w, message, wParam, lParam);
  }
}

}  // namespace vrwin
