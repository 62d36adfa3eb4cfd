/*
 * Transfers whole buffers at given file positions and replaces files through a temporary
 * neighbour. A replacement runs Begin, then Write or direct use of Descriptor, then Commit;
 * Abandon or the destructor drops it instead. m_fd is valid only between Begin and the end of the
 * replacement, and m_temp names the file that still has to be unlinked.
 */
#include "core/store/replace_file.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <dirent.h>

#include <cstdio>
#include <cstring>

#include "platform/regular_file.h"

namespace {

// Continues short transfers of pread or pwrite until all bytes are done.
template <typename Transfer, typename Byte>
bool TransferAll(Transfer transfer, int fd, Byte* p, size_t size, uint64_t offset) {
  while (size > 0) {
    const ssize_t n = transfer(fd, p, size, off_t(offset));
    // An interrupted call moved nothing and is repeated unchanged. A result of 0, the end of the
    // file when reading, counts as failure.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    // After 4 of 10 bytes, the next call asks for 6 at offset + 4.
    p += n;
    size -= size_t(n);
    offset += uint64_t(n);
  }
  return true;
}

}  // namespace

bool ReadWholeRegularFile(const std::string& path, uint64_t limit, std::string* content) {
  const int fd = VrOpenRegularFile(path.c_str(), false);
  if (fd < 0) return false;
  uint64_t size = 0;
  // The limit is checked before memory is taken. If the file shrinks after this, the read meets
  // its end and fails.
  bool ok = VrRegularFileSize(fd, &size) && size <= limit;
  if (ok) {
    try {
      content->assign(size_t(size), '\0');
      ok = ReadFileAt(fd, content->data(), content->size(), 0);
    } catch (...) {
      ok = false;
    }
  }
  ::close(fd);
  return ok;
}

void RemoveReplacementLeftovers(const std::string& target) {
  const size_t slash = target.rfind('/');
  // "a.xml" gives ".", "/a.xml" gives "/" and "/d/a.xml" gives "/d".
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);
  const std::string prefix = (slash == std::string::npos ? target : target.substr(slash + 1)) + ".";
  // mkostemp's six letters and digits after the target's name and a dot.
  constexpr size_t kSuffixLength = 6;
  DIR* dir = opendir(folder.c_str());
  if (!dir) return;
  while (const dirent* entry = readdir(dir)) {
    const size_t length = std::strlen(entry->d_name);
    // A replacement in progress has such a name too, so none may be running for this target during
    // the sweep.
    if (length != prefix.size() + kSuffixLength || std::strncmp(entry->d_name, prefix.c_str(), prefix.size()) != 0)
      continue;
    bool suffix = true;
    for (size_t i = prefix.size(); i < length; ++i) {
      const char c = entry->d_name[i];
      suffix = suffix && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'));
    }
    if (suffix) ::unlink((folder + "/" + entry->d_name).c_str());
  }
  closedir(dir);
}

bool ReadFileAt(int fd, void* data, size_t size, uint64_t offset) {
  return TransferAll(::pread, fd, static_cast<char*>(data), size, offset);
}

bool WriteFileAt(int fd, const void* data, size_t size, uint64_t offset) {
  return TransferAll(::pwrite, fd, static_cast<const char*>(data), size, offset);
}

ClFileReplacement::~ClFileReplacement() { Abandon(); }

bool ClFileReplacement::Begin(const std::string& target) {
  Abandon();
  m_target = target;
  m_temp = target + ".XXXXXX";
  // The six X's are overwritten in place with the name chosen, so m_temp then holds the real path.
  m_fd = mkostemp(m_temp.data(), O_CLOEXEC);
  if (m_fd < 0) return false;
  struct stat info;
  // mkostemp creates the file for its owner alone; it gets the target's mode bits, or 0644 when
  // there is no target yet.
  fchmod(m_fd, stat(target.c_str(), &info) == 0 ? (info.st_mode & 07777) : 0644);
  return true;
}

bool ClFileReplacement::Write(const void* data, size_t size, unsigned long long offset) {
  return m_fd >= 0 && WriteFileAt(m_fd, data, size, offset);
}

bool ClFileReplacement::Commit() {
  if (m_fd < 0) return false;
  // The content must reach the disk before the rename, or a crash could leave the target's name on
  // incomplete data.
  bool ok = fsync(m_fd) == 0;
  if (::close(m_fd) != 0) ok = false;
  m_fd = -1;
  if (ok && std::rename(m_temp.c_str(), m_target.c_str()) != 0) ok = false;
  if (!ok) {
    ::unlink(m_temp.c_str());
  } else {
    // The rename itself is made durable with the folder.
    const size_t slash = m_target.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : m_target.substr(0, slash);
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
      // The result is not used: the target has already been replaced by now.
      fsync(fd);
      ::close(fd);
    }
  }
  // With the name cleared, a later Abandon has nothing to unlink.
  m_temp.clear();
  return ok;
}

void ClFileReplacement::Abandon() {
  if (m_fd >= 0) {
    ::close(m_fd);
    m_fd = -1;
  }
  if (!m_temp.empty()) ::unlink(m_temp.c_str());
  m_temp.clear();
}
