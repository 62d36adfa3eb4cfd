/*
 * Gives the program one time base: the system's monotonic clock, or a stored reading that moves on
 * request. The millisecond clocks and the performance counter all derive from the same nanosecond
 * reading. Readers use atomics without locking, while changes are made under a mutex and announced
 * to threads waiting for a given time.
 */
#include "platform/clock.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <ctime>
#include <mutex>
#include <thread>

namespace {

// How often a wait for the driven clock looks at its stop flag.
constexpr std::chrono::milliseconds kStopCheck{5};
constexpr uint64_t kNanosecondsPerMillisecond = 1000000u;
constexpr uint64_t kNanosecondsPerSecond = 1000000000u;

// Added to the millisecond clocks only; the performance counter and VrWaitForClock do not see it.
std::atomic<DWORD> clockOffset{0};

std::mutex drivenLock;
std::condition_variable drivenMoved;
std::atomic<bool> driven{false};
std::atomic<uint64_t> drivenReading{0};
// How far the clock runs ahead of the monotonic one since a driven clock
// went further than real time did: it never goes back.
std::atomic<uint64_t> aheadOfMonotonic{0};

uint64_t UndrivenNanoseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<uint64_t>(now.tv_sec) * kNanosecondsPerSecond + static_cast<uint64_t>(now.tv_nsec) +
         aheadOfMonotonic.load();
}

}  // namespace

uint64_t VrClockNanoseconds() { return driven.load() ? drivenReading.load() : UndrivenNanoseconds(); }

DWORD timeGetTime() {
  // Unsigned 32-bit addition wraps: with an offset of 0xFFFFFFF0, a clock at 16 ms reads 0.
  return static_cast<DWORD>(VrClockNanoseconds() / kNanosecondsPerMillisecond) + clockOffset.load();
}

DWORD GetTickCount() { return timeGetTime(); }

UINT timeBeginPeriod(UINT) { return TIMERR_NOERROR; }
UINT timeEndPeriod(UINT) { return TIMERR_NOERROR; }

BOOL QueryPerformanceCounter(LONGLONG* count) {
  if (!count) return FALSE;
  *count = static_cast<LONGLONG>(VrClockNanoseconds());
  return TRUE;
}

BOOL QueryPerformanceFrequency(LONGLONG* frequency) {
  if (!frequency) return FALSE;
  *frequency = static_cast<LONGLONG>(kNanosecondsPerSecond);
  return TRUE;
}

void VrSetMillisecondClockOffset(DWORD offset) { clockOffset.store(offset); }

void VrDriveClock(bool drive) {
  {
    std::lock_guard<std::mutex> guard(drivenLock);
    // Freezes at the current reading before the mode switches, so readers see no jump. Driving an
    // already driven clock keeps its reading.
    if (drive && !driven.load()) drivenReading.store(UndrivenNanoseconds());
    const uint64_t now = UndrivenNanoseconds();
    // If the driven clock stands at 70 s and the undriven one at 65 s, 5 s is added and time goes
    // on from 70. A driven clock that lags simply catches up.
    if (!drive && driven.load() && drivenReading.load() > now) aheadOfMonotonic += drivenReading.load() - now;
    driven.store(drive);
  }
  drivenMoved.notify_all();
}

void VrAdvanceClock(DWORD milliseconds) {
  {
    std::lock_guard<std::mutex> guard(drivenLock);
    // Without effect on an undriven clock, as driving it later overwrites this reading.
    drivenReading.fetch_add(milliseconds * kNanosecondsPerMillisecond);
  }
  drivenMoved.notify_all();
}

// Looks at the mode again on each pass, so the clock may switch during a wait. A stop already set
// wins over a time already reached.
bool VrWaitForClock(uint64_t nanoseconds, const std::atomic<bool>& stop) {
  for (;;) {
    if (stop.load()) return false;
    if (!driven.load()) {
      const uint64_t now = UndrivenNanoseconds();
      if (now >= nanoseconds) return true;
      std::this_thread::sleep_for(
          std::min<std::chrono::nanoseconds>(std::chrono::nanoseconds(nanoseconds - now), kStopCheck));
      continue;
    }
    if (drivenReading.load() >= nanoseconds) return true;
    std::unique_lock<std::mutex> lock(drivenLock);
    // Moves of the clock wake this wait, but setting stop does not, hence the 5 ms limit.
    drivenMoved.wait_for(lock, kStopCheck,
                         [&] { return !driven.load() || drivenReading.load() >= nanoseconds || stop.load(); });
  }
}
