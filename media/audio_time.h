// Conversions between the show's ticks and sample frames, signed and
// truncating toward minus infinity, so that times before 0 keep their order.
#pragma once

#include <cstdint>

#include "core/time.h"

inline int64_t FloorDiv(int64_t a, int64_t b) {
  int64_t q = a / b;
  return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

inline int64_t TicksToFrames(int64_t ticks, int64_t rate) { return FloorDiv(ticks * rate, ClTime::kTicksPerSecond); }
inline int64_t FramesToTicks(int64_t frames, int64_t rate) {
  return rate > 0 ? FloorDiv(frames * ClTime::kTicksPerSecond, rate) : 0;
}
// The length of a block of frames: frames / rate x 27,000,000 + 0.5, truncated.
inline int64_t SpanTicks(int64_t frames, int64_t rate) {
  return rate > 0 ? static_cast<int64_t>(static_cast<double>(frames) / static_cast<double>(rate) *
                                             static_cast<double>(ClTime::kTicksPerSecond) +
                                         0.5)
                  : 0;
}
