#include "platform/temp_path.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr mode_t kOwnerOnly = S_IRWXU;
constexpr mode_t kOthersBits = S_IRWXG | S_IRWXO;
constexpr mode_t kOthersWrite = S_IWGRP | S_IWOTH;
constexpr char kUniqueSuffix[] = "-XXXXXX";

// A folder of ours (not a link) that nobody else could ever write in, as
// earlier runs made it with the usual mode, is closed to readers as well.
// Whether it was.
bool CloseOwnFolder(const char* path) {
  const int fd = ::open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat info;
  const bool closed = fstat(fd, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == geteuid() &&
                      (info.st_mode & kOthersWrite) == 0 && fchmod(fd, kOwnerOnly) == 0;
  ::close(fd);
  return closed;
}

// A descriptor's folder is of this user's alone.
bool IsPrivate(const struct stat& info) {
  return S_ISDIR(info.st_mode) && info.st_uid == geteuid() && (info.st_mode & kOwnerOnly) == kOwnerOnly &&
         (info.st_mode & kOthersBits) == 0;
}

// Removes what the open folder `fd` holds, descending into its folders
// through descriptors opened without following links; `fd` is closed.
// Whether it is empty now.
bool EmptyFolder(int fd) {
  DIR* folder = fdopendir(fd);
  if (!folder) {
    ::close(fd);
    return false;
  }
  bool emptied = true;
  while (const dirent* entry = readdir(folder)) {
    const char* name = entry->d_name;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
    struct stat info;
    if (fstatat(dirfd(folder), name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
      emptied = false;
      continue;
    }
    if (S_ISDIR(info.st_mode)) {
      const int inner = openat(dirfd(folder), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      const bool innerEmptied = inner >= 0 && EmptyFolder(inner);
      emptied = innerEmptied && unlinkat(dirfd(folder), name, AT_REMOVEDIR) == 0 && emptied;
    } else {
      emptied = unlinkat(dirfd(folder), name, 0) == 0 && emptied;
    }
  }
  closedir(folder);
  return emptied;
}

}  // namespace

std::string VrTempFolder() {
  const char* dir = std::getenv("TMPDIR");
  std::string folder = dir && *dir ? dir : "/tmp";
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

DWORD GetTempPathA(DWORD bufferLength, LPSTR buffer) {
  std::string folder = VrTempFolder();
  if (folder != "/") folder += '/';
  if (!buffer || bufferLength < folder.size() + 1) return static_cast<DWORD>(folder.size() + 1);
  std::memcpy(buffer, folder.c_str(), folder.size() + 1);
  return static_cast<DWORD>(folder.size());
}

bool VrIsPrivateFolder(const char* path) {
  if (!path || !*path) return false;
  // Opened without following a link, and asked through the descriptor, so
  // the answer is about the entry itself.
  const int fd = ::open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat info;
  const bool ok = fstat(fd, &info) == 0 && IsPrivate(info);
  ::close(fd);
  return ok;
}

std::string VrMakePrivateFolder(const std::string& parent, const std::string& name) {
  if (parent.empty() || name.empty()) return std::string();
  std::string base = parent;
  while (!base.empty() && base.back() == '/') base.pop_back();
  const std::string fixed = base + "/" + name;
  if (VrIsPrivateFolder(fixed.c_str())) return fixed;
  if (CloseOwnFolder(fixed.c_str()) && VrIsPrivateFolder(fixed.c_str())) return fixed;
  if (::mkdir(fixed.c_str(), kOwnerOnly) == 0 && VrIsPrivateFolder(fixed.c_str())) return fixed;
  // The name is taken by something that is not ours alone: a fresh folder
  // (made owner-only) that nobody can have prepared.
  std::vector<char> unique(fixed.begin(), fixed.end());
  unique.insert(unique.end(), kUniqueSuffix, kUniqueSuffix + sizeof kUniqueSuffix);
  if (!::mkdtemp(unique.data()) || !VrIsPrivateFolder(unique.data())) return std::string();
  return std::string(unique.data());
}

bool VrRemovePrivateFolder(const char* path) {
  if (!path || !*path) return false;
  std::string folder = path;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  const size_t slash = folder.rfind('/');
  const std::string parentPath = slash == std::string::npos ? "." : slash == 0 ? "/" : folder.substr(0, slash);
  const std::string name = slash == std::string::npos ? folder : folder.substr(slash + 1);
  if (name.empty() || name == "." || name == "..") return false;
  // Everything goes through descriptors: the entry emptied is the one
  // checked, and the one removed is still that entry.
  const int parent = ::open(parentPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (parent < 0) return false;
  bool removed = false;
  const int fd = openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  struct stat info;
  if (fd >= 0 && fstat(fd, &info) == 0 && IsPrivate(info)) {
    const bool emptied = EmptyFolder(fd);
    struct stat now;
    removed = emptied && fstatat(parent, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 && now.st_dev == info.st_dev &&
              now.st_ino == info.st_ino && unlinkat(parent, name.c_str(), AT_REMOVEDIR) == 0;
  } else if (fd >= 0) {
    ::close(fd);
  }
  ::close(parent);
  return removed;
}
