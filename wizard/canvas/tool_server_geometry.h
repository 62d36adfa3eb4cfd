// The canvas's arithmetic: rounding, zoom steps, offsets and which scroll
// bars a picture needs. Pure functions, tested alone.
#pragma once

#include "platform/win/win_types.h"

// Conversion to int: add 0.5, then truncate toward zero.
int RoundHalfUp(double value);

// The zoom factor after one step in or out from `factor` (1 / scale).
// Factors within 1e-9 of a tenth count as that tenth, so steps that land on
// 1 / (1 / 0.3) do not skip 0.3. Below 1 a step is a tenth, from 1 up a
// whole number; zooming out below 0.1 gives 0 (the caller clamps).
double ZoomInFactor(double factor);
double ZoomOutFactor(double factor);

// The offset of a picture `extent` window pixels long in a view `view`
// long: clamped so the picture covers the view where it is longer,
// centred where it is shorter.
int ClampCanvasOffset(int offset, int view, int extent);

struct CanvasBars {
  bool horizontal = false;
  bool vertical = false;
  SIZE view{0, 0};  // the client size less the bars
};

// Which bars a picture shown at `shown` needs in a client area of `client`
// (bars not counted), with bar sizes `barWidth` (vertical) and `barHeight`
// (horizontal); a bar taking room can make the other one needed.
CanvasBars LayOutCanvasBars(SIZE client, SIZE shown, int barWidth, int barHeight);

// A scroll request on a bar of range [minimum, maximum] and page `page`
// from `position` (`track`: the thumb's position); -1 for requests that
// do not scroll.
int CanvasScrollPosition(int request, int position, int track, int minimum, int maximum, int page);
