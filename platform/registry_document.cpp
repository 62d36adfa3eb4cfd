#include "platform/registry_document.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>

#include "platform/last_error.h"

namespace {

// Holds the advisory lock of a document ("<document>.lock") for a scope.
// Without a lock file (a read-only installation folder) it holds nothing.
class FileLock {
 public:
  FileLock(const std::string& document, int operation) {
    file_ = open((document + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (file_ < 0) file_ = open((document + ".lock").c_str(), O_RDONLY | O_CLOEXEC);
    if (file_ >= 0)
      while (flock(file_, operation) != 0 && errno == EINTR) {
      }
  }
  ~FileLock() {
    if (file_ >= 0) close(file_);  // closing drops the lock
  }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

 private:
  int file_ = -1;
};

void CreateFoldersFor(const std::string& file) {
  for (size_t slash = file.find('/', 1); slash != std::string::npos; slash = file.find('/', slash + 1))
    mkdir(file.substr(0, slash).c_str(), 0755);
}

}  // namespace

VrRegistryDocument::Identity VrRegistryDocument::CurrentIdentity() const {
  Identity identity;
  struct stat info {};
  if (stat(path_.c_str(), &info) != 0) return identity;
  identity.exists = true;
  identity.device = info.st_dev;
  identity.inode = info.st_ino;
  identity.size = info.st_size;
  identity.modifiedNs = static_cast<long long>(info.st_mtim.tv_sec) * 1000000000LL + info.st_mtim.tv_nsec;
  return identity;
}

void VrRegistryDocument::RefreshLocked() {
  const Identity now = CurrentIdentity();
  if (everLoaded_ && now == loaded_) return;
  std::string text;
  if (now.exists) {
    std::ifstream in(path_, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    text = content.str();
  }
  hive_ = VrRegistryHive::FromText(text);
  loaded_ = now;
  everLoaded_ = true;
}

bool VrRegistryDocument::SaveLocked() {
  CreateFoldersFor(path_);
  const std::string temporary = path_ + ".new." + std::to_string(getpid());
  const std::string text = hive_.ToText();
  const int file = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (file < 0) return false;
  bool ok = true;
  for (size_t written = 0; ok && written < text.size();) {
    const ssize_t n = write(file, text.data() + written, text.size() - written);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) written += static_cast<size_t>(n);
  }
  ok = fsync(file) == 0 && ok;
  ok = close(file) == 0 && ok;
  if (ok) ok = rename(temporary.c_str(), path_.c_str()) == 0;
  if (!ok) {
    unlink(temporary.c_str());
    everLoaded_ = false;  // read the file again next time
    return false;
  }
  loaded_ = CurrentIdentity();
  return true;
}

void VrRegistryDocument::Read(const std::function<void(VrRegistryHive&)>& reader) {
  std::lock_guard<std::mutex> guard(lock_);
  {
    FileLock shared(path_, LOCK_SH);
    RefreshLocked();
  }
  reader(hive_);
}

LONG VrRegistryDocument::Change(const std::function<LONG(VrRegistryHive&)>& change) {
  std::lock_guard<std::mutex> guard(lock_);
  FileLock exclusive(path_, LOCK_EX);
  RefreshLocked();
  const LONG result = change(hive_);
  if (result != ERROR_SUCCESS) return result;
  if (!SaveLocked()) {
    everLoaded_ = false;  // forget the change that could not be stored
    return ERROR_WRITE_FAULT;
  }
  return ERROR_SUCCESS;
}
