// The gate for every file the program opens because a user or a file named
// it (pictures, sounds, projects, styles, presets): only a regular local file
// is opened, and a device, FIFO or socket is refused without blocking on it.
// Paths are native (see platform/native_path.h).
#pragma once

#include <cstdint>
#include <cstdio>

// A descriptor open for reading (or reading and writing) on a regular file,
// with the blocking mode restored; -1 (errno set) for anything else. The
// file is opened without blocking and checked with fstat before anything
// is read, so a FIFO without a writer or a terminal never holds the caller.
int VrOpenRegularFile(const char* path, bool writable = false);

// The same file as a read-only stream ("rb"); null for anything else.
FILE* VrOpenRegularFileStream(const char* path);

// Whether the path (links followed) names a regular file. Asks nothing of
// the file itself, so it never blocks on a device.
bool VrIsRegularFile(const char* path);

// The size of a regular file open on the descriptor; false when it cannot
// be told.
bool VrRegularFileSize(int fd, uint64_t* size);
