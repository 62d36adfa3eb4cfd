// Milliseconds read from the system itself: its monotonic clock and a
// process's processor time. The picture reader and the program measure
// each other by these, never by the clock a test drives (platform/clock.h).
// The C library only, for the picture reader.
#pragma once

#include <sys/resource.h>
#include <time.h>

#include <cstdint>

constexpr uint64_t kMillisecondsPerSecond = 1000;

// The monotonic clock's reading.
inline int64_t MonotonicMilliseconds() {
  constexpr int64_t kNanosecondsPerMillisecond = 1000000;
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return int64_t{now.tv_sec} * int64_t{kMillisecondsPerSecond} + now.tv_nsec / kNanosecondsPerMillisecond;
}

// A time the kernel counts in seconds and microseconds.
inline uint64_t Milliseconds(const timeval& time) {
  constexpr uint64_t kMicrosecondsPerMillisecond = 1000;
  return uint64_t(time.tv_sec) * kMillisecondsPerSecond + uint64_t(time.tv_usec) / kMicrosecondsPerMillisecond;
}

// The processor time, user and system, that `usage` counts.
inline uint64_t ProcessorMilliseconds(const rusage& usage) {
  return Milliseconds(usage.ru_utime) + Milliseconds(usage.ru_stime);
}
