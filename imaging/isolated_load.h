// Runs a picture reader that is not trusted with outside files in a process
// of its own, the picture reader (imaging/picture_reader): if the reader
// writes past its buffers, crashes or hangs on a damaged file, only that
// process ends, and the load fails like any other unreadable picture.
//
// The reader is a fresh program started with posix_spawn, not a fork of
// this one: the program runs threads, and a forked copy of a threaded
// program may only make async-signal-safe calls (a decoder allocates, and
// another thread may have held the allocator's or a library's lock at the
// fork); a fresh program also starts under the sanitizers as any other.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "imaging/free_image.h"

struct ClBitmapIoHandle;

// The silence allowed to the reader of a load without a progress object
// (nobody can cancel it) until the reader reports work that takes longer.
constexpr int kIsolatedSilenceWithoutProgressMs = 5 * 1000;

struct ClIsolatedLoad {
  int format;           // FreeImage's number of the format; -1: the reader finds it by the content
  uint64_t maxPixels;   // a picture of more pixels is refused
  int silenceMs;        // the reader is taken as hung when it sends nothing for this long (at most
                        // kIsolatedSilenceWithoutProgressMs for a handle without a progress object;
                        // longer once the reader reports the work of a large picture)
  int deadlineMs;       // and stopped when it has not finished by then
  std::string program;  // the reader's path; empty: picture_reader beside this program
};

// The picture read from the file, from its current position, as a 32-bit
// bitmap. Null when the reader failed, crashed, hung, sent a picture of
// more than `maxPixels` pixels, or when the load was cancelled. The
// reader's progress is passed to the handle's progress object (which is
// also let run while the reader works); its cancel stops the reader.
// Raises ClErrPictureReaderMissing, naming where it was looked for, when
// the reader is not there.
FIBITMAP* LoadIsolatedFile(const ClIsolatedLoad& load, FILE* file, ClBitmapIoHandle& progress);
// The same for a picture in memory.
FIBITMAP* LoadIsolatedMemory(const ClIsolatedLoad& load, const void* data, uint32_t size, ClBitmapIoHandle& progress);

// What the reader processes did since the program started: how many were
// started, how many ended on a sanitizer's report (a sanitized build's
// readers end with a status of their own then), how many were stopped for
// their silence or at the deadline, and the largest resident size the last
// one to end reached, in kilobytes (as it reported it; for a reader that
// was stopped, what the kernel counts, which includes this program's size
// when the reader started).
struct ClIsolatedLoadCounts {
  uint64_t started;
  uint64_t sanitizerReports;
  uint64_t timedOut;
  int64_t lastReaderKilobytes;
};
ClIsolatedLoadCounts IsolatedLoadCounts();
