/*
 * Converts frame counts to hour, minute, second and frame fields and back, and those fields to and
 * from text, in integer arithmetic alone. Formatting runs through TPLFramesToTimecode, parsing
 * through TPLSplitTimecode and then TPLTimecodeToFrames. Both directions choose among three
 * counting schemes and share the helpers for rounding and skipped numbers, so a change to a helper
 * moves both. No state is kept between calls.
 */
#include "imaging/tpl/timecode.h"

#include <climits>
#include <cstdio>
#include <cstring>

#include "imaging/tpl/image.h"
#include "platform/bound_math.h"

namespace {

constexpr uint64_t kDropFramesPerMinute = 1800;  // 30 frame numbers × 60

// Compares hundredths of a frame, cut down: 30000/1001 gives 3000000 / 1001 = 2997, while
// 60000/1001 gives 5994 and does not match.
bool IsNtscRate(uint32_t numerator, uint32_t denominator) { return uint64_t{numerator} * 100 / denominator == 2997; }

// Rounds up: 30000/1001 gives 31000 / 1001 = 30. A nonzero numerator makes the result at least 1,
// so callers can divide by it.
uint64_t FramesPerIntegerSecond(uint32_t numerator, uint32_t denominator) {
  return (uint64_t{numerator} + denominator - 1) / denominator;
}

// seconds x numerator / denominator rounded up, without the product: the
// whole denominators of seconds scale exactly, the rest stays below 2^64.
uint64_t CeilScaled(uint64_t seconds, uint32_t numerator, uint32_t denominator) {
  // 3600 seconds at 30000/1001 give 3 * 30000 + CeilDiv(597 * 30000, 1001) = 90000 + 17893 =
  // 107893.
  return seconds / denominator * numerator + CeilDiv(seconds % denominator * numerator, denominator);
}

// Drop-frame minutes skip frame numbers 0 and 1, except every tenth minute.
uint64_t SkippedFrameNumbers(uint64_t minutes) { return 2 * (minutes - minutes / 10); }

int FillFromSeconds(TPLTimecode* out, uint64_t totalSeconds, uint64_t frames, int32_t drop) {
  // Fields that do not fit the record's 32 bits are refused, not wrapped.
  if (totalSeconds / 3600 > INT32_MAX || frames > INT32_MAX) return TPL_ERR_PARAM;
  out->hours = static_cast<int32_t>(totalSeconds / 3600);
  out->minutes = static_cast<int32_t>(totalSeconds / 60 % 60);
  out->seconds = static_cast<int32_t>(totalSeconds % 60);
  out->frames = static_cast<int32_t>(frames);
  out->drop = drop;
  return TPL_OK;
}

void FillDropFrame(TPLTimecode* out, uint32_t frames) {
  // The minute a frame falls in depends on the frame numbers skipped before
  // it, which depend on the minute: iterate up to the smallest fixed point.
  uint64_t minute = frames / kDropFramesPerMinute;
  uint64_t number = frames;
  // The first guess ignores the skips and is never too high, so the search only climbs. Frame 1798
  // settles in minute 0 as 00:00:59;28, although minute 1 would also be a fixed point, with the
  // skipped number 00:01:00;00. Frame 17982 starts at minute 9, reaches number 18000 and settles
  // at minute 10.
  for (;;) {
    number = frames + SkippedFrameNumbers(minute);
    uint64_t next = number / kDropFramesPerMinute;
    if (next == minute) break;
    minute = next;
  }
  out->hours = static_cast<int32_t>(minute / 60);
  out->minutes = static_cast<int32_t>(minute % 60);
  out->seconds = static_cast<int32_t>(number / 30 - 60 * minute);
  out->frames = static_cast<int32_t>(number % 30);
  out->drop = 1;
}

int ModeForRate(uint32_t numerator, uint32_t denominator) {
  if (denominator == 1) return TPL_TIMECODE_INTEGER;
  return IsNtscRate(numerator, denominator) ? TPL_TIMECODE_DROP : TPL_TIMECODE_REALTIME;
}

// Decimal number at the start of [p, end), as atoi reads it but saturating.
int32_t ReadNumber(const char* p, const char* end) {
  while (p < end && (*p == ' ' || (*p >= '\t' && *p <= '\r'))) ++p;
  bool negative = false;
  if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
  int64_t value = 0;
  for (; p < end && *p >= '0' && *p <= '9'; ++p) {
    value = value * 10 + (*p - '0');
    // Sticks at 2^31, one past INT32_MAX, so that further digits cannot overflow the 64 bits and a
    // negated value lands exactly on INT32_MIN.
    if (value > INT32_MAX) value = INT32_MAX + int64_t{1};
  }
  if (negative) value = -value;
  if (value > INT32_MAX) value = INT32_MAX;
  return static_cast<int32_t>(value);
}

const char* FindChar(const char* p, char c) {
  for (; *p; ++p)
    if (*p == c) return p;
  return nullptr;
}

uint64_t NonNegative(int32_t v) { return v < 0 ? 0 : static_cast<uint64_t>(v); }

}  // namespace

