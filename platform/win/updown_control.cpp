// "msctls_updown32": a pair of arrows that steps a number within a range,
// optionally shown in a buddy window beside it. Each step is offered to the
// parent first (UDN_DELTAPOS, which may refuse it) and then reported with
// WM_VSCROLL (WM_HSCROLL when horizontal).
#include <algorithm>
#include <cstdlib>
#include <string>

#include "platform/win/common_controls.h"
#include "platform/win/control_state.h"
#include "platform/win/gdi.h"
#include "platform/win/message_loop.h"
#include "platform/win/scroll.h"

namespace vrwin {
namespace {

// The range a new control has: from 100 down to 0.
constexpr int kDefaultLower = 100;
constexpr int kDefaultUpper = 0;
constexpr int kThousands = 1000;
constexpr int kDigitsPerGroup = 3;

// One control's state. `lower` may be the larger number, as in a new control (100 down to 0), so
// code that needs ordered bounds goes through Low and High.
struct UpDownState : ControlState {
  int lower = kDefaultLower;
  int upper = kDefaultUpper;
  int pos = 0;
  HWND buddy = nullptr;
  int pushed = 0;  // +1: the arrow towards the upper end, -1: the other one
};

UpDownState& State(HWND w) { return StateOf<UpDownState>(w); }
bool Horizontal(HWND w) { return (GetWindowLongA(w, GWL_STYLE) & UDS_HORZ) != 0; }

// Works on the absolute value widened to long long, since the magnitude of the smallest int does
// not fit an int. Commas go in from the right, so an insertion does not shift the positions still
// to come: 1234567 gets one at index 4, then at 1, giving 1,234,567. The minus sign is put in
// front last, so it does not count as a digit.
std::string FormatNumber(HWND w, int value) {
  std::string digits = std::to_string(std::abs(static_cast<long long>(value)));
  if (!(GetWindowLongA(w, GWL_STYLE) & UDS_NOTHOUSANDS) && std::abs(static_cast<long long>(value)) >= kThousands) {
    for (int i = static_cast<int>(digits.size()) - kDigitsPerGroup; i > 0; i -= kDigitsPerGroup)
      digits.insert(static_cast<size_t>(i), ",");
  }
  return value < 0 ? "-" + digits : digits;
}

// The number the buddy shows, when it shows one (separators skipped).
bool ReadBuddy(HWND w, int* value) {
  // Returns false and leaves `value` untouched when there is no buddy, when the style does not tie
  // its text to the number, or when the text is empty or has something after the digits. "1,250"
  // is read as 1250 and "12a" is refused.
  UpDownState& s = State(w);
  if (!s.buddy || !(GetWindowLongA(w, GWL_STYLE) & UDS_SETBUDDYINT)) return false;
  std::string text = ControlText(s.buddy);
  text.erase(std::remove(text.begin(), text.end(), ','), text.end());
  char* end = nullptr;
  const long parsed = strtol(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0') return false;
  *value = static_cast<int>(parsed);
  return true;
}

void ShowInBuddy(HWND w) {
  UpDownState& s = State(w);
  if (s.buddy && (GetWindowLongA(w, GWL_STYLE) & UDS_SETBUDDYINT))
    SetWindowTextA(s.buddy, FormatNumber(w, s.pos).c_str());
}

int Low(const UpDownState& s) { return std::min(s.lower, s.upper); }
int High(const UpDownState& s) { return std::max(s.lower, s.upper); }

// Places the control against the buddy's side and narrows the buddy by its width.
void Align(HWND w) {
  // The buddy's rectangle arrives in screen coordinates, while MoveWindow takes the parent's, so
  // it is mapped first. With UDS_ALIGNRIGHT, a buddy spanning 10 to 110 and a control 16 wide end
  // up at 10 to 94 and 94 to 110; the control also takes the buddy's height.
  UpDownState& s = State(w);
  const LONG style = GetWindowLongA(w, GWL_STYLE);
  if (!s.buddy || !(style & (UDS_ALIGNLEFT | UDS_ALIGNRIGHT))) return;
  RECT mine, buddy;
  GetWindowRect(w, &mine);
  GetWindowRect(s.buddy, &buddy);
  HWND parent = GetParent(w);
  MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&buddy), 2);
  const int width = Width(mine);
  if (style & UDS_ALIGNRIGHT) {
    MoveWindow(s.buddy, buddy.left, buddy.top, Width(buddy) - width, Height(buddy), TRUE);
    MoveWindow(w, buddy.right - width, buddy.top, width, Height(buddy), TRUE);
  } else {
    MoveWindow(s.buddy, buddy.left + width, buddy.top, Width(buddy) - width, Height(buddy), TRUE);
    MoveWindow(w, buddy.left, buddy.top, width, Height(buddy), TRUE);
  }
}

void SetBuddy(HWND w, HWND buddy) {
  State(w).buddy = buddy;
  Align(w);
  ShowInBuddy(w);
}

// One step towards the upper end (`towardsUpper`) or away from it.
void Step(HWND w, bool towardsUpper) {
  UpDownState& s = State(w);
  // A number typed into the buddy since the last step becomes the starting point; if it cannot be
  // read, `pos` stays as it was.
  ReadBuddy(w, &s.pos);
  // The sign depends on which way the range runs. With the initial range, lower 100 and upper 0, a
  // step towards the upper end is -1; with lower 0 and upper 100 it is +1.
  const int delta = (towardsUpper == (s.upper >= s.lower)) ? 1 : -1;
  NMUPDOWN change{{}, s.pos, delta};
  if (NotifyParentOf(w, &change.hdr, UDN_DELTAPOS)) return;  // refused
  // The position and delta are read back from `change`, so the parent can alter the step as well
  // as refuse it. The sum is made in long long so it cannot overflow before the range check, which
  // stops at the end or, with UDS_WRAP, jumps to the other one.
  long long next = static_cast<long long>(change.iPos) + change.iDelta;
  if (next > High(s)) next = (GetWindowLongA(w, GWL_STYLE) & UDS_WRAP) ? Low(s) : High(s);
  if (next < Low(s)) next = (GetWindowLongA(w, GWL_STYLE) & UDS_WRAP) ? High(s) : Low(s);
  s.pos = static_cast<int>(next);
  ShowInBuddy(w);
  HWND parent = GetParent(w);
  if (parent)
    SendMessageA(parent, Horizontal(w) ? WM_HSCROLL : WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, s.pos),
                 reinterpret_cast<LPARAM>(w));
}

