// The keyframe track of a colour: three channels (red, green, blue) as
// fractions from 0 to 1, handed out as one packed colour with red in the low
// byte.
#pragma once

#include "show/key_track.h"

class ClColorTrack : public ClKeyTrack3 {
 public:
  // Bits 0-7 red, 8-15 green, 16-23 blue, 24-31 zero. Each channel is scaled
  // to 0..255, truncated, and clamped (a spline may overshoot its keys).
  DWORD GetColor(double t) const;
};
