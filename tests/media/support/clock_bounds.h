// Bounds of the sound clocks that hold on a loaded machine: a busy machine
// makes sleeps and threads late, never early.
#pragma once

#include <gtest/gtest.h>

#include <chrono>

namespace testmedia {

using Clock = std::chrono::steady_clock;

// A clock (in seconds) read once at least `atLeast` of it surely passed, and
// no more than real time allows since `notBefore`, a moment before it
// started; `slack` is the clocks' own granularity.
inline void ExpectClockBetween(double reading, double atLeast, Clock::time_point notBefore, double slack) {
  EXPECT_GE(reading, atLeast - slack);
  EXPECT_LE(reading, std::chrono::duration<double>(Clock::now() - notBefore).count() + slack);
}

// Stop ends the sound at once: far sooner than playing out what is left,
// however busy the machine.
constexpr double kStopsAtOnce = 1.0;

}  // namespace testmedia
