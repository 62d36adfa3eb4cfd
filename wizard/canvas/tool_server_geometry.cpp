/*
 * Does the canvas's arithmetic on plain numbers, with no window and no state. Zoom steps first
 * snap a factor to a tenth when it lies close to one, then count in tenths or whole numbers, so
 * rounding errors from 1 / scale do not build up.
 */
#include "wizard/canvas/tool_server_geometry.h"

#include <algorithm>
#include <cmath>

#include "platform/win/scroll.h"

namespace {

// Factors this close to a tenth are that tenth.
constexpr double kTenthTolerance = 1e-9;

// The factor in tenths when it lies on one.
bool OnTenth(double factor, long* tenths) {
  const double scaled = factor * 10.0;
  const double nearest = std::round(scaled);
  if (std::fabs(scaled - nearest) > kTenthTolerance * 10.0) return false;
  *tenths = static_cast<long>(nearest);
  return true;
}

}  // namespace

int RoundHalfUp(double value) { return static_cast<int>(value + 0.5); }

double ZoomInFactor(double factor) {
  long tenths = 0;
  const bool onTenth = OnTenth(factor, &tenths);
  const double f = onTenth ? tenths / 10.0 : factor;
  // From 2 the step goes to 3; a factor between whole numbers is rounded up after adding 1, so 1.5
  // gives 3.
  if (f >= 1.0) return onTenth && tenths % 10 == 0 ? f + 1.0 : std::ceil(f + 1.0);
  // The next tenth above, counted in whole tenths.
  return (onTenth ? tenths + 1 : static_cast<long>(std::ceil(factor * 10.0 + 1.0))) / 10.0;
}

double ZoomOutFactor(double factor) {
  long tenths = 0;
  const bool onTenth = OnTenth(factor, &tenths);
  const double f = onTenth ? tenths / 10.0 : factor;
  if (f > 1.0) return onTenth && tenths % 10 == 0 ? f - 1.0 : std::ceil(f - 1.0);
  // Exactly 1 comes here: 10 tenths become 9, giving 0.9. From 0.1 the count is 0, and lower
  // factors are held at 0.
  const long down = onTenth ? tenths - 1 : static_cast<long>(std::floor(factor * 10.0 - 1.0));
  return std::max(down, 0L) / 10.0;
}

int ClampCanvasOffset(int offset, int view, int extent) {
  // View 400 and extent 1000 allow offsets from -600, where the far edges meet, to 0. With extent
  // 300 the result is 50, whatever the offset.
  if (view < extent) return std::clamp(offset, view - extent, 0);
  return (view - extent) / 2;
}

CanvasBars LayOutCanvasBars(SIZE client, SIZE shown, int barWidth, int barHeight) {
  CanvasBars bars;
  bars.view = client;
  if (bars.view.cx < shown.cx) {
    bars.horizontal = true;
    bars.view.cy -= barHeight;
  }
  if (bars.view.cy < shown.cy) {
    bars.vertical = true;
    bars.view.cx -= barWidth;
    // The vertical bar narrows the view: for a 390 x 500 picture in a 400 x 400 client, 17 pixel
    // bars leave a width of 383, so the horizontal bar comes too and the view is 383 x 383.
    if (!bars.horizontal && bars.view.cx < shown.cx) {
      bars.horizontal = true;
      bars.view.cy -= barHeight;
    }
  }
  bars.view.cx = std::max<LONG>(bars.view.cx, 0);
  bars.view.cy = std::max<LONG>(bars.view.cy, 0);
  return bars;
}

int CanvasScrollPosition(int request, int position, int track, int minimum, int maximum, int page) {
  switch (request) {
    case SB_LINELEFT:
      return position > minimum ? position - 1 : position;
    case SB_LINERIGHT:
      return position < maximum ? position + 1 : position;
    case SB_PAGELEFT:
      return std::max(position - page, minimum);
    case SB_PAGERIGHT:
      // The last position keeps a full page in view: with range 0 to 1000 and page 400, a step
      // from 300 stops at 600.
      return std::max(std::min(position + page, maximum - page), minimum);
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
      return track;
    default:
      return -1;
  }
}
