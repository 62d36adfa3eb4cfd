// The picture reader's system-call filter: once set, the reader may read
// the descriptors it holds, answer on its channel, write errors, map and
// free memory (shared only through a file it was given, with the flags
// and advice its libraries use, none that keeps memory from its limits or
// makes it resident at once), read its own limits and end. It opens no file, makes no socket, starts nothing, looks
// at no path, sets no limit and has the kernel signal nobody: any other
// call kills it (a stat of a path fails).
#pragma once

#include "imaging/picture_reader/reader_limits.h"

// Sets the filter for good (and forbids new privileges). False when the
// kernel refused it.
bool FilterSystemCalls(int channel, const ClReaderSelf& self);