void Paint(HWND w, HDC dc) {
  UpDownState& s = State(w);
  RECT c;
  GetClientRect(w, &c);
  const bool enabled = IsWindowEnabled(w);
  // The upper end is the right arrow when horizontal but the top arrow when vertical, so the sign
  // of `pushed` picks opposite halves in the two layouts.
  if (Horizontal(w)) {
    const int mid = (c.left + c.right) / 2;
    DrawArrowButton(dc, RECT{c.left, c.top, mid, c.bottom}, ArrowDirection::Left, s.pushed < 0, enabled);
    DrawArrowButton(dc, RECT{mid, c.top, c.right, c.bottom}, ArrowDirection::Right, s.pushed > 0, enabled);
  } else {
    const int mid = (c.top + c.bottom) / 2;
    DrawArrowButton(dc, RECT{c.left, c.top, c.right, mid}, ArrowDirection::Up, s.pushed > 0, enabled);
    DrawArrowButton(dc, RECT{c.left, mid, c.right, c.bottom}, ArrowDirection::Down, s.pushed < 0, enabled);
  }
}

LRESULT OnInput(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
  UpDownState& s = State(w);
  switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      RECT c;
      GetClientRect(w, &c);
      const bool upper = Horizontal(w) ? GET_X_LPARAM(lParam) >= (c.left + c.right) / 2
                                       : GET_Y_LPARAM(lParam) < (c.top + c.bottom) / 2;
      // The pressed look and the capture are set before Step, whose messages run the parent's
      // code; the capture brings the button's release here even when the mouse has left the
      // control.
      s.pushed = upper ? 1 : -1;
      SetCapture(w);
      RedrawControl(w);
      Step(w, upper);
      return 0;
    }
    case WM_LBUTTONUP:
      if (GetCapture() == w) ReleaseCapture();
      s.pushed = 0;
      RedrawControl(w);
      return 0;
    default:  // WM_KEYDOWN
      if (GetWindowLongA(w, GWL_STYLE) & UDS_ARROWKEYS) {
        if (wParam == VK_UP || wParam == VK_RIGHT) Step(w, true);
        if (wParam == VK_DOWN || wParam == VK_LEFT) Step(w, false);
      }
      return 0;
  }
}

