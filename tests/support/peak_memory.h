// The most memory the test process held since a mark: the kernel's peak of
// the resident set (/proc/self/clear_refs resets it to the resident set),
// less what was resident then. Counts what the sanitizers' allocators touch
// as well as the program's own allocations, and the libraries' that no
// allocation hook sees.
#pragma once

#include <cstdint>
#include <fstream>
#include <limits>
#include <string>

namespace vrtest {

// The most a refused picture may grow this program or the picture reader:
// a load that grew either past this decoded what it should have refused.
inline constexpr uint64_t kRefusedLoadBytes = uint64_t{256} << 20;
inline constexpr long kRefusedLoadKilobytes = static_cast<long>(kRefusedLoadBytes / 1024);

class PeakMemory {
 public:
  PeakMemory() {
    std::ofstream reset("/proc/self/clear_refs");
    constexpr char kResetPeak[] = "5";
    m_known = static_cast<bool>(reset << kResetPeak) && static_cast<bool>(reset.flush());
    m_start = Field("VmRSS:");
  }
  // Bytes held above the mark at the peak; the largest value when the
  // kernel does not tell, so a bound on it fails rather than passes.
  uint64_t BytesAboveStart() const {
    const uint64_t peak = Field("VmHWM:");
    if (!m_known || peak == 0 || m_start == 0) return std::numeric_limits<uint64_t>::max();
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
  bool m_known = false;
  uint64_t m_start = 0;
};

// The growth in kilobytes while the work runs; -1 when it cannot be told.
template <typename Work>
long PeakGrowthKilobytes(Work work) {
  const PeakMemory mark;
  work();
  const uint64_t bytes = mark.BytesAboveStart();
  return bytes == std::numeric_limits<uint64_t>::max() ? -1 : static_cast<long>(bytes / 1024);
}

}  // namespace vrtest
