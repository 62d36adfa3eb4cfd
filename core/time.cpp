#include "core/time.h"

#include <algorithm>
#include <cmath>

ClTime::ClTime(double seconds) {
  const double ticks = seconds * static_cast<double>(kTicksPerSecond) + 0.5;
  if (std::isnan(ticks)) {
    m_ticks = 0;
  } else if (ticks >= 9223372036854775807.0) {
    m_ticks = INT64_MAX;
  } else if (ticks <= -9223372036854775808.0) {
    m_ticks = INT64_MIN;
  } else {
    m_ticks = static_cast<int64_t>(ticks);
  }
}

void ReduceRate(ClTime frameDuration, uint32_t* numerator, uint32_t* denominator) {
  uint64_t duration =
      frameDuration.GetTicks() > 0 ? static_cast<uint64_t>(frameDuration.GetTicks()) : ClTime::kDefaultFrameDuration;
  // A longer frame (over 159 s) stops at the longest one whose reduced
  // denominator fits, so the rate never gets a zero or cut denominator.
  duration = std::min<uint64_t>(duration, UINT32_MAX);
  uint64_t a = ClTime::kTicksPerSecond;
  uint64_t b = duration;
  while (b != 0) {
    const uint64_t r = a % b;
    a = b;
    b = r;
  }
  *numerator = static_cast<uint32_t>(ClTime::kTicksPerSecond / a);
  *denominator = static_cast<uint32_t>(duration / a);
}
