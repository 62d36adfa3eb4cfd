// The picture reader's system-call filter: once set, the reader may read
// the descriptors it holds, answer on its channel, write errors and the
// rows of its picture into the file it was given, map and free private
// memory (with the flags and advice its libraries use, none that keeps
// memory from its limits), read its own limits and end. It opens no file,
// makes no socket, shares no memory, starts nothing, looks at no path, sets
// no limit and has the kernel signal nobody: any other call kills it (a
// stat of a path fails).
#pragma once

#include "imaging/picture_reader/reader_limits.h"

// Sets the filter for good (and forbids new privileges). False when the
// kernel refused it.
bool FilterSystemCalls(int channel, const ClReaderSelf& self);
