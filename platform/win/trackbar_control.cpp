// "msctls_trackbar32": a slider over a range with tick marks; it tells its
// parent of every move with WM_HSCROLL (WM_VSCROLL when vertical), and of
// the thumb being dragged with TB_THUMBTRACK.
#include <algorithm>
#include <vector>

#include "platform/win/common_controls.h"
#include "platform/win/control_state.h"
#include "platform/win/gdi.h"
#include "platform/win/message_loop.h"
#include "platform/win/scroll.h"

namespace vrwin {
namespace {

// Maps a position in a range to a pixel along a channel and back, and turns mouse and key input
// into moves the parent hears about. Channel gives the geometry, OffsetOf and PositionAt convert
// between the two scales, and Thumb, the ticks and hit testing build on them, so nothing about the
// layout is stored. Input goes through Move, which clamps and repaints, and then Tell, which
// notifies the parent; messages from the program change the state without notifying. TrackState
// must keep min <= max, which SetRange sees to, because the clamps depend on it.
constexpr int kThumbLength = 11;  // along the channel
constexpr int kThumbThickness = 20;
// The thumb reaches at most 6 pixels past its centre (11 - 11 / 2), so a margin of 8 holds it at
// either end.
constexpr int kChannelMargin = 8;  // from the ends, so the thumb fits at both
constexpr int kChannelThickness = 4;
constexpr int kTickLength = 3;
constexpr int kDefaultMax = 100;
constexpr int kDefaultPage = 20;

struct TrackState : ControlState {
  int min = 0;
  int max = kDefaultMax;
  int pos = 0;
  int line = 1;
  int page = kDefaultPage;
  int frequency = 1;
  std::vector<int> ticks;
  bool dragging = false;
  // Distance in pixels from the thumb's centre to the point where it was grabbed; meaningful only
  // while `dragging` is set.
  int grabOffset = 0;
  bool focused = false;
};

TrackState& State(HWND w) { return StateOf<TrackState>(w); }
bool Vertical(HWND w) { return (GetWindowLongA(w, GWL_STYLE) & TBS_VERT) != 0; }

// The channel runs across the client area, shortened by a margin at each end.
RECT Channel(HWND w) {
  RECT c;
  GetClientRect(w, &c);
  if (Vertical(w)) {
    // The channel's centre sits half a thumb from the edge, leaving room for ticks on the far
    // side, or in the middle of a control too narrow for that. With a width of 30 the centre is
    // min(10, 15) = 10, so the channel covers 8 to 12.
    const int x = std::min<int>(c.left + kThumbThickness / 2, (c.left + c.right) / 2) - kChannelThickness / 2;
    return RECT{x, c.top + kChannelMargin, x + kChannelThickness, c.bottom - kChannelMargin};
  }
  const int y = std::min<int>(c.top + kThumbThickness / 2, (c.top + c.bottom) / 2) - kChannelThickness / 2;
  return RECT{c.left + kChannelMargin, y, c.right - kChannelMargin, y + kChannelThickness};
}

int ChannelLength(HWND w) {
  const RECT ch = Channel(w);
  // At least 1, even when the control is smaller than its two margins, because PositionAt divides
  // by it.
  return std::max(1, Vertical(w) ? Height(ch) : Width(ch));
}

// Pixel offset along the channel of a position.
int OffsetOf(HWND w, int pos) {
  const TrackState& s = State(w);
  const int span = s.max - s.min;
  if (span <= 0) return 0;
  // Adding half the span rounds to the nearest pixel: in a range of 0 to 3 over 100 pixels,
  // position 2 gives (200 + 1) / 3 = 67. The product is taken in 64 bits since a long range times
  // the length can exceed an int.
  return static_cast<int>((static_cast<long long>(pos - s.min) * ChannelLength(w) + span / 2) / span);
}

int PositionAt(HWND w, int offset) {
  const TrackState& s = State(w);
  const int length = ChannelLength(w);
  // The inverse of OffsetOf, also rounded to nearest: over 200 pixels and a range of 0 to 100,
  // offset 51 gives (5100 + 100) / 200 = 26. A pointer dragged past either end gives a value
  // outside the range, which the clamp brings back.
  const long long value = s.min + (static_cast<long long>(offset) * (s.max - s.min) + length / 2) / length;
  return static_cast<int>(std::clamp<long long>(value, s.min, s.max));
}

RECT Thumb(HWND w) {
  const RECT ch = Channel(w);
  const int centre = OffsetOf(w, State(w).pos);
  if (Vertical(w)) {
    const int y = ch.top + centre - kThumbLength / 2;
    const int x = (ch.left + ch.right) / 2 - kThumbThickness / 2;
    return RECT{x, y, x + kThumbThickness, y + kThumbLength};
  }
  const int x = ch.left + centre - kThumbLength / 2;
  const int y = (ch.top + ch.bottom) / 2 - kThumbThickness / 2;
  return RECT{x, y, x + kThumbLength, y + kThumbThickness};
}

// Ticks start one pixel beyond the thumb's edge, below it or to its right, so the moving thumb
// does not cover them.
void DrawTick(HDC dc, HWND w, int pos) {
  const RECT thumb = Thumb(w);
  const RECT ch = Channel(w);
  const int at = OffsetOf(w, pos);
  if (Vertical(w)) {
    MoveToEx(dc, thumb.right + 1, ch.top + at, nullptr);
    LineTo(dc, thumb.right + 1 + kTickLength, ch.top + at);
  } else {
    MoveToEx(dc, ch.left + at, thumb.bottom + 1, nullptr);
    LineTo(dc, ch.left + at, thumb.bottom + 1 + kTickLength);
  }
}

void Paint(HWND w, HDC dc) {
  TrackState& s = State(w);
  RECT client;
  GetClientRect(w, &client);
  // The parent is asked for a brush first so the control blends with it; the button face colour
  // stands in when it gives none.
  HBRUSH background = ParentColors(w, dc, WM_CTLCOLORSTATIC);
  FillRect(dc, &client, background ? background : GetSysColorBrush(COLOR_BTNFACE));
  RECT channel = Channel(w);
  DrawEdge(dc, &channel, EDGE_SUNKEN, BF_RECT);
  const LONG style = GetWindowLongA(w, GWL_STYLE);
  if (!(style & TBS_NOTICKS)) {
    HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNTEXT));
    HGDIOBJ oldPen = SelectObject(dc, pen);
    DrawTick(dc, w, s.min);
    DrawTick(dc, w, s.max);
    if (style & TBS_AUTOTICKS) {
      // Starts one step in and stops short of max, as both ends are drawn above. The frequency
      // test also guards against a loop that never advances.
      for (int p = s.min + s.frequency; s.frequency > 0 && p < s.max; p += s.frequency) DrawTick(dc, w, p);
    }
    for (int tick : s.ticks) DrawTick(dc, w, tick);
    // The pen has to be out of the device context before it can be deleted.
    SelectObject(dc, oldPen);
    DeleteObject(pen);
  }
  RECT thumb = Thumb(w);
  FillRect(dc, &thumb, GetSysColorBrush(s.dragging ? COLOR_3DLIGHT : COLOR_BTNFACE));
  DrawEdge(dc, &thumb, EDGE_RAISED, BF_RECT);
  if (s.focused) {
    RECT focus = client;
    DrawFocusRect(dc, &focus);
  }
}

