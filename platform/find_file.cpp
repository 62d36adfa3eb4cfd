/*
 * Lists the entries of one folder that match a wildcard pattern, working on a snapshot.
 * FindFirstFileA reads the whole folder, keeps and sorts the matches and returns the first;
 * FindNextFileA only walks that stored list, so later changes in the folder do not show. The
 * handle is the address of a heap object that lives until FindClose. A locked set of the open
 * searches lets an address that is not in it be refused before it is dereferenced.
 */
#include "platform/find_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/last_error.h"
#include "platform/native_path.h"

namespace {

struct Search {
  std::vector<WIN32_FIND_DATAA> entries;
  size_t next = 0;
};

struct SearchTable {
  std::mutex lock;
  std::set<Search*> open;
};
// Allocated on first use and never freed, so calls made while static objects are being destroyed
// still find the table.
SearchTable& Searches() {
  static SearchTable* table = new SearchTable;
  return *table;
}

// Folds ASCII letters only, whatever the locale; other bytes, such as those of UTF-8 letters, must
// match exactly.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Matches greedily with one place to go back to. For "*.jpg" and "a.b.jpg" the star first takes
// "a"; after the first dot 'b' differs from 'j', so the star grows until the second dot fits.
bool MatchPlain(const char* pattern, const char* name) {
  const char* star = nullptr;  // the last '*' seen, and where its match restarts
  const char* resume = nullptr;
  while (*name) {
    if (*pattern == '*') {
      star = pattern++;
      resume = name;
    } else if (*pattern == '?' || (*pattern && Lower(*pattern) == Lower(*name))) {
      ++pattern;
      ++name;
    } else if (star) {
      // Lets the last star take one more character. Earlier stars need no retry, since the last
      // one can absorb whatever they could have.
      pattern = star + 1;
      name = ++resume;
    } else {
      return false;
    }
  }
  while (*pattern == '*') ++pattern;
  return *pattern == '\0';
}

FILETIME FileTimeOf(const timespec& time) {
  // FILETIME counts steps of 100 ns from 1601, so the Unix epoch becomes 116444736000000000, split
  // into two 32-bit halves.
  const uint64_t ticks =
      (static_cast<uint64_t>(time.tv_sec) + 11644473600ull) * 10000000ull + static_cast<uint64_t>(time.tv_nsec) / 100u;
  return FILETIME{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
}

bool Describe(int folder, const char* name, WIN32_FIND_DATAA& out) {
  // A name that would not fit cFileName with its terminator is left out of the listing; the strcpy
  // below relies on this.
  if (std::strlen(name) >= MAX_PATH) return false;
  struct stat info {};
  if (fstatat(folder, name, &info, AT_SYMLINK_NOFOLLOW) != 0) return false;
  const bool isLink = S_ISLNK(info.st_mode);
  struct stat target = info;
  if (isLink && fstatat(folder, name, &target, 0) != 0) target = info;  // a dangling link stays a plain entry
  // Clears the reserved fields and the short name, and leaves a folder's size at 0.
  std::memset(&out, 0, sizeof out);
  out.dwFileAttributes = VrAttributesOf(target.st_mode, isLink, S_ISDIR(target.st_mode), name);
  // Filled from the time of the last status change, as this stat record has no creation time.
  out.ftCreationTime = FileTimeOf(target.st_ctim);
  out.ftLastAccessTime = FileTimeOf(target.st_atim);
  out.ftLastWriteTime = FileTimeOf(target.st_mtim);
  if (!S_ISDIR(target.st_mode)) {
    const uint64_t size = static_cast<uint64_t>(target.st_size);
    out.nFileSizeHigh = static_cast<DWORD>(size >> 32);
    out.nFileSizeLow = static_cast<DWORD>(size);
  }
  std::strcpy(out.cFileName, name);
  return true;
}

// Names that differ only in case, such as "a.txt" and "A.TXT", can exist side by side; the exact
// comparison gives them a fixed order that does not depend on readdir.
bool ByName(const WIN32_FIND_DATAA& a, const WIN32_FIND_DATAA& b) {
  const int folded = strcasecmp(a.cFileName, b.cFileName);
  return folded != 0 ? folded < 0 : std::strcmp(a.cFileName, b.cFileName) < 0;
}

}  // namespace

bool VrWildcardMatch(const char* pattern, const char* name) {
  if (!pattern || !name) return false;
  if (MatchPlain(pattern, name)) return true;
  const size_t length = std::strlen(pattern);
  // For a name without a dot the final ".*" is cut off and the rest tried: "read*.*" becomes
  // "read*" and matches "readme".
  if (length >= 2 && pattern[length - 2] == '.' && pattern[length - 1] == '*' && !std::strchr(name, '.'))
    return MatchPlain(std::string(pattern, length - 2).c_str(), name);
  return false;
}

HANDLE FindFirstFileA(LPCSTR pattern, LPWIN32_FIND_DATAA found) {
  if (!pattern || !found) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  const std::string native = VrNativePath(pattern);
  const size_t slash = native.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : native.substr(0, slash);
  const std::string namePattern = slash == std::string::npos ? native : native.substr(slash + 1);
  if (namePattern.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  DIR* dir = opendir(folder.c_str());
  if (!dir) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  auto* search = new Search;
  while (const dirent* entry = readdir(dir)) {
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    if (std::strchr(entry->d_name, '\\')) continue;
    if (!VrWildcardMatch(namePattern.c_str(), entry->d_name)) continue;
    WIN32_FIND_DATAA data;
    // An entry that vanished since readdir named it is passed over.
    if (Describe(dirfd(dir), entry->d_name, data)) search->entries.push_back(data);
  }
  closedir(dir);
  if (search->entries.empty()) {
    delete search;
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  std::sort(search->entries.begin(), search->entries.end(), ByName);
  *found = search->entries[0];
  search->next = 1;
  SearchTable& table = Searches();
  std::lock_guard<std::mutex> guard(table.lock);
  table.open.insert(search);
  return search;
}

BOOL FindNextFileA(HANDLE handle, LPWIN32_FIND_DATAA found) {
  auto* search = static_cast<Search*>(handle);
  SearchTable& table = Searches();
  // Held until the entry is copied, so FindClose on another thread cannot delete the search
  // meanwhile.
  std::lock_guard<std::mutex> guard(table.lock);
  if (!found || !table.open.count(search)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (search->next >= search->entries.size()) {
    SetLastError(ERROR_NO_MORE_FILES);
    return FALSE;
  }
  *found = search->entries[search->next++];
  return TRUE;
}

BOOL FindClose(HANDLE handle) {
  auto* search = static_cast<Search*>(handle);
  {
    SearchTable& table = Searches();
    std::lock_guard<std::mutex> guard(table.lock);
    // Of two threads closing the same handle only one gets the erase, and that one deletes the
    // search.
    if (!table.open.erase(search)) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
  }
  delete search;
  return TRUE;
}
