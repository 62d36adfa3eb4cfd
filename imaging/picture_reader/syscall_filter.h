// The picture reader's system-call filter: once set, the reader may read
// the descriptors it holds, answer on its channel, write errors, map and
// free memory, make the memory files it hands pictures over in, lower its
// own limits and end. It opens no file, makes no socket, starts nothing:
// any other call kills it.
#pragma once

#include "imaging/picture_reader/reader_limits.h"

// Sets the filter for good (and forbids new privileges). False when the
// kernel refused it.
bool FilterSystemCalls(int channel, const ClReaderSelf& self);
