// Timecode text: split, counted in frames at a rate taken from the input,
// written back, and read as a time of the show.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/time.h"
#include "imaging/tpl/timecode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The first bytes choose the rate, the mode and the frame duration; the
  // rest is the text.
  constexpr size_t kHeader = 4 + 4 + 1 + 8;
  if (size < kHeader) return 0;
  uint32_t numerator, denominator;
  int64_t duration;
  std::memcpy(&numerator, data, 4);
  std::memcpy(&denominator, data + 4, 4);
  const int mode = data[8] % 6;
  std::memcpy(&duration, data + 9, 8);
  const std::string text(reinterpret_cast<const char*>(data + kHeader), size - kHeader);

  TPLTimecode tc;
  // Any text may be refused; the fuzzer looks for faults, not for answers.
  (void)TPLSplitTimecode(text.c_str(), &tc);
  const uint32_t frames = TPLTimecodeToFrames(&tc, numerator, denominator, mode);
  TPLParseTimecode(text.c_str(), numerator, denominator, mode);
  char buffer[64];
  // What is written reads back as the same count.
  if (TPLFormatTimecode(frames, buffer, sizeof buffer, numerator, denominator, mode) &&
      TPLParseTimecode(buffer, numerator, denominator, mode) != frames)
    std::abort();
  (void)TPLFramesToTimecode(frames, &tc, numerator, denominator, mode);
  const ClTime time = ClTime::FromTimecode(text.c_str(), ClTime(duration), mode);
  time.ToTimecode(buffer, sizeof buffer, ClTime(duration), mode);
  char small[12];
  time.ToTimecode(small, sizeof small, ClTime(duration), mode);
  return 0;
}
