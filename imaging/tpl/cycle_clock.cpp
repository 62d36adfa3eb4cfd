/*
 * Measures how fast the time-stamp counter ticks by comparing it with the monotonic clock, and
 * keeps the rate in one process-wide atomic. Constructing a clock runs the calibration only while
 * that value is 0.
 */
#include "imaging/tpl/cycle_clock.h"

#include <atomic>
#include <ctime>

#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#endif

namespace {

// Ticks per second; 0 means not measured yet.
std::atomic<uint64_t> g_frequency{0};

constexpr uint64_t kCalibrationMs = 500;

uint64_t MonotonicNanoseconds() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000000000u + static_cast<uint64_t>(ts.tv_nsec);
}

uint64_t ReadTimeStampCounter() {
#if defined(__x86_64__) || defined(__i386__)
  return __rdtsc();
#else
  return MonotonicNanoseconds();  // a counter of 1 GHz where there is no TSC
#endif
}

uint64_t MonotonicMilliseconds() { return MonotonicNanoseconds() / 1000000u; }

uint64_t Calibrate() {
  // Start on a millisecond edge, then count ticks over at least 500 ms.
  uint64_t edge = MonotonicMilliseconds();
  while (MonotonicMilliseconds() == edge) {
  }
  uint64_t t0 = ReadTimeStampCounter();
  uint64_t m0 = MonotonicNanoseconds();
  uint64_t m1 = m0;
  while (m1 - m0 < kCalibrationMs * 1000000u) m1 = MonotonicNanoseconds();
  uint64_t t1 = ReadTimeStampCounter();
  // The 128-bit product cannot overflow even if the thread was suspended for seconds. 1.5e9 ticks
  // in 500,000,000 ns give 3e9 per second.
  return static_cast<uint64_t>(static_cast<unsigned __int128>(t1 - t0) * 1000000000u / (m1 - m0));
}

}  // namespace

TPLCycleClock::TPLCycleClock() {
  // Threads that construct their first clocks together may each calibrate; the last store stays.
  if (g_frequency.load(std::memory_order_acquire) == 0) g_frequency.store(Calibrate(), std::memory_order_release);
}

uint64_t TPLCycleClock::GetFrequency() { return g_frequency.load(std::memory_order_acquire); }

void TPLCycleClock::SetFrequencyForTesting(uint64_t ticksPerSecond) {
  g_frequency.store(ticksPerSecond, std::memory_order_release);
}
