#include "core/store/replace_file.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

namespace {

// Continues short transfers of pread or pwrite until all bytes are done.
template <typename Transfer, typename Byte>
bool TransferAll(Transfer transfer, int fd, Byte* p, size_t size, uint64_t offset) {
  while (size > 0) {
    const ssize_t n = transfer(fd, p, size, off_t(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= size_t(n);
    offset += uint64_t(n);
  }
  return true;
}

}  // namespace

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
  m_fd = mkostemp(m_temp.data(), O_CLOEXEC);
  if (m_fd < 0) return false;
  struct stat info;
  fchmod(m_fd, stat(target.c_str(), &info) == 0 ? (info.st_mode & 07777) : 0644);
  return true;
}

bool ClFileReplacement::Write(const void* data, size_t size, unsigned long long offset) {
  return m_fd >= 0 && WriteFileAt(m_fd, data, size, offset);
}

bool ClFileReplacement::Commit() {
  if (m_fd < 0) return false;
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
      fsync(fd);
      ::close(fd);
    }
  }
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
