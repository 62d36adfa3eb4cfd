// The arithmetic of the trimming strip, without a window: where the in and
// out points, the cursor and the ruler lie for a strip of a given size,
// what a pointer hits, where a dragged cursor lands, and how moving one
// point carries the other along.
#pragma once

#include <vector>

#include "core/time.h"
#include "platform/win/win.h"

// The times the strip shows; all between 0 and the source's length.
struct WaveformTimes {
  ClTime cursor;
  ClTime in;
  ClTime out;
  ClTime length;
};

enum class WaveformHit { kNothing, kCursor, kInMarker, kOutMarker };

constexpr int kWaveformBandHeight = 15;  // the ruler band, where the cursor is taken
constexpr int kWaveformMarkerSize = 9;   // the in and out markers' triangles
constexpr int kWaveformMarkerReach = 10;
constexpr int kWaveformSnapPixels = 5;

// The column of a time on a strip `width` pixels wide (0 for a length of 0).
int WaveformColumn(ClTime time, ClTime length, int width);
// The time under column x: (x / width held to 0..1) x length, to the tick.
ClTime WaveformTimeAt(int x, int width, ClTime length);
// The ruler's step in seconds: the first of the steps that gives fewer than
// 5 divisions of the length (lengths past 10 hours count as 10 hours).
int WaveformRulerStep(ClTime length);
// The times of the ruler's lines: every multiple of the step up to the length.
std::vector<ClTime> WaveformRulerTimes(ClTime length);

// What a point of the strip hits; nothing while playing.
WaveformHit HitTestWaveform(const WaveformTimes& times, SIZE strip, POINT point, bool playing);
// Where a cursor dragged to `pointer` lands: on the in or out point when the
// nearer of them lies within 5 pixels, else on the pointer; `snapped` says
// which.
ClTime SnapWaveformCursor(const WaveformTimes& times, ClTime pointer, int width, bool* snapped);

// Sets the in point: at or past the out point both move there.
void SetWaveformIn(WaveformTimes* times, ClTime t);
// Sets the out point: at or before the in point both move there.
void SetWaveformOut(WaveformTimes* times, ClTime t);
