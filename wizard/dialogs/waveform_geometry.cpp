/*
 * Converts between times and pixel columns of the trimming strip, and builds the ruler, hit
 * testing and snapping on those conversions. Nothing is kept between calls: the times and the
 * strip's size come in as arguments, and an empty strip or a zero length gets an early answer
 * instead of a division by zero.
 */
#include "wizard/dialogs/waveform_geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

constexpr int kRulerSteps[] = {1, 2, 5, 10, 30, 60, 120, 300, 600, 900, 1200, 1800, 3600, 7200, 18000, 36000};
constexpr int kMostRulerDivisions = 5;
constexpr double kLongestRulerSeconds = 36000;

double Seconds(ClTime t) { return static_cast<double>(t.GetTicks()) / ClTime::kTicksPerSecond; }

}  // namespace

int WaveformColumn(ClTime time, ClTime length, int width) {
  if (length.GetTicks() <= 0) return 0;
  return static_cast<int>(static_cast<double>(time.GetTicks()) / static_cast<double>(length.GetTicks()) * width);
}

ClTime WaveformTimeAt(int x, int width, ClTime length) {
  if (width <= 0) return ClTime(0);
  const double fraction = std::clamp(static_cast<double>(x) / width, 0.0, 1.0);
  return ClTime(static_cast<int64_t>(std::llround(fraction * static_cast<double>(length.GetTicks()))));
}

int WaveformRulerStep(ClTime length) {
  const double seconds = std::min(Seconds(length), kLongestRulerSeconds);
  // The test is strict: 25 s in steps of 5 makes exactly 5 divisions, so the step becomes 10.
  for (int step : kRulerSteps)
    if (seconds / step < kMostRulerDivisions) return step;
  return kRulerSteps[std::size(kRulerSteps) - 1];
}

std::vector<ClTime> WaveformRulerTimes(ClTime length) {
  std::vector<ClTime> times;
  const int64_t step = static_cast<int64_t>(WaveformRulerStep(length)) * ClTime::kTicksPerSecond;
  // A length of 25 s gives lines at 0, 10 and 20 s; a length of 0 still gives the one at 0.
  for (int64_t t = 0; t <= length.GetTicks(); t += step) times.emplace_back(t);
  return times;
}

WaveformHit HitTestWaveform(const WaveformTimes& times, SIZE strip, POINT point, bool playing) {
  if (playing || strip.cx <= 0 || strip.cy <= 0) return WaveformHit::kNothing;
  if (point.y >= 0 && point.y < kWaveformBandHeight) return WaveformHit::kCursor;
  const double down = static_cast<double>(point.y) / strip.cy;
  // On a strip 100 pixels high this accepts y from 81 to 102, a little past the bottom edge.
  if (!(down > 0.8 && down < 1.03)) return WaveformHit::kNothing;
  // Each marker's middle lies inside its triangle, beside its point.
  const int inMiddle = WaveformColumn(times.in, times.length, strip.cx) + kWaveformMarkerReach;
  const int outMiddle = WaveformColumn(times.out, times.length, strip.cx) - kWaveformMarkerReach;
  const int toIn = std::abs(point.x - inMiddle), toOut = std::abs(point.x - outMiddle);
  // With the in point at column 100 the middle is 110, so x from 100 to 120 hits. On a tie the in
  // marker wins.
  if (toIn <= toOut) return toIn <= kWaveformMarkerReach ? WaveformHit::kInMarker : WaveformHit::kNothing;
  return toOut <= kWaveformMarkerReach ? WaveformHit::kOutMarker : WaveformHit::kNothing;
}

ClTime SnapWaveformCursor(const WaveformTimes& times, ClTime pointer, int width, bool* snapped) {
  *snapped = false;
  const double length = static_cast<double>(times.length.GetTicks());
  if (length <= 0 || width <= 0) return pointer;
  const double toIn = std::abs(static_cast<double>((pointer - times.in).GetTicks())) / length;
  const double toOut = std::abs(static_cast<double>((pointer - times.out).GetTicks())) / length;
  // The distances are fractions of the length, so the 5 pixels become one too: 0.01 on a strip 500
  // wide, or 1 s of a 100 s source.
  const double reach = 2.0 * kWaveformSnapPixels / (2.0 * width);
  const bool inNearer = toIn <= toOut;
  if ((inNearer ? toIn : toOut) < reach) {
    *snapped = true;
    return inNearer ? times.in : times.out;
  }
  return pointer;
}

void SetWaveformIn(WaveformTimes* times, ClTime t) {
  times->in = t;
  if (t >= times->out) times->out = t;
}

void SetWaveformOut(WaveformTimes* times, ClTime t) {
  times->out = t;
  if (t <= times->in) times->in = t;
}