extern "C" int TPLFramesToTimecode(uint32_t frames, TPLTimecode* out, uint32_t numerator, uint32_t denominator,
                                   int mode) {
  if (!out) return TPL_ERR_NULL;
  if (numerator == 0 || denominator == 0 || mode < 0 || mode > TPL_TIMECODE_DROP) return TPL_ERR_PARAM;
  if (mode == TPL_TIMECODE_AUTO) mode = ModeForRate(numerator, denominator);
  switch (mode) {
    case TPL_TIMECODE_INTEGER: {
      uint64_t fps = FramesPerIntegerSecond(numerator, denominator);
      uint64_t seconds = frames / fps;
      return FillFromSeconds(out, seconds, frames - seconds * fps, 0);
    }
    case TPL_TIMECODE_REALTIME: {
      // Frame 24 at 24000/1001 is 24024 / 24000 = second 1, which starts at frame 24 (23.98
      // rounded up), giving 00:00:01;00. The second is rounded down, so its start never lies past
      // the frame and the subtraction cannot wrap.
      uint64_t seconds = uint64_t{frames} * denominator / numerator;
      uint64_t secondStart = CeilScaled(seconds, numerator, denominator);
      return FillFromSeconds(out, seconds, frames - secondStart, 1);
    }
    default:
      FillDropFrame(out, frames);
      return TPL_OK;
  }
}

extern "C" char* TPLFormatTimecode(uint32_t frames, char* buffer, size_t bufferSize, uint32_t numerator,
                                   uint32_t denominator, int mode) {
  if (!buffer || bufferSize == 0) return nullptr;
  buffer[0] = '\0';
  TPLTimecode tc;
  if (TPLFramesToTimecode(frames, &tc, numerator, denominator, mode) != TPL_OK) return nullptr;
  const char* format = tc.drop ? "%02i:%02i:%02i;%02i" : "%02i:%02i:%02i:%02i";
  int written = std::snprintf(buffer, bufferSize, format, tc.hours, tc.minutes, tc.seconds, tc.frames);
  // snprintf returns the length the whole text needs without its terminator, so a length equal to
  // bufferSize is already too long: 00:01:00;02 needs 12 bytes.
  if (written < 0 || static_cast<size_t>(written) >= bufferSize) {
    buffer[0] = '\0';
    return nullptr;
  }
  return buffer;
}

extern "C" int TPLSplitTimecode(const char* text, TPLTimecode* out) {
  if (!text || !out) return TPL_ERR_NULL;
  int32_t fields[4] = {};
  int count = 0;
  char lastSeparator = 0;
  const char* p = text;
  while (count < 4) {
    while (*p == ' ') ++p;
    if (!*p) {
      fields[count++] = 0;
      break;
    }
    // A semicolon separates only when no colon is left in the rest of the text, as before the last
    // field of 01:02:03;04.
    const char* end = FindChar(p, ':');
    if (!end) end = FindChar(p, ';');
    if (!end) {
      fields[count++] = ReadNumber(p, p + std::strlen(p));
      break;
    }
    fields[count++] = ReadNumber(p, end);
    lastSeparator = *end;
    p = end + 1;
  }
  int32_t* slots[4] = {&out->hours, &out->minutes, &out->seconds, &out->frames};
  for (int i = 0; i < 4; ++i) {
    // With two fields, as in 5:12, the shift is 2: hours and minutes become 0, seconds 5 and
    // frames 12.
    int source = i - (4 - count);
    *slots[i] = source >= 0 ? fields[source] : 0;
  }
  out->drop = lastSeparator == ';' ? 1 : 0;
  return TPL_OK;
}

extern "C" uint32_t TPLTimecodeToFrames(const TPLTimecode* tc, uint32_t numerator, uint32_t denominator, int mode) {
  if (!tc || numerator == 0 || denominator == 0) return 0;
  // An unknown mode is treated as automatic here, not refused as in TPLFramesToTimecode. The
  // record's drop field then takes part in the choice: at 30000/1001 a text with only colons is
  // counted at 30 frames a second.
  if (mode <= TPL_TIMECODE_AUTO || mode > TPL_TIMECODE_DROP) {
    if (denominator == 1 || tc->drop == 0)
      mode = TPL_TIMECODE_INTEGER;
    else
      mode = IsNtscRate(numerator, denominator) ? TPL_TIMECODE_DROP : TPL_TIMECODE_REALTIME;
  }
  uint64_t seconds = (NonNegative(tc->hours) * 60 + NonNegative(tc->minutes)) * 60 + NonNegative(tc->seconds);
  uint64_t frames = NonNegative(tc->frames);
  switch (mode) {
    case TPL_TIMECODE_INTEGER:
      frames += seconds * FramesPerIntegerSecond(numerator, denominator);
      break;
    case TPL_TIMECODE_REALTIME:
      frames += CeilScaled(seconds, numerator, denominator);
      break;
    default: {
      uint64_t minutes = seconds / 60;
      // Undoes FillDropFrame: 00:01:00;02 gives 2 + 30 * 60 - 2 = 1800.
      frames += 30 * seconds - SkippedFrameNumbers(minutes);
      break;
    }
  }
  return static_cast<uint32_t>(frames);
}

extern "C" uint32_t TPLParseTimecode(const char* text, uint32_t numerator, uint32_t denominator, int mode) {
  if (!text || numerator == 0 || denominator == 0) return 0;
  TPLTimecode tc;
  if (TPLSplitTimecode(text, &tc) != TPL_OK) return 0;
  return TPLTimecodeToFrames(&tc, numerator, denominator, mode);
}
