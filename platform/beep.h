// A plain tone on the sound output, played to its end before the call
// returns (the null device takes it like any other sound).
#pragma once

#include "platform/types.h"

// A sine of `hertz` (37 to 32767) lasting `milliseconds`, 16-bit mono at
// 44.1 kHz on the default output. FALSE for a frequency out of range or when
// no output opens.
BOOL Beep(DWORD hertz, DWORD milliseconds);
