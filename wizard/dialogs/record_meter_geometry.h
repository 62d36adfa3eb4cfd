// Where the Recording dialog's two meters put their colours: the input
// level meter (green to the half, yellow to three quarters, red above,
// black beyond the level, a white mark on the held peak) and the span bar
// of the scene's time (overlaps yellow, the scene green, the allowance red,
// the part already recorded drawn as a pressed face). Pure arithmetic over
// the client size; the windows paint and invalidate these rectangles.
#pragma once

#include "platform/win/win.h"

constexpr COLORREF kMeterGreen = RGB(0, 200, 0);
constexpr COLORREF kMeterYellow = RGB(200, 200, 0);
constexpr COLORREF kMeterRed = RGB(200, 0, 0);
constexpr COLORREF kMeterBlack = RGB(0, 0, 0);
constexpr COLORREF kMeterWhite = RGB(255, 255, 255);

struct MeterBand {
  RECT rect;
  COLORREF color;
};

// The x of a level (0..1, held to that range) across `width`, truncated.
int LevelMeterX(double level, int width);
// The white mark, 2 pixels wide, centred on the held peak.
RECT PeakMarkRect(double peak, SIZE client);

struct LevelMeterLayout {
  MeterBand bands[4];  // green, yellow, red, black: those that are not empty
  int count = 0;
  RECT peak{};
};
LevelMeterLayout LayOutLevelMeter(double level, double peak, SIZE client);

// The spans of the bar, in seconds: the overlap with the previous scene,
// the scene, the overlap with the next scene and the allowance after it.
struct SpanValues {
  double previous = 0;
  double length = 0;
  double next = 0;
  double allowance = 10.0;
};

// The x of a time (seconds from the start of the bar) across `width`,
// truncated and held to 0..width.
int SpanBarX(const SpanValues& values, double seconds, int width);

struct SpanBarLayout {
  MeterBand zones[4];  // from the left, those that are not empty
  int count = 0;
  // The recorded part: the inner band (the client less `inset` pixels at
  // the top and bottom) from the left edge to the position.
  RECT recorded{};
};
SpanBarLayout LayOutSpanBar(const SpanValues& values, double position, SIZE client, int inset);