void Tell(HWND w, int code) {
  const int pos = State(w).pos;
  // The two thumb codes carry the position in the high word, which holds only 16 bits; on a longer
  // range the parent needs TBM_GETPOS for the full value. The other codes leave that word zero.
  const WPARAM wParam = (code == TB_THUMBTRACK || code == TB_THUMBPOSITION) ? MAKEWPARAM(code, pos) : code;
  HWND parent = GetParent(w);
  if (parent) SendMessageA(parent, Vertical(w) ? WM_VSCROLL : WM_HSCROLL, wParam, reinterpret_cast<LPARAM>(w));
}

bool Move(HWND w, int pos) {
  TrackState& s = State(w);
  pos = std::clamp(pos, s.min, s.max);
  if (pos == s.pos) return false;
  // Many positions share a pixel on a long range: nothing to draw then.
  const RECT before = Thumb(w);
  s.pos = pos;
  const RECT after = Thumb(w);
  // Compared as rectangles rather than positions: with 0 to 10000 over 200 pixels, about 50
  // positions share one pixel and need no repaint.
  if (!EqualRect(&before, &after)) RedrawControl(w);
  return true;
}

// The parent is told even when the clamp left the position where it was, for instance on a page
// key at the end of the range.
void MoveAndTell(HWND w, int pos, int code) {
  Move(w, pos);
  Tell(w, code);
  Tell(w, TB_ENDTRACK);
}

