// How the program starts a picture reader process: as a copy of the
// reader starter (imaging/picture_reader_protocol.h), which has loaded the
// decoders' libraries once, so that a fresh reader for every picture costs
// a copy of a process rather than a program's start; else, when the
// program given has no starter (or under the thread sanitizer, whose
// runtime a copy of a process would not carry over), as a fresh program
// started with posix_spawn. Either way the reader is a child of this
// program, waited for as any other.
//
// Threading: every function may be called from any thread; starts through
// one starter are taken one at a time.
#pragma once

#include <sys/types.h>

#include <string>

// Starts a reader of `program` on `channel` (its end of the reader's
// channel, made its standard input; the caller closes its own copy): its
// process id, -1 when it could not be started.
pid_t StartReaderProcess(const std::string& program, int channel);

// Starts `program` as a fresh program with `channel` as its standard input
// and the arguments a reader takes (this program's id, then `extra` when
// given): its process id, -1 when it could not be started.
pid_t SpawnReaderProgram(const std::string& program, int channel, const char* extra);