LRESULT OnUpDownMessage(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
  UpDownState& s = State(w);
  switch (message) {
    case UDM_SETRANGE:
      s.lower = static_cast<short>(HIWORD(lParam));
      s.upper = static_cast<short>(LOWORD(lParam));
      return 0;
    case UDM_GETRANGE:
      return MAKELONG(static_cast<WORD>(s.upper), static_cast<WORD>(s.lower));
    case UDM_SETRANGE32:
      s.lower = static_cast<int>(wParam);
      s.upper = static_cast<int>(lParam);
      return 0;
    case UDM_GETRANGE32:
      if (wParam) *reinterpret_cast<int*>(wParam) = s.lower;
      if (lParam) *reinterpret_cast<int*>(lParam) = s.upper;
      return 0;
    case UDM_SETPOS:
    case UDM_SETPOS32: {
      const int old = s.pos;
      const int value = message == UDM_SETPOS ? static_cast<short>(LOWORD(lParam)) : static_cast<int>(lParam);
      // Clamped through Low and High because std::clamp needs ordered bounds, which `lower` and
      // `upper` need not be.
      s.pos = std::clamp(value, Low(s), High(s));
      ShowInBuddy(w);
      return old;
    }
    case UDM_GETPOS:
    case UDM_GETPOS32: {
      // The buddy's number when it has one; its text not being a number is an error.
      int value = s.pos;
      const bool read = ReadBuddy(w, &value);
      const bool error = s.buddy && (GetWindowLongA(w, GWL_STYLE) & UDS_SETBUDDYINT) && !read;
      // Asking also stores the typed number, held to the range: 150 typed in a 0 to 100 control is
      // answered as 100, while the buddy's text stays 150.
      if (read) s.pos = std::clamp(value, Low(s), High(s));
      if (message == UDM_GETPOS32) {
        if (lParam) *reinterpret_cast<BOOL*>(lParam) = error;
        return s.pos;
      }
      return MAKELONG(static_cast<WORD>(s.pos), error ? 1 : 0);
    }
    case UDM_SETBUDDY: {
      HWND old = s.buddy;
      SetBuddy(w, reinterpret_cast<HWND>(wParam));
      return reinterpret_cast<LRESULT>(old);
    }
    default:  // UDM_GETBUDDY
      return reinterpret_cast<LRESULT>(s.buddy);
  }
}

}  // namespace

LRESULT CALLBACK UpDownProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT answer = 0;
  if (AnswerDrawnControlBasics<UpDownState>(w, message, wParam, lParam, Paint, &answer)) return answer;
  switch (message) {
    case WM_CREATE:
      State(w);
      // The previous sibling is the window created just before this one under the same parent, so
      // the buddy has to be created first.
      if (GetWindowLongA(w, GWL_STYLE) & UDS_AUTOBUDDY) SetBuddy(w, GetWindow(w, GW_HWNDPREV));
      return 0;
    case WM_ENABLE:
      RedrawControl(w);
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_LBUTTONUP:
    case WM_KEYDOWN:
      return OnInput(w, message, wParam, lParam);
    case UDM_SETRANGE:
    case UDM_GETRANGE:
    case UDM_SETRANGE32:
    case UDM_GETRANGE32:
    case UDM_SETPOS:
    case UDM_SETPOS32:
    case UDM_GETPOS:
    case UDM_GETPOS32:
    case UDM_SETBUDDY:
    case UDM_GETBUDDY:
      return OnUpDownMessage(w, message, wParam, lParam);
    default:
      return DefWindowProcA(w, message, wParam, lParam);
  }
}

}  // namespace vrwin