// The end of a thumb drag: the parent hears the position the thumb shows.
void EndDrag(HWND w, bool release) {
  // Must come before ReleaseCapture, which sends WM_CAPTURECHANGED at once; with `dragging` still
  // set, that message would end the drag a second time.
  State(w).dragging = false;
  // Skipped when the capture has already gone to another window, since releasing it then would
  // take it from its new owner.
  if (release) ReleaseCapture();
  RedrawControl(w);
  Tell(w, TB_THUMBPOSITION);
  Tell(w, TB_ENDTRACK);
}

// The coordinates are read as signed, so a captured pointer left of or above the channel gives a
// negative offset, not a huge one.
int Along(HWND w, LPARAM lParam) {
  const RECT ch = Channel(w);
  return Vertical(w) ? GET_Y_LPARAM(lParam) - ch.top : GET_X_LPARAM(lParam) - ch.left;
}

LRESULT OnInput(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
  TrackState& s = State(w);
  switch (message) {
    case WM_LBUTTONDOWN: {
      SetFocus(w);
      const RECT thumb = Thumb(w);
      const POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      if (PtInRect(&thumb, at)) {
        s.dragging = true;
        // Remembering where the thumb was grabbed keeps it from jumping to the pointer: grabbed 3
        // pixels past the centre, a pointer at 73 puts the centre at 70.
        s.grabOffset = Along(w, lParam) - OffsetOf(w, s.pos);
        SetCapture(w);
        RedrawControl(w);
      } else {
        // A click beside the thumb moves one page towards the pointer instead of jumping to it.
        const bool back = Along(w, lParam) < OffsetOf(w, s.pos);
        MoveAndTell(w, s.pos + (back ? -s.page : s.page), back ? TB_PAGEUP : TB_PAGEDOWN);
      }
      return 0;
    }
    case WM_MOUSEMOVE:
      if (s.dragging) {
        Move(w, PositionAt(w, Along(w, lParam) - s.grabOffset));
        Tell(w, TB_THUMBTRACK);
      }
      return 0;
    case WM_LBUTTONUP:
      if (s.dragging) EndDrag(w, true);
      return 0;
    case WM_CAPTURECHANGED:
      // A drag whose capture is taken (a box raised over the parent, another
      // window's capture) ends at the position shown, as a release would.
      if (s.dragging && reinterpret_cast<HWND>(lParam) != w) EndDrag(w, false);
      return 0;
    // Any message not named above is treated as a key press, so a new message sent here needs its
    // own case.
    default:  // WM_KEYDOWN
      switch (wParam) {
        case VK_LEFT:
        case VK_UP:
          MoveAndTell(w, s.pos - s.line, TB_LINEUP);
          break;
        case VK_RIGHT:
        case VK_DOWN:
          MoveAndTell(w, s.pos + s.line, TB_LINEDOWN);
          break;
        case VK_PRIOR:
          MoveAndTell(w, s.pos - s.page, TB_PAGEUP);
          break;
        case VK_NEXT:
          MoveAndTell(w, s.pos + s.page, TB_PAGEDOWN);
          break;
        case VK_HOME:
          MoveAndTell(w, s.min, TB_TOP);
          break;
        case VK_END:
          MoveAndTell(w, s.max, TB_BOTTOM);
          break;
        default:
          break;
      }
      return 0;
  }
}

void SetRange(HWND w, int min, int max, bool redraw) {
  TrackState& s = State(w);
  s.min = min;
  // A maximum below the minimum is raised to it: setting the minimum to 150 on a range of 0 to 100
  // gives 150 to 150, and the position follows to 150.
  s.max = std::max(min, max);
  s.pos = std::clamp(s.pos, s.min, s.max);
  if (redraw) RedrawControl(w);
}

