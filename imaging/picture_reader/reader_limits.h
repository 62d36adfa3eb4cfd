// The picture reader's own limits on memory and processor time, so that no
// picture, whatever its header says and however its decoder errs, takes the
// machine's memory or runs on for ever. The reader serves one request: its
// ceilings are fixed limits it sets once, before it reads anything; the
// program lowers them to what its picture needs
// (imaging/reader_request_limits.h), first from what the program knows
// the input can hold, then from the size its header gives. Once its filter
// is set the reader can read its limits, never set them.
#pragma once

#include <cstdint>

// The reader's view of its own process, opened before its system-call
// filter closes the way to any file.
struct ClReaderSelf {
  int status = -1;     // /proc/self/status: the memory it holds, its largest resident size
  int clearRefs = -1;  // /proc/self/clear_refs: resets that largest size
};

// Opens the files above (any that cannot be opened stays -1).
ClReaderSelf OpenReaderSelf();

// Sets the ceilings: no core files, the data (every block it allocates)
// at most a fixed amount above what the reader holds now, its address
// space (every mapping: its stack, memory it only reads, the files it was
// given) at most as much above what it has mapped now and the kept file of
// the rows, the processor time of its whole life. The program lowers the
// soft limits of data and processor time, never of the address space.
// False when they could not be set.
bool SetReaderCeilings(const ClReaderSelf& self);

// How far the resident size grew above what it was at the last reset, at
// its largest, in kilobytes (0 when unknown): what a request cost the
// reader, whatever earlier ones left; and the reset.
uint64_t PeakKilobytes(const ClReaderSelf& self);
void ResetPeak(const ClReaderSelf& self);
// The resident size at the last reset, in kilobytes.
uint64_t ResidentAtResetKilobytes();

// The processor time the reader has used, in milliseconds.
uint64_t ProcessorMilliseconds();
