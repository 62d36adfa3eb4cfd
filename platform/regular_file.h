// The gate for every file the program opens because a user or a file named
// it (pictures, sounds, projects, styles, presets): only a regular local file
// is opened, and a device, FIFO or socket is refused without blocking on it.
// Paths are native (see platform/native_path.h).
#pragma once

#include <cstdint>
#include <cstdio>

// A descriptor open for reading (or reading and writing) on a regular file,
// with the blocking mode restored; -1 (errno set) for anything else. The
// name is checked before it is opened, so nothing but a regular file is
// ever opened (a device is not even touched); the open does not block and
// the descriptor is checked to be the file the name named.
int VrOpenRegularFile(const char* path, bool writable = false);

// The same file as a read-only stream ("rb"); null for anything else.
FILE* VrOpenRegularFileStream(const char* path);

// Copies a regular file, opened through the gate, to `to` (created or
// replaced); false when `from` is no regular file or a read or write fails.
bool VrCopyRegularFile(const char* from, const char* to);

// Whether the path (links followed) names a regular file. Asks nothing of
// the file itself, so it never blocks on a device.
bool VrIsRegularFile(const char* path);

// The size of a regular file open on the descriptor; false when it cannot
// be told.
bool VrRegularFileSize(int fd, uint64_t* size);