LRESULT OnTrackMessage(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
  TrackState& s = State(w);
  const int value = static_cast<int>(lParam);
  switch (message) {
    case TBM_GETPOS:
      return s.pos;
    case TBM_GETRANGEMIN:
      return s.min;
    case TBM_GETRANGEMAX:
      return s.max;
    case TBM_GETTIC:
      // wParam is an unsigned index into the ticks added with TBM_SETTIC; the end and automatic
      // ticks are not among them, and an index past the list gives -1.
      return wParam < s.ticks.size() ? s.ticks[wParam] : -1;
    case TBM_SETTIC:
      if (value <= s.min || value >= s.max) return FALSE;  // the ends have their ticks
      s.ticks.push_back(value);
      RedrawControl(w);
      return TRUE;
    // Without wParam the position is stored but not redrawn, so the screen keeps the old thumb
    // until the next paint.
    case TBM_SETPOS:
      if (wParam)
        Move(w, value);
      else
        s.pos = std::clamp(value, s.min, s.max);
      return 0;
    case TBM_SETRANGE:
      // Both ends travel in one lParam as signed 16-bit values; wider ranges need TBM_SETRANGEMIN
      // and TBM_SETRANGEMAX.
      SetRange(w, static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)), wParam);
      return 0;
    case TBM_SETRANGEMIN:
      SetRange(w, value, s.max, wParam);
      return 0;
    case TBM_SETRANGEMAX:
      SetRange(w, s.min, value, wParam);
      return 0;
    case TBM_CLEARTICS:
      s.ticks.clear();
      if (wParam) RedrawControl(w);
      return 0;
    case TBM_GETNUMTICS: {
      if (GetWindowLongA(w, GWL_STYLE) & TBS_NOTICKS) return 0;
      // Counts what Paint draws: the two ends, the added ticks and the automatic ones strictly
      // between. For 0 to 100 with a frequency of 10 that is 2 + 99 / 10 = 11. The max with zero
      // below covers an empty range, where the quotient can be -1.
      int count = 2 + static_cast<int>(s.ticks.size());
      if ((GetWindowLongA(w, GWL_STYLE) & TBS_AUTOTICKS) && s.frequency > 0)
        count += std::max(0, (s.max - s.min - 1) / s.frequency);
      return count;
    }
    case TBM_SETTICFREQ:
      s.frequency = std::max(1, static_cast<int>(wParam));
      RedrawControl(w);
      return 0;
    case TBM_SETPAGESIZE: {
      const int old = s.page;
      s.page = value;
      return old;
    }
    case TBM_GETPAGESIZE:
      return s.page;
    case TBM_SETLINESIZE: {
      const int old = s.line;
      s.line = value;
      return old;
    }
    case TBM_GETLINESIZE:
      return s.line;
    case TBM_GETTHUMBRECT:
      if (lParam) *reinterpret_cast<RECT*>(lParam) = Thumb(w);
      return 0;
    default:  // TBM_GETCHANNELRECT
      if (lParam) *reinterpret_cast<RECT*>(lParam) = Channel(w);
      return 0;
  }
}

}  // namespace

LRESULT CALLBACK TrackbarProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT answer = 0;
  // Runs first, so a message the shared basics answer does not reach the switch below.
  if (AnswerDrawnControlBasics<TrackState>(w, message, wParam, lParam, Paint, &answer)) return answer;
  switch (message) {
    case WM_CREATE:
      State(w);
      return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      State(w).focused = message == WM_SETFOCUS;
      RedrawControl(w);
      return 0;
    case WM_ENABLE:
      RedrawControl(w);
      return 0;
    case WM_GETDLGCODE:
      // Without this a dialog would use the arrow keys to move the focus between controls.
      return DLGC_WANTARROWS;
    case WM_LBUTTONDOWN:
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP:
    case WM_CAPTURECHANGED:
    case WM_KEYDOWN:
      return OnInput(w, message, wParam, lParam);
    default:
      // Messages in this span that are not listed go to DefWindowProcA. OnTrackMessage takes an
      // unnamed message for TBM_GETCHANNELRECT and would write through its lParam, so a new one
      // needs a case in both places.
      if (message >= TBM_GETPOS && message <= TBM_GETCHANNELRECT) {
        switch (message) {
          case TBM_GETPOS:
          case TBM_GETRANGEMIN:
          case TBM_GETRANGEMAX:
          case TBM_GETTIC:
          case TBM_SETTIC:
          case TBM_SETPOS:
          case TBM_SETRANGE:
          case TBM_SETRANGEMIN:
          case TBM_SETRANGEMAX:
          case TBM_CLEARTICS:
          case TBM_GETNUMTICS:
          case TBM_SETTICFREQ:
          case TBM_SETPAGESIZE:
          case TBM_GETPAGESIZE:
          case TBM_SETLINESIZE:
          case TBM_GETLINESIZE:
          case TBM_GETTHUMBRECT:
          case TBM_GETCHANNELRECT:
            return OnTrackMessage(w, message, wParam, lParam);
          default:
            break;
        }
      }
      return DefWindowProcA(w, message, wParam, lParam);
  }
}

}  // namespace vrwin
