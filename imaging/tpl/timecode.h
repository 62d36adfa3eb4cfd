// Frame counts as hours, minutes, seconds and frames, and as text, for any
// frame rate given as a fraction: integer-rate, real-time and 29.97
// drop-frame counting.
#pragma once

#include <cstddef>
#include <cstdint>

struct TPLTimecode {
  int32_t hours;
  int32_t minutes;
  int32_t seconds;
  int32_t frames;
  int32_t drop;  // 1: written with ";" before the frames, 0: with ":"
};

enum {
  TPL_TIMECODE_AUTO = 0,
  TPL_TIMECODE_INTEGER = 1,   // every second has ceil(numerator / denominator) frames
  TPL_TIMECODE_REALTIME = 2,  // clock time; frames count from the frame that starts the second
  TPL_TIMECODE_DROP = 3,      // 30 frame numbers a second, 2 skipped each minute except every tenth
};

extern "C" {

// Fills `out`; 6 for a null record, 3 for a zero rate or an unknown mode.
[[nodiscard]] int TPLFramesToTimecode(uint32_t frames, TPLTimecode* out, uint32_t numerator, uint32_t denominator,
                                      int mode);

// Writes "hh:mm:ss:ff" (";" before the frames when dropping) into `buffer`
// of `bufferSize` bytes and returns it, or null (buffer left empty) when the
// frames cannot be converted or the text does not fit.
char* TPLFormatTimecode(uint32_t frames, char* buffer, size_t bufferSize, uint32_t numerator, uint32_t denominator,
                        int mode);

// Frame count of a timecode text; 0 for a null text or a zero rate.
uint32_t TPLParseTimecode(const char* text, uint32_t numerator, uint32_t denominator, int mode);

// Reads up to four fields, right-aligned onto hours, minutes, seconds and
// frames; 6 for a null argument. The text is only read.
[[nodiscard]] int TPLSplitTimecode(const char* text, TPLTimecode* out);

// Frame count of a timecode; 0 for a null record or a zero rate. Negative
// fields count as 0.
uint32_t TPLTimecodeToFrames(const TPLTimecode* timecode, uint32_t numerator, uint32_t denominator, int mode);
}
