// Millisecond clocks. timeGetTime counts milliseconds of a monotonic clock
// in 32 bits and wraps around after about 49.7 days, so callers measure
// intervals by unsigned subtraction.
#pragma once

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
