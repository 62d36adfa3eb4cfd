// Comparing paths: '\' and '/' are the same separator; letters keep their
// case, as file names on this system do.
#pragma once

#include <cstddef>
#include <cstring>

inline bool IsPathSeparator(char c) { return c == '\\' || c == '/'; }

inline bool PathCharsEqual(char a, char b) { return a == b || (IsPathSeparator(a) && IsPathSeparator(b)); }

// Whether the path begins with the first `length` characters of the prefix.
inline bool PathStartsWith(const char* path, const char* prefix, size_t length) {
  for (size_t i = 0; i < length; ++i)
    if (!path[i] || !PathCharsEqual(path[i], prefix[i])) return false;
  return true;
}

// The separator a folder uses: '\' when it has only those, else '/'.
inline char PathSeparatorOf(const char* folder) {
  return std::strchr(folder, '\\') && !std::strchr(folder, '/') ? '\\' : '/';
}
