/*
 * Computes the pixel rectangles and colours of the recording dialog's level meter and span bar,
 * without drawing. Fractions of the width become x positions through one clamping helper, and
 * bands are appended from left to right, with empty ones left out. Neighbouring bands use the same
 * computed edge, so they meet without gap or overlap.
 */
#include "wizard/dialogs/record_meter_geometry.h"

#include <algorithm>

namespace {

constexpr double kHalf = 0.5;
constexpr double kThreeQuarters = 0.75;
constexpr int kPeakMarkWidth = 2;

int Truncated(double fraction, int width) {
  // Clamped first, so that a level or time out of range stays within the bar. The cast drops the
  // fraction: 0.75 of 201 is 150.75 and gives 150.
  const double x = std::clamp(fraction, 0.0, 1.0) * width;
  return static_cast<int>(x);
}

// Appends the band [left, right) when it is not empty.
template <size_t N>
void AddBand(MeterBand (&bands)[N], int& count, int left, int right, int height, COLORREF color) {
  // The check against N keeps a further band from being written past the array.
  if (right <= left || count >= static_cast<int>(N)) return;
  bands[count++] = {RECT{left, 0, right, height}, color};
}

}  // namespace

int LevelMeterX(double level, int width) { return Truncated(level, width); }

RECT PeakMarkRect(double peak, SIZE client) {
  const int x = LevelMeterX(peak, client.cx);
  // The mark straddles its position: x = 100 gives 99..101, and a peak of 0 gives -1..1, half of
  // it outside the client area.
  return RECT{x - kPeakMarkWidth / 2, 0, x + kPeakMarkWidth / 2, client.cy};
}

LevelMeterLayout LayOutLevelMeter(double level, double peak, SIZE client) {
  LevelMeterLayout layout;
  const int x = LevelMeterX(level, client.cx);
  const int half = Truncated(kHalf, client.cx);
  const int threeQuarters = Truncated(kThreeQuarters, client.cx);
  // At level 0.625 and width 200, x is 125: green covers 0..100, yellow 100..125, red is left out
  // and black fills 125..200.
  AddBand(layout.bands, layout.count, 0, std::min(x, half), client.cy, kMeterGreen);
  if (level > kHalf) AddBand(layout.bands, layout.count, half, std::min(x, threeQuarters), client.cy, kMeterYellow);
  if (level > kThreeQuarters) AddBand(layout.bands, layout.count, threeQuarters, x, client.cy, kMeterRed);
  AddBand(layout.bands, layout.count, x, client.cx, client.cy, kMeterBlack);
  layout.peak = PeakMarkRect(peak, client);
  return layout;
}

int SpanBarX(const SpanValues& values, double seconds, int width) {
  const double total = values.previous + values.next + values.allowance + values.length;
  // Written as a negation so that a NaN total also returns 0, as a zero or negative one does.
  if (!(total > 0)) return 0;
  return Truncated(seconds / total, width);
}

SpanBarLayout LayOutSpanBar(const SpanValues& values, double position, SIZE client, int inset) {
  SpanBarLayout layout;
  // The edges come from running sums. With previous 2, length 10, next 3 and allowance 5 on a
  // width of 200, they fall at 20, 120 and 150, and the red allowance zone takes the rest.
  const int sceneStart = SpanBarX(values, values.previous, client.cx);
  const int sceneEnd = SpanBarX(values, values.previous + values.length, client.cx);
  const int nextEnd = SpanBarX(values, values.previous + values.length + values.next, client.cx);
  AddBand(layout.zones, layout.count, 0, sceneStart, client.cy, kMeterYellow);
  AddBand(layout.zones, layout.count, sceneStart, sceneEnd, client.cy, kMeterGreen);
  AddBand(layout.zones, layout.count, sceneEnd, nextEnd, client.cy, kMeterYellow);
  AddBand(layout.zones, layout.count, nextEnd, client.cx, client.cy, kMeterRed);
  // Uses the same scale as the zones, so its right end shows which zone the recording has reached;
  // the inset leaves the zones visible above and below.
  layout.recorded = RECT{0, inset, SpanBarX(values, position, client.cx), client.cy - inset};
  return layout;
}
