// The limits of a picture reader's request, set by the program (the reader
// cannot set its limits once its filter is on) from the program's own
// figures: before the request goes, while the reader waits, for the most
// pixels the program knows the input can hold (imaging/input_bound.h),
// then lowered (never raised) to the picture the header gives. Soft and
// hard limits alike: the hard processor limit a second past the soft one,
// so a reader that blocks the soft limit's signal is killed by the kernel
// all the same, even if the program is gone. They count from the data the
// reader holds and the processor time it has used when the request goes,
// read from /proc, and stay under the ceilings the reader set at its start
// (imaging/picture_reader/reader_limits.h).
#pragma once

#include <sys/types.h>

#include <cstdint>

struct ClReaderRequestLimits {
  pid_t pid = -1;
  uint64_t length = 0;              // the input's bytes
  uint64_t mostPixels = 0;          // the program's bound of the picture
  uint64_t dataAtRequest = 0;       // the reader's data when the request went, in bytes
  uint64_t processorAtRequest = 0;  // its processor time then, in milliseconds
  uint64_t dataBytes = 0;           // the data limit set now (0: none)
  uint64_t processorUntilMs = 0;    // the processor time, its whole life's, at the soft limit set now
};

// What a decoder may hold beside the picture, a pixel, as the program
// counts it before the reader says: a multi-scan JPEG's coefficients, a
// TIFF's strips and colour raster.
constexpr uint64_t kDecoderWorkBytesPerPixel = 16;

// The processor time a request may take: a short start, and the time the
// decode of its coded bytes and of its pixels takes on a slow machine. A
// small file is answered in about a second whatever it claims.
uint64_t ReaderProcessorAllowanceMs(uint64_t pixels, uint64_t codedBytes);

// Sets the limits of a request for `length` bytes that hold at most
// `mostPixels` pixels, as the program counts them. False when the reader's
// limits could not be set (it has ended).
bool LimitReaderRequest(pid_t pid, uint64_t mostPixels, uint64_t length, ClReaderRequestLimits* limits);

// Lowers them to the picture the header gives: `pixels` (counted as at
// most the program's bound) and `workBytes` its decoder holds beside it.
// Neither can raise a limit.
void LimitReaderToPicture(ClReaderRequestLimits* limits, uint64_t pixels, uint64_t workBytes);
