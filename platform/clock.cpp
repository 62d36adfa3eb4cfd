#include "platform/clock.h"

#include <atomic>
#include <ctime>

namespace {

std::atomic<DWORD> clockOffset{0};

uint64_t MonotonicNanoseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<uint64_t>(now.tv_sec) * 1000000000u + static_cast<uint64_t>(now.tv_nsec);
}

}  // namespace

DWORD timeGetTime() { return static_cast<DWORD>(MonotonicNanoseconds() / 1000000u) + clockOffset.load(); }

DWORD GetTickCount() { return timeGetTime(); }

UINT timeBeginPeriod(UINT) { return TIMERR_NOERROR; }
UINT timeEndPeriod(UINT) { return TIMERR_NOERROR; }

BOOL QueryPerformanceCounter(LONGLONG* count) {
  if (!count) return FALSE;
  *count = static_cast<LONGLONG>(MonotonicNanoseconds());
  return TRUE;
}

BOOL QueryPerformanceFrequency(LONGLONG* frequency) {
  if (!frequency) return FALSE;
  *frequency = 1000000000;
  return TRUE;
}

void VrSetMillisecondClockOffset(DWORD offset) { clockOffset.store(offset); }
