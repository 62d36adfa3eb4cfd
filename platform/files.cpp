/*
 * Answers Windows-style attribute queries and folder and file operations with POSIX calls. Paths
 * go through VrNativePath first, and failures come back as FALSE or INVALID_FILE_ATTRIBUTES with a
 * last-error code. Both attribute queries end in VrAttributesOf, which turns mode bits and a name
 * into flags; they differ in following a final link (stat) or describing it (lstat).
 */
#include "platform/files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/last_error.h"
#include "platform/native_path.h"

namespace {

// Reads errno, so it has to come directly after the call that failed.
BOOL Fail() {
  SetLastError(VrErrorFromErrno(errno));
  return FALSE;
}

}  // namespace

DWORD VrAttributesOf(unsigned mode, bool isLink, bool targetIsDirectory, const char* name) {
  DWORD attributes = 0;
  if (S_ISDIR(mode) || (isLink && targetIsDirectory)) attributes |= FILE_ATTRIBUTE_DIRECTORY;
  if (isLink) attributes |= FILE_ATTRIBUTE_REPARSE_POINT;
  if (!S_ISDIR(mode) && !S_ISREG(mode) && !S_ISLNK(mode)) attributes |= FILE_ATTRIBUTE_DEVICE;
  // Only the owner's write bit counts: a file of mode 0444 is read-only whatever the caller's
  // rights are.
  if (!(mode & S_IWUSR)) attributes |= FILE_ATTRIBUTE_READONLY;
  if (name && name[0] == '.') attributes |= FILE_ATTRIBUTE_HIDDEN;
  // FILE_ATTRIBUTE_NORMAL stands alone, for an entry that earned no other flag.
  return attributes ? attributes : FILE_ATTRIBUTE_NORMAL;
}

DWORD GetFileAttributesA(LPCSTR path) {
  if (!path || !*path) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return INVALID_FILE_ATTRIBUTES;
  }
  const std::string native = VrNativePath(path);
  struct stat info {};
  if (stat(native.c_str(), &info) != 0) {
    SetLastError(VrErrorFromErrno(errno));
    return INVALID_FILE_ATTRIBUTES;
  }
  const char* slash = std::strrchr(native.c_str(), '/');
  return VrAttributesOf(info.st_mode, false, false, slash ? slash + 1 : native.c_str());
}

DWORD VrGetEntryAttributes(LPCSTR path) {
  // Trailing slashes are dropped because lstat resolves the link in "link/"; a lone "/" stays.
  std::string native = path ? VrNativePath(path) : std::string();
  while (native.size() > 1 && native.back() == '/') native.pop_back();
  if (native.empty()) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return INVALID_FILE_ATTRIBUTES;
  }
  struct stat info {};
  if (lstat(native.c_str(), &info) != 0) {
    SetLastError(VrErrorFromErrno(errno));
    return INVALID_FILE_ATTRIBUTES;
  }
  const bool isLink = S_ISLNK(info.st_mode);
  struct stat target {};
  // For a dangling link stat fails, and the link is reported without the directory flag.
  const bool targetIsDirectory = isLink && stat(native.c_str(), &target) == 0 && S_ISDIR(target.st_mode);
  const char* slash = std::strrchr(native.c_str(), '/');
  return VrAttributesOf(info.st_mode, isLink, targetIsDirectory, slash ? slash + 1 : native.c_str());
}

BOOL CreateDirectoryA(LPCSTR path, LPSECURITY_ATTRIBUTES) {
  if (!path || !*path) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return FALSE;
  }
  if (mkdir(VrNativePath(path).c_str(), 0777) != 0) {
    // ENOENT from mkdir means that a parent is missing, hence the path error.
    if (errno == ENOENT) {
      SetLastError(ERROR_PATH_NOT_FOUND);
      return FALSE;
    }
    return Fail();
  }
  return TRUE;
}

BOOL RemoveDirectoryA(LPCSTR path) {
  if (!path || rmdir(VrNativePath(path).c_str()) != 0) return Fail();
  return TRUE;
}

BOOL DeleteFileA(LPCSTR path) {
  if (!path) return Fail();
  const std::string native = VrNativePath(path);
  struct stat info {};
  // With lstat a link to a folder is not taken for a folder, so the link itself can be deleted.
  if (lstat(native.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
    SetLastError(ERROR_ACCESS_DENIED);  // folders are removed with RemoveDirectoryA
    return FALSE;
  }
  if (unlink(native.c_str()) != 0) return Fail();
  return TRUE;
}
