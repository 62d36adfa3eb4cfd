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

}  // namespace

LRESULT CALLBACK ScrollBarProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE: {
      SCROLLINFO si{sizeof si, SIF_RANGE | SIF_POS, 0, 100, 0, 0, 0};
      SetScrollInfo(w, SB_CTL, &si, FALSE);
      StateOf<ScrollBarState>(w);
      return 0;
    }
    case WM_NCDESTROY:
      FreeState<ScrollBarState>(w);
      return DefWindowProcA(w, message, wParam, lParam);
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(w, &ps);
      PaintScrollBar(dc, Measure(w), IsWindowEnabled(w));
      EndPaint(w, &ps);
      return 0;
    }
    case WM_PRINTCLIENT:
      PaintScrollBar(reinterpret_cast<HDC>(wParam), Measure(w), IsWindowEnabled(w));
      return 0;
    case WM_ENABLE:
      InvalidateRect(w, nullptr, FALSE);
      return 0;
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS;
    case WM_LBUTTONDOWN: {
      const ScrollGeometry g = Measure(w);
      const int at = Along(w, lParam);
      const ScrollPart part = HitScrollBar(g, at);
      if (part == ScrollPart::Thumb) {
        ScrollBarState& s = StateOf<ScrollBarState>(w);
        s.dragging = true;
        s.grabOffset = at - g.thumbStart;
        SetCapture(w);
        return 0;
      }
      Notify(w, ScrollCodeOf(part), Info(w).nPos);
      Notify(w, SB_ENDSCROLL, 0);
      return 0;
    }
    case WM_MOUSEMOVE: {
      ScrollBarState& s = StateOf<ScrollBarState>(w);
      if (!s.dragging) return 0;
      Notify(w, SB_THUMBTRACK, ScrollPositionAt(Measure(w), Info(w), Along(w, lParam) - s.grabOffset));
      return 0;
    }
    case WM_LBUTTONUP: {
      ScrollBarState& s = StateOf<ScrollBarState>(w);
      if (!s.dragging) return 0;
      s.dragging = false;
      ReleaseCapture();
      Notify(w, SB_THUMBPOSITION, ScrollPositionAt(Measure(w), Info(w), Along(w, lParam) - s.grabOffset));
      Notify(w, SB_ENDSCROLL, 0);
      return 0;
    }
    case WM_KEYDOWN: {
      const int pos = Info(w).nPos;
      switch (wParam) {
        case VK_UP:
        case VK_LEFT:
          Notify(w, SB_LINEUP, pos);
          break;
        case VK_DOWN:
        case VK_RIGHT:
          Notify(w, SB_LINEDOWN, pos);
          break;
        case VK_PRIOR:
          Notify(w, SB_PAGEUP, pos);
          break;
        case VK_NEXT:
          Notify(w, SB_PAGEDOWN, pos);
          break;
        case VK_HOME:
          Notify(w, SB_TOP, pos);
          break;
        case VK_END:
          Notify(w, SB_BOTTOM, pos);
          break;
        default:
          return 0;
      }
      Notify(w, SB_ENDSCROLL, 0);
      return 0;
    }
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
    case SBM_GETSCROLLINFO:
      return GetScrollInfo(w, SB_CTL, reinterpret_cast<LPSCROLLINFO>(lParam));
    default:
      return DefWindowProcA(w, message, wParam, lParam);
  }
}

}  // namespace vrwin
