// Millisecond clocks. timeGetTime counts milliseconds of a monotonic clock
// in 32 bits and wraps around after about 49.7 days, so callers measure
// intervals by unsigned subtraction.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/types.h"

#define TIMERR_NOERROR 0u

DWORD timeGetTime();
DWORD GetTickCount();
// Resolution requests are accepted and have no effect (the clock is always
// millisecond-exact).
UINT timeBeginPeriod(UINT milliseconds);
UINT timeEndPeriod(UINT milliseconds);

// A high-resolution monotonic counter and its ticks per second.
BOOL QueryPerformanceCounter(LONGLONG* count);
BOOL QueryPerformanceFrequency(LONGLONG* frequency);

// Tests may shift the millisecond clocks to exercise wrap-around.
void VrSetMillisecondClockOffset(DWORD offset);

// A clock the test drives. While driven, the clock that the millisecond
// clocks, the performance counter and the fake capture sources read stands
// still and moves only as far as VrAdvanceClock says; undriven, it runs on
// at the monotonic clock's pace, from the driven reading if that went
// further than real time did (it never goes back).
void VrDriveClock(bool driven);
void VrAdvanceClock(DWORD milliseconds);

// The clock's reading in nanoseconds (what the performance counter gives).
uint64_t VrClockNanoseconds();
// Waits until the clock reads at least `nanoseconds`; false when `stop`
// was set first (looked at at least every few milliseconds).
bool VrWaitForClock(uint64_t nanoseconds, const std::atomic<bool>& stop);
