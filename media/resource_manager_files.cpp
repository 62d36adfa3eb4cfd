// The store's temporary files and its project path.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/path_aliases.h"
#include "core/path_compare.h"
#include "media/resource_manager.h"
#include "platform/native_path.h"

namespace {

// Names tried before giving up: a folder full of them is not a normal state.
constexpr int kMaxTempNames = 100000;
constexpr char kTempFolderName[] = "Vistrelle Rizurez";
constexpr char kTempPrefix[] = "tlvtmp";
constexpr mode_t kNewFileMode = 0600;

// Creates the file only when no file of that name exists: 1 created, 0 the
// name is taken, -1 it cannot be made (a missing folder, a full disk).
int CreateNewFile(const char* path) {
  const int fd = open(VrNativePath(path).c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, kNewFileMode);
  if (fd >= 0) {
    close(fd);
    return 1;
  }
  return errno == EEXIST ? 0 : -1;
}

void CopyPath(char* destination, const char* source) {
  if (std::snprintf(destination, MAX_PATH, "%s", source) >= MAX_PATH) destination[MAX_PATH - 1] = 0;
}

}  // namespace

void ClResourceManager::GetTempFolder(char* buffer) {
  // The folder part of an expanded name in {TMP}, up to its last separator.
  const ClString probe = ExpandPath("{TMP}\\a.bcd");
  ClString folder;
  probe.Folder(folder);
  folder.Append(kTempFolderName);
  CopyPath(buffer, folder.GetText());
}

void ClResourceManager::MakeTempFile(const char* extension, char* buffer) {
  if (!extension) extension = ".tmp";
  char folder[MAX_PATH];
  GetTempFolder(folder);
  const char separator = PathSeparatorOf(folder);
  char path[MAX_PATH] = {};
  std::lock_guard<VrMutex> hold(m_tempLock);
  for (int tries = 0; tries < kMaxTempNames; ++tries) {
    const int n = m_tempCounter;
    const int length = std::snprintf(path, sizeof path, "%s%c%s%d%s", folder, separator, kTempPrefix, n, extension);
    if (length < 0 || length >= MAX_PATH) break;
    const int made = CreateNewFile(path);
    if (made < 0) break;
    m_tempCounter = n + 1;
    if (made > 0) {
      CopyPath(buffer, path);
      return;
    }
  }
  throw ClErrFileSave(path);
}

void ClResourceManager::MakeTempFileLike(const char* fileName, char* buffer) {
  if (!fileName) fileName = "";
  char folder[MAX_PATH];
  GetTempFolder(folder);
  const char separator = PathSeparatorOf(folder);
  const char* dot = std::strrchr(fileName, '.');
  const int baseLength = static_cast<int>(dot ? dot - fileName : std::strlen(fileName));
  const char* extension = dot ? dot : "";
  char path[MAX_PATH] = {};
  for (int n = 0; n < kMaxTempNames; ++n) {
    const int length =
        n == 0
            ? std::snprintf(path, sizeof path, "%s%c%.*s%s", folder, separator, baseLength, fileName, extension)
            : std::snprintf(path, sizeof path, "%s%c%.*s_%d%s", folder, separator, baseLength, fileName, n, extension);
    if (length < 0 || length >= MAX_PATH) break;
    const int made = CreateNewFile(path);
    if (made < 0) break;
    if (made > 0) {
      CopyPath(buffer, path);
      return;
    }
  }
  throw ClErrFileSave(path);
}

void ClResourceManager::ClearProjectPath() {
  std::lock_guard<VrMutex> hold(m_pathLock);
  m_projectPath[0] = 0;
  m_relinkedAtLoad = false;
}

void ClResourceManager::GetProjectPath(char* buffer) {
  std::lock_guard<VrMutex> hold(m_pathLock);
  CopyPath(buffer, m_projectPath);
}

void ClResourceManager::SetProjectPath(const char* path) {
  std::lock_guard<VrMutex> hold(m_pathLock);
  CopyPath(m_projectPath, path ? path : "");
}
