// "ScrollBar": a horizontal or vertical scroll bar control. It tells its
// parent what the user did with WM_HSCROLL or WM_VSCROLL; the parent moves
// the position.
#include <algorithm>

#include "platform/win/control_state.h"
#include "platform/win/controls.h"
#include "platform/win/gdi.h"
#include "platform/win/message_loop.h"
#include "platform/win/scroll.h"

namespace vrwin {
namespace {

struct ScrollBarState : ControlState {
  bool dragging = false;
  int grabOffset = 0;  // where the thumb was taken, from its start
};

bool Vertical(HWND w) { return (GetWindowLongA(w, GWL_STYLE) & SBS_VERT) != 0; }

struct Layout {
  int length;     // along the bar
  int thickness;  // across it
  int arrow;      // size of each arrow button
  int thumbStart;
  int thumbLength;
  int trackStart, trackEnd;
};

SCROLLINFO Info(HWND w) {
  SCROLLINFO si{sizeof si, SIF_ALL, 0, 0, 0, 0, 0};
  if (!GetScrollInfo(w, SB_CTL, &si)) si = SCROLLINFO{sizeof si, SIF_ALL, 0, 100, 0, 0, 0};
  return si;
}

Layout Measure(HWND w) {
  RECT r;
  GetClientRect(w, &r);
  const bool vertical = Vertical(w);
  Layout l{};
  l.length = vertical ? r.bottom : r.right;
  l.thickness = vertical ? r.right : r.bottom;
  l.arrow = std::min(l.thickness, l.length / 2);
  l.trackStart = l.arrow;
  l.trackEnd = l.length - l.arrow;
  const int track = std::max(l.trackEnd - l.trackStart, 0);
  const SCROLLINFO si = Info(w);
  const int range = si.nMax - si.nMin + 1;
  l.thumbLength = si.nPage ? static_cast<int>(static_cast<long long>(track) * si.nPage / std::max(range, 1)) : l.thickness;
  l.thumbLength = std::clamp(l.thumbLength, std::min(8, track), track);
  const int positions = range - static_cast<int>(std::max<UINT>(si.nPage, 1));
  const int travel = track - l.thumbLength;
  l.thumbStart = l.trackStart + (positions > 0 ? static_cast<int>(static_cast<long long>(travel) * (si.nPos - si.nMin) / positions) : 0);
  return l;
}

RECT Along(HWND w, int from, int to, const Layout& l) {
  return Vertical(w) ? RECT{0, from, l.thickness, to} : RECT{from, 0, to, l.thickness};
}

void Notify(HWND w, int code, int pos) {
  SendMessageA(GetParent(w), Vertical(w) ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(code, static_cast<WORD>(pos)),
               reinterpret_cast<LPARAM>(w));
}

void DrawArrow(HDC dc, RECT r, int direction, bool enabled) {
  DrawFrameControl(dc, &r, DFC_BUTTON, DFCS_BUTTONPUSH);
  const int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
  const int s = std::max(2, std::min(r.right - r.left, r.bottom - r.top) / 4);
  POINT p[3];
  switch (direction) {
    case 0: p[0] = {cx, cy - s / 2 - 1}, p[1] = {cx - s, cy + s / 2}, p[2] = {cx + s, cy + s / 2}; break;   // up
    case 1: p[0] = {cx, cy + s / 2 + 1}, p[1] = {cx - s, cy - s / 2}, p[2] = {cx + s, cy - s / 2}; break;   // down
    case 2: p[0] = {cx - s / 2 - 1, cy}, p[1] = {cx + s / 2, cy - s}, p[2] = {cx + s / 2, cy + s}; break;   // left
    default: p[0] = {cx + s / 2 + 1, cy}, p[1] = {cx - s / 2, cy - s}, p[2] = {cx - s / 2, cy + s}; break;  // right
  }
  HBRUSH brush = GetSysColorBrush(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT);
  HGDIOBJ oldBrush = SelectObject(dc, brush);
  HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
  Polygon(dc, p, 3);
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
}

void Paint(HWND w, HDC dc) {
  const Layout l = Measure(w);
  const bool vertical = Vertical(w);
  const bool enabled = IsWindowEnabled(w);
  RECT track = Along(w, l.trackStart, l.trackEnd, l);
  FillRect(dc, &track, GetSysColorBrush(COLOR_SCROLLBAR));
  DrawArrow(dc, Along(w, 0, l.arrow, l), vertical ? 0 : 2, enabled);
  DrawArrow(dc, Along(w, l.length - l.arrow, l.length, l), vertical ? 1 : 3, enabled);
  if (enabled && l.thumbLength > 0) {
    RECT thumb = Along(w, l.thumbStart, l.thumbStart + l.thumbLength, l);
    DrawFrameControl(dc, &thumb, DFC_BUTTON, DFCS_BUTTONPUSH);
  }
}

int PositionAt(HWND w, int thumbStart) {
  const Layout l = Measure(w);
  const SCROLLINFO si = Info(w);
  const int positions = si.nMax - si.nMin + 1 - static_cast<int>(std::max<UINT>(si.nPage, 1));
  const int travel = l.trackEnd - l.trackStart - l.thumbLength;
  if (travel <= 0 || positions <= 0) return si.nMin;
  const int at = std::clamp(thumbStart - l.trackStart, 0, travel);
  return si.nMin + static_cast<int>((static_cast<long long>(at) * positions + travel / 2) / travel);
}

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
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(w, &ps);
      Paint(w, dc);
      EndPaint(w, &ps);
      return 0;
    }
    case WM_PRINTCLIENT: Paint(w, reinterpret_cast<HDC>(wParam)); return 0;
    case WM_ENABLE: InvalidateRect(w, nullptr, FALSE); return 0;
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    case WM_LBUTTONDOWN: {
      const Layout l = Measure(w);
      const int at = Vertical(w) ? GET_Y_LPARAM(lParam) : GET_X_LPARAM(lParam);
      const int pos = Info(w).nPos;
      if (at < l.arrow) Notify(w, SB_LINEUP, pos);
      else if (at >= l.length - l.arrow) Notify(w, SB_LINEDOWN, pos);
      else if (at < l.thumbStart) Notify(w, SB_PAGEUP, pos);
      else if (at >= l.thumbStart + l.thumbLength) Notify(w, SB_PAGEDOWN, pos);
      else {
        ScrollBarState& s = StateOf<ScrollBarState>(w);
        s.dragging = true;
        s.grabOffset = at - l.thumbStart;
        SetCapture(w);
        return 0;
      }
      Notify(w, SB_ENDSCROLL, 0);
      return 0;
    }
    case WM_MOUSEMOVE: {
      ScrollBarState& s = StateOf<ScrollBarState>(w);
      if (!s.dragging) return 0;
      const int at = Vertical(w) ? GET_Y_LPARAM(lParam) : GET_X_LPARAM(lParam);
      Notify(w, SB_THUMBTRACK, PositionAt(w, at - s.grabOffset));
      return 0;
    }
    case WM_LBUTTONUP: {
      ScrollBarState& s = StateOf<ScrollBarState>(w);
      if (!s.dragging) return 0;
      s.dragging = false;
      ReleaseCapture();
      const int at = Vertical(w) ? GET_Y_LPARAM(lParam) : GET_X_LPARAM(lParam);
      Notify(w, SB_THUMBPOSITION, PositionAt(w, at - s.grabOffset));
      Notify(w, SB_ENDSCROLL, 0);
      return 0;
    }
    case WM_KEYDOWN: {
      const int pos = Info(w).nPos;
      switch (wParam) {
        case VK_UP:
        case VK_LEFT: Notify(w, SB_LINEUP, pos); break;
        case VK_DOWN:
        case VK_RIGHT: Notify(w, SB_LINEDOWN, pos); break;
        case VK_PRIOR: Notify(w, SB_PAGEUP, pos); break;
        case VK_NEXT: Notify(w, SB_PAGEDOWN, pos); break;
        case VK_HOME: Notify(w, SB_TOP, pos); break;
        case VK_END: Notify(w, SB_BOTTOM, pos); break;
        default: return 0;
      }
      Notify(w, SB_ENDSCROLL, 0);
      return 0;
    }
    case SBM_SETPOS: return SetScrollPos(w, SB_CTL, static_cast<int>(wParam), static_cast<BOOL>(lParam));
    case SBM_GETPOS: return GetScrollPos(w, SB_CTL);
    case SBM_SETRANGE:
    case SBM_SETRANGEREDRAW:
      SetScrollRange(w, SB_CTL, static_cast<int>(wParam), static_cast<int>(lParam), message == SBM_SETRANGEREDRAW);
      return GetScrollPos(w, SB_CTL);
    case SBM_GETRANGE: GetScrollRange(w, SB_CTL, reinterpret_cast<int*>(wParam), reinterpret_cast<int*>(lParam)); return 0;
    case SBM_SETSCROLLINFO:
      return SetScrollInfo(w, SB_CTL, reinterpret_cast<LPCSCROLLINFO>(lParam), static_cast<BOOL>(wParam));
    case SBM_GETSCROLLINFO: return GetScrollInfo(w, SB_CTL, reinterpret_cast<LPSCROLLINFO>(lParam));
    default: return DefWindowProcA(w, message, wParam, lParam);
  }
}

}  // namespace vrwin
