#include "platform/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

// The bytes a copy moves at a time.
constexpr size_t kCopyChunk = 64 * 1024;

bool WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= size_t(n);
  }
  return true;
}

}  // namespace

int VrOpenRegularFile(const char* path, bool writable) {
  if (!path || !*path) {
    errno = ENOENT;
    return -1;
  }
  // The name is checked before anything is opened: opening a device has
  // effects of its own (a terminal multiplexer hands out a terminal, a
  // serial port's control lines change).
  struct stat named;
  if (stat(path, &named) != 0) return -1;
  if (!S_ISREG(named.st_mode)) {
    errno = EINVAL;  // it exists, but is no file to read
    return -1;
  }
  // The name may be made to point elsewhere between the check and the open:
  // the open does not block, and the descriptor must be the file checked.
  const int fd = ::open(path, (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return -1;
  struct stat opened;
  const int flags = fcntl(fd, F_GETFL);
  if (fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode) || opened.st_dev != named.st_dev ||
      opened.st_ino != named.st_ino || flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    ::close(fd);
    errno = EINVAL;
    return -1;
  }
  return fd;
}

FILE* VrOpenRegularFileStream(const char* path) {
  const int fd = VrOpenRegularFile(path, false);
  if (fd < 0) return nullptr;
  FILE* file = fdopen(fd, "rb");
  if (!file) ::close(fd);
  return file;
}

bool VrCopyRegularFile(const char* from, const char* to) {
  const int source = VrOpenRegularFile(from, false);
  if (source < 0) return false;
  bool ok = to && *to;
  const int target = ok ? ::open(to, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0644) : -1;
  ok = target >= 0;
  char buffer[kCopyChunk];
  while (ok) {
    const ssize_t n = ::read(source, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) break;
    ok = n > 0 && WriteAll(target, buffer, size_t(n));
  }
  ::close(source);
  if (target >= 0 && ::close(target) != 0) ok = false;
  return ok;
}

bool VrIsRegularFile(const char* path) {
  struct stat info;
  return path && stat(path, &info) == 0 && S_ISREG(info.st_mode);
}

bool VrRegularFileSize(int fd, uint64_t* size) {
  struct stat info;
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < 0) return false;
  *size = uint64_t(info.st_size);
  return true;
}
