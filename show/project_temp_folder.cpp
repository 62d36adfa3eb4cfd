// The temporary folder is the user's own and shared by every instance of the
// program the user runs. A lock file in it is held shared by each of them;
// an instance that gets it alone (nobody else is running) empties the
// folder before it shares it.
#include <filesystem>
#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "platform/native_path.h"
#include "platform/temp_path.h"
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
  std::filesystem::path dir(VrNativePath(folder));
  std::error_code ignored;
  if (!VrIsPrivateFolder(dir.c_str())) {
    // A missing {TMP} is made, and the folder in it then.
    std::filesystem::create_directories(dir.parent_path(), ignored);
    ClResourceManager::GetTempFolder(folder);
    dir = VrNativePath(folder);
    if (!VrIsPrivateFolder(dir.c_str())) return;  // without a folder of our own nothing is locked or emptied
  }
  const std::filesystem::path lockPath = dir / kMutexName;
  m_tempFolderLock = open(lockPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (m_tempFolderLock < 0) return;  // without the lock the folder is left as it is
  if (flock(m_tempFolderLock, LOCK_EX | LOCK_NB) == 0) {
    // Nobody else runs: the files left in the folder are stale.
    for (const auto& entry : std::filesystem::directory_iterator(dir, ignored)) {
      // The lock stays, and so does a fresh folder's mark: a later start
      // removes only a marked folder once this run has ended.
      if (entry.path().filename() == kMutexName || entry.path().filename() == kFreshFolderMark) continue;
      if (entry.is_regular_file(ignored) || entry.is_symlink(ignored)) std::filesystem::remove(entry.path(), ignored);
    }
  }
  // Shared from now on, so that later instances leave the folder alone.
  flock(m_tempFolderLock, LOCK_SH);
}
