// How far this process's resident memory grows at its peak while some work
// runs: the kernel's high-water mark is reset first (/proc/self/clear_refs)
// and read after, against the resident size before.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace vrtest {

// A line "<name>: <n> kB" of /proc/self/status; -1 when missing.
inline long StatusKilobytes(const char* name) {
  FILE* status = fopen("/proc/self/status", "r");
  if (!status) return -1;
  char line[256];
  long value = -1;
  const size_t length = strlen(name);
  while (fgets(line, sizeof line, status)) {
    if (strncmp(line, name, length) == 0 && line[length] == ':') {
      value = strtol(line + length + 1, nullptr, 10);
      break;
    }
  }
  fclose(status);
  return value;
}

// The growth in kilobytes; -1 when the mark cannot be reset or read.
template <typename Work>
long PeakGrowthKilobytes(Work work) {
  FILE* reset = fopen("/proc/self/clear_refs", "w");
  if (!reset) return -1;
  constexpr char kResetPeak[] = "5";
  const bool written = fputs(kResetPeak, reset) >= 0;
  if (fclose(reset) != 0 || !written) return -1;
  const long before = StatusKilobytes("VmRSS");
  work();
  const long peak = StatusKilobytes("VmHWM");
  return before < 0 || peak < 0 ? -1 : peak - before;
}

}  // namespace vrtest
