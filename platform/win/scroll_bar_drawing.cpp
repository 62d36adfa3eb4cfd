/*
 * Turns a rectangle and a SCROLLINFO into pixel offsets along one axis, then paints, hit-tests and
 * converts thumb drags from them. MeasureScrollBar has to run first, since the painting, the hit
 * test and ScrollPositionAt read the ScrollGeometry it fills. Offsets count from the start of the
 * bar's area, and Along turns them into rectangles for either direction. Nothing is kept between
 * calls, so a changed range, page or size needs a new measurement.
 */
#include "platform/win/scroll_bar_drawing.h"

#include <algorithm>

#include "platform/win/gdi.h"

namespace vrwin {
namespace {

RECT Along(const ScrollGeometry& g, int from, int to) {
  return g.vertical ? RECT{g.area.left, g.area.top + from, g.area.right, g.area.top + to}
                    : RECT{g.area.left + from, g.area.top, g.area.left + to, g.area.bottom};
}

void DrawArrow(HDC dc, RECT r, int direction, bool enabled) {
  DrawFrameControl(dc, &r, DFC_BUTTON, DFCS_BUTTONPUSH);
  const int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
  const int s = std::max(2, std::min(r.right - r.left, r.bottom - r.top) / 4);
  POINT p[3];
  switch (direction) {
    case 0:
      p[0] = {cx, cy - s / 2 - 1}, p[1] = {cx - s, cy + s / 2}, p[2] = {cx + s, cy + s / 2};
      break;  // up
    case 1:
      p[0] = {cx, cy + s / 2 + 1}, p[1] = {cx - s, cy - s / 2}, p[2] = {cx + s, cy - s / 2};
      break;  // down
    case 2:
      p[0] = {cx - s / 2 - 1, cy}, p[1] = {cx + s / 2, cy - s}, p[2] = {cx + s / 2, cy + s};
      break;  // left
    default:
      p[0] = {cx + s / 2 + 1, cy}, p[1] = {cx - s / 2, cy - s}, p[2] = {cx - s / 2, cy + s};
      break;  // right
  }
  HGDIOBJ oldBrush = SelectObject(dc, GetSysColorBrush(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
  // Without a pen the triangle is only filled, with no outline in another colour.
  HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
  Polygon(dc, p, 3);
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
}

// The steps between nMin and the last position, at which the final page just fits. A range of 0 to
// 100 with a page of 10 gives 91. It is zero or negative when the page covers the range, so
// callers check it before dividing.
int Positions(const SCROLLINFO& si) { return si.nMax - si.nMin + 1 - static_cast<int>(std::max<UINT>(si.nPage, 1)); }

}  // namespace

ScrollGeometry MeasureScrollBar(const RECT& area, bool vertical, const SCROLLINFO& si) {
  ScrollGeometry g{};
  g.area = area;
  g.vertical = vertical;
  g.length = vertical ? area.bottom - area.top : area.right - area.left;
  g.thickness = vertical ? area.right - area.left : area.bottom - area.top;
  // Arrows are square unless the bar is too short for two: 20 long and 16 thick gives 10 each and
  // an empty track.
  g.arrow = std::max(0, std::min(g.thickness, g.length / 2));
  g.trackStart = g.arrow;
  g.trackEnd = g.length - g.arrow;
  const int track = std::max(g.trackEnd - g.trackStart, 0);
  const int range = std::max(si.nMax - si.nMin + 1, 1);
  // A track of 168 with range 101 and page 10 gives 16 pixels.
  g.thumbLength = si.nPage ? static_cast<int>(static_cast<long long>(track) * si.nPage / range) : g.thickness;
  // The minimum of 8 shrinks with the track, as clamp needs its bounds in order.
  g.thumbLength = std::clamp(g.thumbLength, std::min(8, track), track);
  const int positions = Positions(si);
  const int travel = track - g.thumbLength;
  g.thumbStart =
      g.trackStart +
      (positions > 0 ? static_cast<int>(static_cast<long long>(travel) * (si.nPos - si.nMin) / positions) : 0);
  return g;
}

void PaintScrollBar(HDC dc, const ScrollGeometry& g, bool enabled) {
  RECT track = Along(g, g.trackStart, g.trackEnd);
  FillRect(dc, &track, GetSysColorBrush(COLOR_SCROLLBAR));
  DrawArrow(dc, Along(g, 0, g.arrow), g.vertical ? 0 : 2, enabled);
  DrawArrow(dc, Along(g, g.length - g.arrow, g.length), g.vertical ? 1 : 3, enabled);
  if (enabled && g.thumbLength > 0) {
    RECT thumb = Along(g, g.thumbStart, g.thumbStart + g.thumbLength);
    DrawFrameControl(dc, &thumb, DFC_BUTTON, DFCS_BUTTONPUSH);
  }
}

ScrollPart HitScrollBar(const ScrollGeometry& g, int along) {
  if (along < g.arrow) return ScrollPart::ArrowBack;
  if (along >= g.length - g.arrow) return ScrollPart::ArrowForward;
  if (along < g.thumbStart) return ScrollPart::PageBack;
  if (along >= g.thumbStart + g.thumbLength) return ScrollPart::PageForward;
  return ScrollPart::Thumb;
}

int ScrollPositionAt(const ScrollGeometry& g, const SCROLLINFO& si, int thumbStart) {
  const int positions = Positions(si);
  const int travel = g.trackEnd - g.trackStart - g.thumbLength;
  if (travel <= 0 || positions <= 0) return si.nMin;
  const int at = std::clamp(thumbStart - g.trackStart, 0, travel);
  // Half of travel is added to round to the nearest position: travel 152, 91 positions and offset
  // 75 give 45.
  return si.nMin + static_cast<int>((static_cast<long long>(at) * positions + travel / 2) / travel);
}

int ScrollCodeOf(ScrollPart part) {
  switch (part) {
    case ScrollPart::ArrowBack:
      return SB_LINEUP;
    case ScrollPart::ArrowForward:
      return SB_LINEDOWN;
    case ScrollPart::PageBack:
      return SB_PAGEUP;
    case ScrollPart::PageForward:
      return SB_PAGEDOWN;
    default:
      return SB_ENDSCROLL;
  }
}

}  // namespace vrwin
