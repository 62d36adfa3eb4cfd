#include "imaging/picture_reader/reader_limits.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "imaging/picture_reader_protocol.h"
#include "platform/process_times.h"

namespace {

// The most any picture the program takes can need: the largest decoder
// picture and what its decoder holds beside it, a converted copy and the
// copy handed over.
constexpr uint64_t kCeilingBytes = uint64_t{6} << 30;
// The processor time of a reader's whole life: the program lowers it to
// its request's allowance.
constexpr rlim_t kLifetimeCpuSeconds = 20 * 60;

uint64_t g_dataAtStart = 0;
// The resident size when the largest was last reset, in kilobytes.
uint64_t g_residentAtReset = 0;

// A field of /proc/self/status in kilobytes; 0 when unknown.
uint64_t StatusKilobytes(const ClReaderSelf& self, const char* field) {
  if (self.status < 0) return 0;
  char text[4096];
  const ssize_t n = pread(self.status, text, sizeof text - 1, 0);
  if (n <= 0) return 0;
  text[n] = 0;
  const char* line = strstr(text, field);
  return line ? strtoull(line + strlen(field), nullptr, 10) : 0;
}

// The private writable memory the process has mapped now, what the data
// limit counts: its heap and every block it allocates, whichever way the
// allocator takes it from the system. A sanitizer maps terabytes of shadow
// at the start, so the limits count from what is mapped.
uint64_t DataBytes(const ClReaderSelf& self) { return StatusKilobytes(self, "VmData:") * 1024; }

bool SetBoth(int resource, rlim_t value) {
  const rlimit limit{value, value};
  return setrlimit(resource, &limit) == 0;
}

// Lowers the hard limit of `resource` to `ceiling` when it is higher, and
// the soft one with it.
bool LowerHard(int resource, rlim_t ceiling) {
  rlimit limit{};
  if (getrlimit(resource, &limit) != 0) return false;
  if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max <= ceiling) return true;
  limit.rlim_max = ceiling;
  limit.rlim_cur = std::min(limit.rlim_cur, ceiling);
  return setrlimit(resource, &limit) == 0;
}

}  // namespace

ClReaderSelf OpenReaderSelf() {
  ClReaderSelf self;
  self.status = open("/proc/self/status", O_RDONLY | O_CLOEXEC);
  self.clearRefs = open("/proc/self/clear_refs", O_WRONLY | O_CLOEXEC);
  return self;
}

bool SetReaderCeilings(const ClReaderSelf& self) {
  if (!SetBoth(RLIMIT_CORE, 0)) return false;
  if (!LowerHard(RLIMIT_CPU, kLifetimeCpuSeconds)) return false;
  g_dataAtStart = DataBytes(self);
#if !defined(VR_PICTURE_READER_THREAD_SANITIZED)
  // The thread sanitizer maps shadow for every mapping the program makes
  // (several times its size); the others map theirs at the start, which
  // the counts below hold.
  // Everything mapped: beside the data, the stack, memory only read, a
  // sanitizer's shadow.
  const uint64_t addressSpaceAtStart = StatusKilobytes(self, "VmSize:") * 1024;
  if (g_dataAtStart == 0 || addressSpaceAtStart == 0) return false;
  if (!LowerHard(RLIMIT_DATA, g_dataAtStart + kReaderHeadroomBytes + kCeilingBytes)) return false;
  // The same room for every mapping (the files it hands pictures over in
  // are written, never mapped).
  if (!LowerHard(RLIMIT_AS, addressSpaceAtStart + kReaderHeadroomBytes + kCeilingBytes)) return false;
#endif
  return true;
}

uint64_t PeakKilobytes(const ClReaderSelf& self) {
  const uint64_t peak = StatusKilobytes(self, "VmHWM:");
  return peak > g_residentAtReset ? peak - g_residentAtReset : 0;
}

void ResetPeak(const ClReaderSelf& self) {
  // "5" resets the largest resident size to the present one.
  if (self.clearRefs >= 0 && write(self.clearRefs, "5", 1) < 0) {
    // A kernel without the reset: the peak is the reader's whole life's.
  }
  g_residentAtReset = StatusKilobytes(self, "VmRSS:");
}

uint64_t ResidentAtResetKilobytes() { return g_residentAtReset; }

uint64_t ProcessorMilliseconds() {
  rusage usage{};
  if (getrusage(RUSAGE_SELF, &usage) != 0) return 0;
  return ProcessorMilliseconds(usage);
}
