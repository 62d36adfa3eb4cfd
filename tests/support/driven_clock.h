// The platform's clock driven by the test for the life of a scope: the
// millisecond clocks, the performance counter and the fake capture sources
// stand still until the test moves them on, so a test of timed work gives
// the same answer however slow or busy the machine.
#pragma once

#include "platform/clock.h"
#include "platform/sound_capture.h"

namespace vrtest {

class DrivenClock {
 public:
  DrivenClock() { VrDriveClock(true); }
  ~DrivenClock() { VrDriveClock(false); }
  DrivenClock(const DrivenClock&) = delete;
  DrivenClock& operator=(const DrivenClock&) = delete;

  // Moves the clock on and returns once every fake capture source has given
  // what it reached; false when they did not within the tests' patience.
  static bool Advance(DWORD milliseconds) {
    VrAdvanceClock(milliseconds);
    return VrWaitForFakeCapture();
  }
};

}  // namespace vrtest
