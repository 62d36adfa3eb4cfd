// The store's temporary files and its project path.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "core/path_aliases.h"
#include "core/path_compare.h"
#include "media/resource_manager.h"
#include "platform/native_path.h"
#include "platform/regular_file.h"
#include "platform/temp_path.h"

namespace {

// Names tried before giving up: a folder full of them is not a normal state.
constexpr int kMaxTempNames = 100000;
constexpr char kTempFolderName[] = "Vistrelle Rizurez";
constexpr char kTempPrefix[] = "tlvtmp";

// The folder chosen in each {TMP} this run: a fresh folder, made because the
// usual name was taken, must be the one every later file goes to, and goes
// with its files when the process that made it ends.
struct FreshFolder {
  std::string path;
  pid_t madeBy;  // a fork's child that ends leaves its parent's folder alone
};
struct ChosenFolders {
  std::mutex lock;
  std::map<std::string, std::string> byParent;
  std::vector<FreshFolder> fresh;
  bool removedAtExit = false;
};
ChosenFolders& Chosen() {
  static ChosenFolders* chosen = new ChosenFolders;
  return *chosen;
}

void RemoveFreshFoldersAtExit() { ClResourceManager::RemoveFreshTempFolders(); }

// Remembers a folder made in `parent` in place of the usual one.
void KeepIfFresh(ChosenFolders& chosen, const std::string& parent, const std::string& folder) {
  std::string usual = parent;
  while (!usual.empty() && usual.back() == '/') usual.pop_back();
  usual += '/';
  usual += kTempFolderName;
  if (folder.empty() || folder == usual) return;
  chosen.fresh.push_back(FreshFolder{folder, getpid()});
  if (!chosen.removedAtExit) chosen.removedAtExit = std::atexit(&RemoveFreshFoldersAtExit) == 0;
}

void CopyPath(char* destination, const char* source) {
  if (std::snprintf(destination, MAX_PATH, "%s", source) >= MAX_PATH) destination[MAX_PATH - 1] = 0;
}

// Creates the first free name of those `nameFor(folder, n, path)` writes for
// n = first, first + 1, ... in the temporary folder, and returns the
// descriptor of that creation with the name in `buffer` and the number after
// it in `*next`. Nothing is made in a folder that is not the user's alone.
template <typename NameFor>
int CreateFirstFree(int first, NameFor nameFor, char* buffer, int* next) {
  char folder[MAX_PATH];
  ClResourceManager::GetTempFolder(folder);
  char path[MAX_PATH] = {};
  if (VrIsPrivateFolder(VrNativePath(folder).c_str())) {
    for (int tries = 0, n = first; tries < kMaxTempNames; ++tries, ++n) {
      if (!nameFor(folder, n, path)) break;
      const int fd = VrCreateNewFile(VrNativePath(path).c_str());
      if (fd >= 0) {
        CopyPath(buffer, path);
        if (next) *next = n + 1;
        return fd;
      }
      if (errno != EEXIST) break;
    }
  }
  throw ClErrFileSave(path[0] ? path : folder);
}

// Whether the name fitted.
bool Fits(int length) { return length >= 0 && length < MAX_PATH; }

}  // namespace

void ClResourceManager::GetTempFolder(char* buffer) {
  // The folder part of an expanded name in {TMP}, up to its last separator.
  const ClString probe = ExpandPath("{TMP}\\a.bcd");
  ClString parent;
  probe.Folder(parent);
  const std::string native = VrNativePath(parent.GetText());
  std::string folder;
  if (!native.empty()) {
    ChosenFolders& chosen = Chosen();
    std::lock_guard<std::mutex> hold(chosen.lock);
    std::string& kept = chosen.byParent[native];
    // The first use of this {TMP} in the run: fresh folders of runs that
    // ended without removing them (a crash, a kill) go.
    if (kept.empty()) VrRemoveEndedFreshFolders(native, kTempFolderName);
    if (kept.empty() || !VrIsPrivateFolder(kept.c_str())) {
      kept = VrMakePrivateFolder(native, kTempFolderName);
      KeepIfFresh(chosen, native, kept);
    }
    folder = kept;
  }
  if (folder.empty()) {
    // None can be had (a missing {TMP}): the usual name, where no file is made.
    ClString fixed(parent);
    fixed.Append(kTempFolderName);
    folder = fixed.GetText();
  }
  CopyPath(buffer, folder.c_str());
}

void ClResourceManager::RemoveFreshTempFolders() {
  ChosenFolders& chosen = Chosen();
  std::lock_guard<std::mutex> hold(chosen.lock);
  std::vector<FreshFolder> kept;
  for (const FreshFolder& fresh : chosen.fresh) {
    if (fresh.madeBy != getpid()) {
      kept.push_back(fresh);
      continue;
    }
    VrRemovePrivateFolder(fresh.path.c_str());
    // A later file asks for a folder again.
    std::erase_if(chosen.byParent, [&](const auto& entry) { return entry.second == fresh.path; });
  }
  chosen.fresh.swap(kept);
}

int ClResourceManager::MakeTempFile(const char* extension, char* buffer) {
  if (!extension) extension = ".tmp";
  std::lock_guard<VrMutex> hold(m_tempLock);
  return CreateFirstFree(
      m_tempCounter,
      [extension](const char* folder, int n, char* path) {
        return Fits(
            std::snprintf(path, MAX_PATH, "%s%c%s%d%s", folder, PathSeparatorOf(folder), kTempPrefix, n, extension));
      },
      buffer, &m_tempCounter);
}

int ClResourceManager::MakeTempFileLike(const char* fileName, char* buffer) {
  if (!fileName) fileName = "";
  const char* dot = std::strrchr(fileName, '.');
  const int baseLength = static_cast<int>(dot ? dot - fileName : std::strlen(fileName));
  const char* extension = dot ? dot : "";
  return CreateFirstFree(
      0,
      [&](const char* folder, int n, char* path) {
        const char separator = PathSeparatorOf(folder);
        return Fits(
            n == 0 ? std::snprintf(path, MAX_PATH, "%s%c%.*s%s", folder, separator, baseLength, fileName, extension)
                   : std::snprintf(path, MAX_PATH, "%s%c%.*s_%d%s", folder, separator, baseLength, fileName, n,
                                   extension));
      },
      buffer, nullptr);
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
