// The temporary folder is shared by every running instance. A lock file
// beside it is held shared by each of them; an instance that gets it alone
// (nobody else is running) empties the folder before it shares it.
#include <cstdio>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "show/project.h"

namespace {
constexpr char kMutexName[] = "Vistrelle RizurezZuziMutex";
}  // namespace

void ClProject::ReleaseTempFolderLock() {
  if (m_tempFolderLock >= 0) close(m_tempFolderLock);
  m_tempFolderLock = -1;
}

void ClProject::LockTempFolder() {
  ReleaseTempFolderLock();
  char folder[MAX_PATH] = "";
  ClResourceManager::GetTempFolder(folder);
  std::filesystem::path dir(folder);
  while (dir.has_relative_path() && !dir.has_filename()) dir = dir.parent_path();
  const std::filesystem::path lockPath = dir.parent_path() / kMutexName;
  std::error_code ignored;
  std::filesystem::create_directories(dir.parent_path(), ignored);
  m_tempFolderLock = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (m_tempFolderLock < 0) return;  // without the lock the folder is left as it is
  if (flock(m_tempFolderLock, LOCK_EX | LOCK_NB) == 0) {
    // Nobody else runs: the files left in the folder are stale.
    for (const auto& entry : std::filesystem::directory_iterator(dir, ignored)) {
      if (entry.is_regular_file(ignored) || entry.is_symlink(ignored)) std::filesystem::remove(entry.path(), ignored);
    }
    std::filesystem::create_directory(dir, ignored);
  }
  // Shared from now on, so that later instances leave the folder alone.
  flock(m_tempFolderLock, LOCK_SH);
}
