// The most memory the test process held since a mark: the kernel's peak of
// the resident set, reset at the mark, less what was resident then. Counts
// what the sanitizers' allocators touch as well as the program's own
// allocations, and the libraries' that no allocation hook sees.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>

namespace vrtest {

class PeakMemory {
 public:
  PeakMemory() {
    std::ofstream("/proc/self/clear_refs") << "5";  // resets the peak to the resident set
    m_start = Field("VmRSS:");
  }
  // Bytes held above the mark at the peak; 0 when the kernel does not tell.
  uint64_t BytesAboveStart() const {
    const uint64_t peak = Field("VmHWM:");
    return peak > m_start ? peak - m_start : 0;
  }

 private:
  static uint64_t Field(const std::string& name) {
    std::ifstream status("/proc/self/status");
    std::string key;
    uint64_t kilobytes = 0;
    while (status >> key) {
      if (key == name && status >> kilobytes) return kilobytes * 1024;
      status.ignore(4096, '\n');
    }
    return 0;
  }
  uint64_t m_start = 0;
};

}  // namespace vrtest
