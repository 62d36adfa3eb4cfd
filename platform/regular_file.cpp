#include "platform/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace {

// The bytes a copy moves at a time.
constexpr size_t kCopyChunk = 64 * 1024;
constexpr mode_t kNewFileMode = 0600;

std::atomic<VrCopyRead> g_copyRead{&::read};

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

int VrCreateNewFile(const char* path) {
  if (!path || !*path) {
    errno = ENOENT;
    return -1;
  }
  return ::open(path, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, kNewFileMode);
}

bool VrCopyRegularFile(const char* from, int to) {
  if (to < 0) {
    errno = EBADF;
    return false;
  }
  const int source = VrOpenRegularFile(from, false);
  if (source < 0) return false;
  // The size the file has now is what the copy must reach: a read that
  // ends before it is a file cut short, never a smaller picture.
  uint64_t size = 0;
  bool ok = VrRegularFileSize(source, &size);
  const VrCopyRead readChunk = g_copyRead.load();
  char buffer[kCopyChunk];
  uint64_t copied = 0;
  while (ok && copied < size) {
    const size_t want = size - copied < sizeof buffer ? size_t(size - copied) : sizeof buffer;
    const ssize_t n = readChunk(source, buffer, want);
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) errno = EIO;  // the end came early
    ok = n > 0 && WriteAll(to, buffer, size_t(n));
    if (ok) copied += uint64_t(n);
  }
  const int error = errno;
  ::close(source);
  errno = error;
  return ok;
}

void VrSetCopyReadForTests(VrCopyRead read) { g_copyRead.store(read ? read : &::read); }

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
