#include "imaging/picture_reader/reader_limits.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#if defined(__SANITIZE_THREAD__)
#define VR_READER_THREAD_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define VR_READER_THREAD_SANITIZED 1
#endif
#endif

namespace {

// A reader holds the picture as decoded (up to 16 bytes a pixel for
// floating-point samples), a converted copy and the 4-byte picture it sends.
constexpr uint64_t kBytesPerPixel = 24;
// Some readers hold the file's bytes, or two copies of them, in memory.
constexpr uint64_t kCopiesOfData = 4;
// For the libraries, the stack and what a sanitizer keeps aside.
constexpr uint64_t kHeadroomBytes = uint64_t{768} << 20;
// Decoding and converting take at most this long per pixel, even on a slow
// or loaded machine, after a start of a few seconds.
constexpr uint64_t kPixelsPerCpuSecond = 4 << 20;
constexpr rlim_t kBaseCpuSeconds = 10;

// Sets the limit to `value` unless one at or below it is set.
void Lower(int resource, rlim_t value) {
  rlimit limit{};
  if (getrlimit(resource, &limit) != 0) return;
  if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max <= value) return;
  limit.rlim_cur = std::min(limit.rlim_cur, value);
  limit.rlim_max = value;
  setrlimit(resource, &limit);
}

#if !defined(VR_READER_THREAD_SANITIZED)
// The address space the process has mapped now: a sanitizer maps terabytes
// of shadow at the start, so the limit counts from here.
uint64_t MappedBytes() {
  FILE* statm = fopen("/proc/self/statm", "r");
  if (!statm) return 0;
  unsigned long pages = 0;
  const bool read = fscanf(statm, "%lu", &pages) == 1;
  fclose(statm);
  return read ? uint64_t{pages} * static_cast<uint64_t>(sysconf(_SC_PAGESIZE)) : 0;
}
#endif

}  // namespace

void LimitReader(uint64_t pixels, [[maybe_unused]] uint64_t dataBytes) {
  Lower(RLIMIT_CORE, 0);
  Lower(RLIMIT_CPU, kBaseCpuSeconds + static_cast<rlim_t>(pixels / kPixelsPerCpuSecond));
#if !defined(VR_READER_THREAD_SANITIZED)
  // The thread sanitizer maps shadow for every mapping the program makes
  // (several times its size); the address and undefined-behaviour
  // sanitizers map theirs at the start, which MappedBytes counts.
  const uint64_t mapped = MappedBytes();
  if (mapped == 0) return;
  Lower(RLIMIT_AS, static_cast<rlim_t>(mapped + kHeadroomBytes + pixels * kBytesPerPixel + dataBytes * kCopiesOfData));
#endif
}
