// The processor's time-stamp counter frequency, measured once per process.
#pragma once

#include <cstdint>

class TPLCycleClock {
 public:
  // The first clock constructed in a process calibrates the shared frequency
  // (blocks about half a second); later ones reuse it.
  TPLCycleClock();

  // Time-stamp counter ticks per second; 0 until a clock has been constructed.
  static uint64_t GetFrequency();

  // Sets the shared frequency as if calibrated (0 forgets it), so tests and
  // tools need not spend the calibration time.
  static void SetFrequencyForTesting(uint64_t ticksPerSecond);

 private:
  uint64_t m_reserved0 = 0;
  uint64_t m_reserved1 = 0;
};
