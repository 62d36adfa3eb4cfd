// "ScrollBar": a horizontal or vertical scroll bar control. It tells its
// parent what the user did with WM_HSCROLL or WM_VSCROLL; the parent moves
// the position.
#include "platform/win/control_state.h"
#include "platform/win/controls.h"
#include "platform/win/gdi.h"
#include "platform/win/message_loop.h"
#include "platform/win/scroll_bar_drawing.h"

namespace vrwin {
namespace {

struct ScrollBarState : ControlState {
  bool dragging = false;
  int grabOffset = 0;  // where the thumb was taken, from its start
  int trackPos = 0;    // the position the drag last reported
};

bool Vertical(HWND w) { return (GetWindowLongA(w, GWL_STYLE) & SBS_VERT) != 0; }

SCROLLINFO Info(HWND w) {
  SCROLLINFO si{sizeof si, SIF_ALL, 0, 0, 0, 0, 0};
  if (!GetScrollInfo(w, SB_CTL, &si)) si = SCROLLINFO{sizeof si, SIF_ALL, 0, 100, 0, 0, 0};
  return si;
}

ScrollGeometry Measure(HWND w) {
  RECT r;
  GetClientRect(w, &r);
  return MeasureScrollBar(r, Vertical(w), Info(w));
}

void Notify(HWND w, int code, int pos) {
  SendMessageA(GetParent(w), Vertical(w) ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(code, static_cast<WORD>(pos)),
               reinterpret_cast<LPARAM>(w));
}

int Along(HWND w, LPARAM lParam) { return Vertical(w) ? GET_Y_LPARAM(lParam) : GET_X_LPARAM(lParam); }

LRESULT OnPaint(HWND w, UINT message, WPARAM wParam) {
  if (message == WM_PRINTCLIENT) {
    PaintScrollBar(reinterpret_cast<HDC>(wParam), Measure(w), IsWindowEnabled(w));
    return 0;
  }
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(w, &ps);
  PaintScrollBar(dc, Measure(w), IsWindowEnabled(w));
  EndPaint(w, &ps);
  return 0;
}

// The thumb dragged to where `lParam` points: the position the parent is
// told, and asked for as the bar's tracking position.
int TrackTo(HWND w, LPARAM lParam) {
  ScrollBarState& s = StateOf<ScrollBarState>(w);
  s.trackPos = ScrollPositionAt(Measure(w), Info(w), Along(w, lParam) - s.grabOffset);
  SetScrollTrackPosition(w, SB_CTL, s.trackPos);
  return s.trackPos;
}

// The end of a thumb drag, at the position last reported.
void EndDrag(HWND w) {
  const int pos = StateOf<ScrollBarState>(w).trackPos;
  Notify(w, SB_THUMBPOSITION, pos);
  Notify(w, SB_ENDSCROLL, 0);
}

// A click on an arrow or the track steps at once; on the thumb it starts a
// drag that lasts until the button is released or the capture is lost.
LRESULT OnMouse(HWND w, UINT message, LPARAM lParam) {
  ScrollBarState& s = StateOf<ScrollBarState>(w);
  switch (message) {
    case WM_LBUTTONDOWN: {
      const ScrollGeometry g = Measure(w);
      const int at = Along(w, lParam);
      const ScrollPart part = HitScrollBar(g, at);
      if (part == ScrollPart::Thumb) {
        s.dragging = true;
        s.grabOffset = at - g.thumbStart;
        s.trackPos = Info(w).nPos;
        SetScrollTrackPosition(w, SB_CTL, s.trackPos);
        SetCapture(w);
        return 0;
      }
      Notify(w, ScrollCodeOf(part), Info(w).nPos);
      Notify(w, SB_ENDSCROLL, 0);
      return 0;
    }
    case WM_MOUSEMOVE:
      if (s.dragging) Notify(w, SB_THUMBTRACK, TrackTo(w, lParam));
      return 0;
    case WM_LBUTTONUP:
      if (!s.dragging) return 0;
      s.dragging = false;
      ReleaseCapture();
      TrackTo(w, lParam);
      EndDrag(w);
      return 0;
    default:  // WM_CAPTURECHANGED
      // Taken by another window or let go by someone else (a box raised
      // over the parent disables it): the drag ends where it was shown.
      if (!s.dragging || reinterpret_cast<HWND>(lParam) == w) return 0;
      s.dragging = false;
      EndDrag(w);
      return 0;
  }
}

// The keys a focused scroll bar turns into scroll requests.
int ScrollCodeOfKey(WPARAM key) {
  switch (key) {
    case VK_UP:
    case VK_LEFT:
      return SB_LINEUP;
    case VK_DOWN:
    case VK_RIGHT:
      return SB_LINEDOWN;
    case VK_PRIOR:
      return SB_PAGEUP;
    case VK_NEXT:
      return SB_PAGEDOWN;
    case VK_HOME:
      return SB_TOP;
    case VK_END:
      return SB_BOTTOM;
    default:
      return -1;
  }
}

LRESULT OnKeyDown(HWND w, WPARAM key) {
  const int code = ScrollCodeOfKey(key);
  if (code < 0) return 0;
  Notify(w, code, Info(w).nPos);
  Notify(w, SB_ENDSCROLL, 0);
  return 0;
}

// The SBM_ messages: range, position and scroll information.
LRESULT OnScrollMessage(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case SBM_SETPOS:
      return SetScrollPos(w, SB_CTL, static_cast<int>(wParam), static_cast<BOOL>(lParam));
    case SBM_GETPOS:
      return GetScrollPos(w, SB_CTL);
    case SBM_SETRANGE:
    case SBM_SETRANGEREDRAW:
      SetScrollRange(w, SB_CTL, static_cast<int>(wParam), static_cast<int>(lParam), message == SBM_SETRANGEREDRAW);
      return GetScrollPos(w, SB_CTL);
    case SBM_GETRANGE:
      GetScrollRange(w, SB_CTL, reinterpret_cast<int*>(wParam), reinterpret_cast<int*>(lParam));
      return 0;
    case SBM_SETSCROLLINFO:
      return SetScrollInfo(w, SB_CTL, reinterpret_cast<LPCSCROLLINFO>(lParam), static_cast<BOOL>(wParam));
    default:  // SBM_GETSCROLLINFO
      return GetScrollInfo(w, SB_CTL, reinterpret_cast<LPSCROLLINFO>(lParam));
  }
}

LRESULT OnCreate(HWND w) {
  SCROLLINFO si{sizeof si, SIF_RANGE | SIF_POS, 0, 100, 0, 0, 0};
  SetScrollInfo(w, SB_CTL, &si, FALSE);
  StateOf<ScrollBarState>(w);
  return 0;
}

}  // namespace

LRESULT CALLBACK ScrollBarProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      return OnCreate(w);
    case WM_NCDESTROY:
      FreeState<ScrollBarState>(w);
      return DefWindowProcA(w, message, wParam, lParam);
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT:
    case WM_PRINTCLIENT:
      return OnPaint(w, message, wParam);
    case WM_ENABLE:
      InvalidateRect(w, nullptr, FALSE);
      return 0;
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS;
    case WM_LBUTTONDOWN:
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP:
    case WM_CAPTURECHANGED:
      return OnMouse(w, message, lParam);
    case WM_KEYDOWN:
      return OnKeyDown(w, wParam);
    case SBM_SETPOS:
    case SBM_GETPOS:
    case SBM_SETRANGE:
    case SBM_SETRANGEREDRAW:
    case SBM_GETRANGE:
    case SBM_SETSCROLLINFO:
    case SBM_GETSCROLLINFO:
      return OnScrollMessage(w, message, wParam, lParam);
    default:
      return DefWindowProcA(w, message, wParam, lParam);
  }
}

}  // namespace vrwin
