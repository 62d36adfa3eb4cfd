// Listing a folder's entries that match a wildcard pattern: "folder\*.jpg".
// Matching ignores case; '*' stands for any run of characters, '?' for one;
// a pattern ending in ".*" also matches names without a dot ("*.*" matches
// every name). Entries come sorted by name without regard to case, so the
// order is the same on every run; "." and ".." are never listed. A symbolic
// link to a folder is reported as a folder with FILE_ATTRIBUTE_REPARSE_POINT
// so that walkers can leave it alone. A name holding '\' is never listed:
// every path given to this layer reads '\' as a separator, so such an entry
// could not be reached by its name, and folder + name would lead elsewhere.
#pragma once

#include "platform/files.h"

struct WIN32_FIND_DATAA {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
  DWORD dwReserved0;
  DWORD dwReserved1;
  CHAR cFileName[MAX_PATH];
  CHAR cAlternateFileName[14];
};
typedef WIN32_FIND_DATAA* LPWIN32_FIND_DATAA;

// The first match, or INVALID_HANDLE_VALUE (ERROR_FILE_NOT_FOUND when the
// folder has no match, ERROR_PATH_NOT_FOUND when it cannot be read).
HANDLE FindFirstFileA(LPCSTR pattern, LPWIN32_FIND_DATAA found);
// The next match; FALSE with ERROR_NO_MORE_FILES at the end.
BOOL FindNextFileA(HANDLE search, LPWIN32_FIND_DATAA found);
BOOL FindClose(HANDLE search);

// Whether a name matches a pattern under the rules above.
bool VrWildcardMatch(const char* pattern, const char* name);
