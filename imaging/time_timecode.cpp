// Timecode text of the show's times, made and read by the processing
// library's timecode functions (so these members of the core time base live
// with the library).
#include <cstdint>

#include "core/time.h"
#include "imaging/tpl/timecode.h"

namespace {

int64_t DurationTicks(ClTime frameDuration) {
  return frameDuration.GetTicks() > 0 ? frameDuration.GetTicks() : ClTime::kDefaultFrameDuration;
}

}  // namespace

char* ClTime::ToTimecode(char* buffer, size_t bufferSize, ClTime frameDuration, int mode) const {
  const uint64_t ticks = m_ticks > 0 ? static_cast<uint64_t>(m_ticks) : 0;
  const auto frames = static_cast<uint32_t>(ticks / static_cast<uint64_t>(DurationTicks(frameDuration)));
  uint32_t numerator, denominator;
  ReduceRate(frameDuration, &numerator, &denominator);
  return TPLFormatTimecode(frames, buffer, bufferSize, numerator, denominator, mode);
}

ClTime ClTime::FromTimecode(const char* text, ClTime frameDuration, int mode) {
  uint32_t numerator, denominator;
  ReduceRate(frameDuration, &numerator, &denominator);
  const int64_t frames = TPLParseTimecode(text, numerator, denominator, mode);
  const int64_t duration = DurationTicks(frameDuration);
  // A time beyond the range of ticks stops at the latest one.
  if (frames > INT64_MAX / duration) return ClTime(INT64_MAX);
  return ClTime(frames * duration);
}
