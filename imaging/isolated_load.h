// Runs a picture reader that is not trusted with outside files in a child
// process: if it crashes or hangs on a damaged file, only the child ends,
// and the load fails like any other unreadable picture.
#pragma once

#include <cstdint>

#include "imaging/free_image.h"

// What the child is given to run: it returns the decoded picture (any kind
// FreeImage makes) or null. It runs in the child only, on a copy of the
// caller's memory; anything it changes there is lost.
using ClIsolatedReader = FIBITMAP* (*)(void* context);

// The picture read by `reader` in a child process, as a 32-bit bitmap; null
// when the child failed, crashed, went silent for `silenceSeconds`, or sent
// a picture of more than `maxPixels` pixels.
FIBITMAP* LoadIsolated(ClIsolatedReader reader, void* context, uint64_t maxPixels, int silenceSeconds);
