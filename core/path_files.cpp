/*
 * Checks what lies at a path and creates missing folders, working from file attributes. Each
 * public function refuses null and expands a leading alias first, so callers can pass stored paths
 * as they are.
 */
#include "core/path_files.h"

#include "core/path_aliases.h"
#include "core/path_compare.h"
#include "platform/files.h"

bool FileExists(const char* path) {
  if (!path) return false;
  const DWORD attributes = GetFileAttributesA(ExpandPath(path).GetText());
  return attributes != INVALID_FILE_ATTRIBUTES &&
         (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0;
}

// A folder or device counts here, though FileExists answers false for it.
bool PathTaken(const char* path) {
  if (!path) return false;
  return GetFileAttributesA(ExpandPath(path).GetText()) != INVALID_FILE_ATTRIBUTES;
}

namespace {

// The empty prefix, the root and a bare drive ("C:") are never made.
bool IsRootPrefix(const ClString& prefix) {
  const char* text = prefix.GetText();
  const UINT length = prefix.GetLength();
  // For "/a" the first prefix is empty, for "C:\a" it is "C:"; trying to create either would fail
  // and end the chain.
  if (length == 0) return true;
  if (length == 1 && IsPathSeparator(text[0])) return true;
  return length == 2 && text[1] == ':';
}

}  // namespace

bool CreateFolderChain(const char* path) {
  if (!path) return false;
  const ClString expanded = ExpandPath(path);
  const char* text = expanded.GetText();
  const UINT length = expanded.GetLength();
  bool created = false;
  // Running to `length` inclusive handles a last folder without a separator: "/a/b" gives the
  // prefixes "", "/a" and "/a/b".
  for (UINT end = 0; end <= length; ++end) {
    const bool atSeparator = end < length && IsPathSeparator(text[end]);
    const bool atEnd = end == length && length > 0 && !IsPathSeparator(text[length - 1]);
    if (!atSeparator && !atEnd) continue;
    if (end > 0 && IsPathSeparator(text[end - 1])) continue;  // "a//b": the folder came already
    ClString prefix;
    prefix.Assign(0, text, end);
    if (IsRootPrefix(prefix)) continue;
    if (created || GetFileAttributesA(prefix.GetText()) == INVALID_FILE_ATTRIBUTES) {
      // Folders already made stay in place when a later one fails.
      if (!CreateDirectoryA(prefix.GetText(), nullptr)) return false;
      created = true;
    }
  }
  return true;
}
