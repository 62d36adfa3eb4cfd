// The soft limits of a picture reader's request, set by the program (the
// reader cannot set its limits once its filter is on): before the request
// goes, while the reader waits, for what the input's bytes can hold, then
// lowered to the picture its header gives. They count from the data the
// reader holds and the processor time it has used when the request goes,
// read from /proc, and stay under the hard ceilings the reader set at its
// start (imaging/picture_reader/reader_limits.h).
#pragma once

#include <sys/types.h>

#include <cstdint>

struct ClReaderRequestLimits {
  pid_t pid = -1;
  uint64_t length = 0;              // the input's bytes
  uint64_t mostPixels = 0;          // what they can hold in the request's format, within the load's bound
  uint64_t dataAtRequest = 0;       // the reader's data when the request went, in bytes
  uint64_t processorAtRequest = 0;  // its processor time then, in milliseconds
};

// The processor time a request may take: a short start, and the time the
// decode of its coded bytes and of the pixels it claims takes on a slow
// machine. A small file is answered in about a second whatever it claims.
uint64_t ReaderProcessorAllowanceMs(uint64_t pixels, uint64_t codedBytes);

// Sets the limits of a request for `length` bytes of `format` (-1: any
// format the reader serves), pictures of at most `maxPixels`: data for the
// most pixels the bytes can hold, processor time for the header's read of
// the bytes. False when the reader's limits could not be set (it has ended).
bool LimitReaderRequest(pid_t pid, int format, uint64_t length, uint64_t maxPixels, ClReaderRequestLimits* limits);

// Sets them for the picture the header gives: `pixels` (at most the most
// the bytes hold) and `workBytes` its decoder holds beside it.
void LimitReaderToPicture(const ClReaderRequestLimits& limits, uint64_t pixels, uint64_t workBytes);
