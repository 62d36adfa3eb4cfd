#include "platform/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

int VrOpenRegularFile(const char* path, bool writable) {
  if (!path || !*path) {
    errno = ENOENT;
    return -1;
  }
  const int fd = ::open(path, (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return -1;
  struct stat info;
  const int flags = fcntl(fd, F_GETFL);
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    ::close(fd);
    errno = EINVAL;  // it exists, but is no file to read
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
