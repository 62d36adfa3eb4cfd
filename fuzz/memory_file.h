// Parsers that read a file by path get the fuzzer's bytes as an in-memory
// file, named by its /proc/self/fd path.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzz {

class MemoryFile {
 public:
  MemoryFile(const uint8_t* data, size_t size) : m_fd(memfd_create("fuzz-input", 0)) {
    if (m_fd < 0) return;
    for (size_t done = 0; done < size;) {
      const ssize_t n = write(m_fd, data + done, size - done);
      if (n <= 0) break;
      done += size_t(n);
    }
    m_path = "/proc/self/fd/" + std::to_string(m_fd);
  }
  ~MemoryFile() {
    if (m_fd >= 0) close(m_fd);
  }
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;

  // Empty when no file could be made.
  const std::string& GetPath() const { return m_path; }

 private:
  int m_fd;
  std::string m_path;
};

}  // namespace fuzz
