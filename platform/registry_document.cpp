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
    m_file = open((document + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (m_file < 0) m_file = open((document + ".lock").c_str(), O_RDONLY | O_CLOEXEC);
    if (m_file >= 0)
      while (flock(m_file, operation) != 0 && errno == EINTR) {
      }
  }
  ~FileLock() {
    if (m_file >= 0) close(m_file);  // closing drops the lock
  }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

 private:
  int m_file = -1;
};

void CreateFoldersFor(const std::string& file) {
  for (size_t slash = file.find('/', 1); slash != std::string::npos; slash = file.find('/', slash + 1))
    mkdir(file.substr(0, slash).c_str(), 0755);
}

}  // namespace

VrRegistryDocument::Identity VrRegistryDocument::CurrentIdentity() const {
  Identity identity;
  struct stat info {};
  if (stat(m_path.c_str(), &info) != 0) return identity;
  identity.exists = true;
  identity.device = info.st_dev;
  identity.inode = info.st_ino;
  identity.size = info.st_size;
  identity.modifiedNs = static_cast<long long>(info.st_mtim.tv_sec) * 1000000000LL + info.st_mtim.tv_nsec;
  return identity;
}

void VrRegistryDocument::RefreshLocked() {
  const Identity now = CurrentIdentity();
  if (m_everLoaded && now == m_loaded) return;
  std::string text;
  if (now.exists) {
    std::ifstream in(m_path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    text = content.str();
  }
  m_hive = VrRegistryHive::FromText(text);
  m_loaded = now;
  m_everLoaded = true;
}

bool VrRegistryDocument::SaveLocked() {
  CreateFoldersFor(m_path);
  const std::string temporary = m_path + ".new." + std::to_string(getpid());
  const std::string text = m_hive.ToText();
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
  if (ok) ok = rename(temporary.c_str(), m_path.c_str()) == 0;
  if (!ok) {
    unlink(temporary.c_str());
    m_everLoaded = false;  // read the file again next time
    return false;
  }
  m_loaded = CurrentIdentity();
  return true;
}

void VrRegistryDocument::Read(const std::function<void(VrRegistryHive&)>& reader) {
  std::lock_guard<std::mutex> guard(m_lock);
  {
    FileLock shared(m_path, LOCK_SH);
    RefreshLocked();
  }
  reader(m_hive);
}

LONG VrRegistryDocument::Change(const std::function<LONG(VrRegistryHive&)>& change) {
  std::lock_guard<std::mutex> guard(m_lock);
  FileLock exclusive(m_path, LOCK_EX);
  RefreshLocked();
  const LONG result = change(m_hive);
  if (result != ERROR_SUCCESS) return result;
  if (!SaveLocked()) {
    m_everLoaded = false;  // forget the change that could not be stored
    return ERROR_WRITE_FAULT;
  }
  return ERROR_SUCCESS;
}
