// The gate for every file the program opens because a user or a file named
// it (pictures, sounds, projects, styles, presets): only a regular local file
// is opened, and a device, FIFO or socket is refused without blocking on it.
// Paths are native (see platform/native_path.h).
#pragma once

#include <cstdint>
#include <cstdio>

#include <sys/types.h>

// A descriptor open for reading (or reading and writing) on a regular file,
// with the blocking mode restored; -1 (errno set) for anything else. The
// name is checked before it is opened, so nothing but a regular file is
// ever opened (a device is not even touched); the open does not block and
// the descriptor is checked to be the file the name named.
int VrOpenRegularFile(const char* path, bool writable = false);

// The same file as a read-only stream ("rb"); null for anything else.
FILE* VrOpenRegularFileStream(const char* path);

// Creates a new file open for reading and writing, readable by its owner
// only: never an existing name, and never through a link (a link at the name,
// dangling or not, is an existing name). The descriptor, or -1 (errno EEXIST
// when the name is taken).
int VrCreateNewFile(const char* path);

// Copies a regular file, opened through the gate, into the descriptor `to`
// (a file just made, written from where it stands): exactly the bytes the
// file held when it was opened. False when `from` is no regular file, a read
// or a write fails, or the file ends before that size (it shrank, or the
// medium went); what was written stays for the caller to remove.
bool VrCopyRegularFile(const char* from, int to);

// The read a copy does, for tests that make a source shrink or fail while it
// is copied; null restores the system's read.
using VrCopyRead = ssize_t (*)(int fd, void* buffer, size_t size);
void VrSetCopyReadForTests(VrCopyRead read);

// Whether the path (links followed) names a regular file. Asks nothing of
// the file itself, so it never blocks on a device.
bool VrIsRegularFile(const char* path);

// The size of a regular file open on the descriptor; false when it cannot
// be told.
bool VrRegularFileSize(int fd, uint64_t* size);
