// Geometry, drawing, hit testing and thumb tracking of a scroll bar, shared
// by the scroll bar control and the scroll bars of windows (WS_HSCROLL,
// WS_VSCROLL).
#pragma once

#include "platform/win/scroll.h"

namespace vrwin {

struct ScrollGeometry {
  RECT area;
  bool vertical;
  int length;     // along the bar
  int thickness;  // across it
  int arrow;      // size of each arrow button
  int trackStart, trackEnd;
  int thumbStart, thumbLength;
};

enum class ScrollPart { ArrowBack, ArrowForward, PageBack, PageForward, Thumb };

ScrollGeometry MeasureScrollBar(const RECT& area, bool vertical, const SCROLLINFO& info);
void PaintScrollBar(HDC dc, const ScrollGeometry& g, bool enabled);
// `along` counts from the start of the bar's area.
ScrollPart HitScrollBar(const ScrollGeometry& g, int along);
// The position whose thumb starts at `thumbStart` (from the area's start).
int ScrollPositionAt(const ScrollGeometry& g, const SCROLLINFO& info, int thumbStart);
// The scroll code a click on a part sends (the thumb has none).
int ScrollCodeOf(ScrollPart part);
// Where a thumb drag is, as GetScrollInfo gives it with SIF_TRACKPOS while
// the drag reports it.
void SetScrollTrackPosition(HWND window, int bar, int position);

}  // namespace vrwin
