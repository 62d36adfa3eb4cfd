// File and folder attributes and the simplest folder and file operations.
// Paths take '\' or '/' as separators.
#pragma once

#include "platform/types.h"

#define FILE_ATTRIBUTE_READONLY 0x00000001u
#define FILE_ATTRIBUTE_HIDDEN 0x00000002u
#define FILE_ATTRIBUTE_DIRECTORY 0x00000010u
#define FILE_ATTRIBUTE_ARCHIVE 0x00000020u
// Set on what is neither a file nor a folder: a device, FIFO or socket.
#define FILE_ATTRIBUTE_DEVICE 0x00000040u
#define FILE_ATTRIBUTE_NORMAL 0x00000080u
// Set on a symbolic link (its target's kind is given beside it).
#define FILE_ATTRIBUTE_REPARSE_POINT 0x00000400u
#define INVALID_FILE_ATTRIBUTES 0xFFFFFFFFu

// The attributes of what the path names (links followed), or
// INVALID_FILE_ATTRIBUTES with the last error set.
DWORD GetFileAttributesA(LPCSTR path);
// The attributes of the entry the path names, a symbolic link taken as
// itself (FILE_ATTRIBUTE_REPARSE_POINT beside its target's kind); trailing
// separators do not lead through it. INVALID_FILE_ATTRIBUTES with the last
// error set when there is no such entry.
DWORD VrGetEntryAttributes(LPCSTR path);
// Fails with ERROR_ALREADY_EXISTS when the path exists, ERROR_PATH_NOT_FOUND
// when its parent folder does not.
BOOL CreateDirectoryA(LPCSTR path, LPSECURITY_ATTRIBUTES attributes);
BOOL RemoveDirectoryA(LPCSTR path);
BOOL DeleteFileA(LPCSTR path);

// Attributes of a directory entry from its mode bits (lstat) and name.
DWORD VrAttributesOf(unsigned mode, bool isLink, bool targetIsDirectory, const char* name);
