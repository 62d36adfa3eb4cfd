#include "platform/temp_path.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

constexpr mode_t kOwnerOnly = S_IRWXU;
constexpr mode_t kOthersBits = S_IRWXG | S_IRWXO;
constexpr mode_t kOthersWrite = S_IWGRP | S_IWOTH;
constexpr char kUniqueSuffix[] = "-XXXXXX";
constexpr size_t kUniqueLength = sizeof kUniqueSuffix - 2;  // the X's, without '-' and the terminator
// Fresh names tried when a start that tidies the parent takes each folder
// between its making and its lock (it can only take one that is not held).
constexpr int kFreshFolderTries = 8;

// The fresh folders this process made: each descriptor holds a lock on its
// folder for as long as the process runs, which tells any later start that
// the folder is in use. Forks share the lock; programs started from here
// do not (the descriptor is closed when they begin).
struct HeldFolder {
  dev_t device;
  ino_t inode;
  int lock;
};
struct HeldFolders {
  std::mutex lock;
  std::vector<HeldFolder> held;
};
HeldFolders& Held() {
  static HeldFolders* held = new HeldFolders;
  return *held;
}

// Lets go of the folder this process held, once it is gone.
void ReleaseHeld(const struct stat& info) {
  HeldFolders& folders = Held();
  std::lock_guard<std::mutex> hold(folders.lock);
  std::erase_if(folders.held, [&](const HeldFolder& folder) {
    if (folder.device != info.st_dev || folder.inode != info.st_ino) return false;
    ::close(folder.lock);
    return true;
  });
}

// Whether `name` is "base-XXXXXX" as mkdtemp makes it from "base".
bool IsFreshName(const char* name, const std::string& base) {
  if (std::strncmp(name, base.c_str(), base.size()) != 0 || name[base.size()] != '-') return false;
  const char* unique = name + base.size() + 1;
  if (std::strlen(unique) != kUniqueLength) return false;
  for (const char* c = unique; *c; ++c)
    if (!std::isalnum(static_cast<unsigned char>(*c))) return false;
  return true;
}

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

// Whether `parent`'s entry `name` is still the folder `info` describes.
bool IsSameEntry(int parent, const char* name, const struct stat& info) {
  struct stat now;
  return fstatat(parent, name, &now, AT_SYMLINK_NOFOLLOW) == 0 && now.st_dev == info.st_dev &&
         now.st_ino == info.st_ino;
}

// Empties the open folder `fd`, the private folder `parent`'s entry `name`
// that `info` describes, and removes the entry if it is still that folder.
// `fd` stays open. Whether it is gone.
bool RemoveOpenFolder(int parent, const char* name, int fd, const struct stat& info) {
  // The walk closes what it is given: a second descriptor of the same open
  // folder, so a lock taken through `fd` lasts until the entry is gone.
  const int walk = fcntl(fd, F_DUPFD_CLOEXEC, 0);
  return walk >= 0 && EmptyFolder(walk) && IsSameEntry(parent, name, info) && unlinkat(parent, name, AT_REMOVEDIR) == 0;
}

// Puts the mark in the open fresh folder `fd`, never through a link or over
// a file already there. Whether it is marked now.
bool MarkFresh(int fd) {
  const int mark =
      openat(fd, kFreshFolderMark, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
  if (mark < 0) return false;
  ::close(mark);
  return true;
}

// Whether the open folder `fd` holds the mark: a file of this user's, not a
// link to one.
bool IsMarkedFresh(int fd) {
  struct stat info;
  return fstatat(fd, kFreshFolderMark, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode) &&
         info.st_uid == geteuid();
}

// Makes a fresh folder from `fixed` and the unique suffix, marked and held
// by this process (see HeldFolders). Empty when none can be made.
std::string MakeHeldFolder(const std::string& fixed) {
  for (int tries = 0; tries < kFreshFolderTries; ++tries) {
    std::vector<char> unique(fixed.begin(), fixed.end());
    unique.insert(unique.end(), kUniqueSuffix, kUniqueSuffix + sizeof kUniqueSuffix);
    if (!::mkdtemp(unique.data())) return std::string();
    const int fd = ::open(unique.data(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) continue;  // removed already by a start that tidied the parent
    struct stat info;
    struct stat now;
    // Locked, then marked, and only then checked to be still there: a start
    // that tidies removes only a marked folder it has locked itself.
    if (flock(fd, LOCK_EX | LOCK_NB) == 0 && fstat(fd, &info) == 0 && IsPrivate(info) && MarkFresh(fd) &&
        ::lstat(unique.data(), &now) == 0 && now.st_dev == info.st_dev && now.st_ino == info.st_ino) {
      HeldFolders& folders = Held();
      std::lock_guard<std::mutex> hold(folders.lock);
      folders.held.push_back(HeldFolder{info.st_dev, info.st_ino, fd});
      return std::string(unique.data());
    }
    ::close(fd);
    // Unmarked, no later start would remove it: it goes now (rmdir takes
    // only an empty folder, never a link).
    ::rmdir(unique.data());
  }
  return std::string();
}

// Removes `parent`'s entry `name` when it is a marked private folder nobody
// holds.
bool RemoveIfEnded(int parent, const char* name) {
  const int fd = openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;  // a link, a file, or gone
  struct stat info;
  // The lock can be taken only once every process that held it has ended;
  // the mark is asked only then, once the maker has put it there.
  const bool removed = fstat(fd, &info) == 0 && IsPrivate(info) && flock(fd, LOCK_EX | LOCK_NB) == 0 &&
                       IsMarkedFresh(fd) && RemoveOpenFolder(parent, name, fd, info);
  ::close(fd);
  return removed;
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
  return MakeHeldFolder(fixed);
}

int VrRemoveEndedFreshFolders(const std::string& parent, const std::string& name) {
  if (parent.empty() || name.empty()) return 0;
  const int fd = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return 0;
  DIR* folder = fdopendir(fd);
  if (!folder) {
    ::close(fd);
    return 0;
  }
  int removed = 0;
  while (const dirent* entry = readdir(folder))
    if (IsFreshName(entry->d_name, name) && RemoveIfEnded(dirfd(folder), entry->d_name)) ++removed;
  closedir(folder);
  return removed;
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
    removed = RemoveOpenFolder(parent, name.c_str(), fd, info);
    if (removed) ReleaseHeld(info);
  }
  if (fd >= 0) ::close(fd);
  ::close(parent);
  return removed;
}
