// Whether another thread of this process is blocked waiting for a lock that
// lies inside a given object: the kernel shows the system call a thread
// sleeps in and its first argument, which for a lock wait is the address of
// the lock's word. Lets a test hold a lock exactly until the thread it
// checks waits for it, instead of for a guessed time.
#pragma once

#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>

namespace vrtest {

// The id (as gettid gives it) of the calling thread.
inline pid_t ThisThreadId() { return static_cast<pid_t>(syscall(SYS_gettid)); }

// Whether the system call that thread `tid` is in can be read at all.
inline bool CanSeeThreadWaits(pid_t tid) {
  std::ifstream file("/proc/self/task/" + std::to_string(tid) + "/syscall");
  std::string line;
  return static_cast<bool>(std::getline(file, line)) && !line.empty();
}

// Whether thread `tid` sleeps in a lock wait (futex) on a word within the
// `size` bytes at `object`.
inline bool WaitsOnLockWithin(pid_t tid, const void* object, size_t size) {
  std::ifstream file("/proc/self/task/" + std::to_string(tid) + "/syscall");
  std::string line;
  if (!std::getline(file, line)) return false;
  long number = -1;
  unsigned long long word = 0;
  if (std::sscanf(line.c_str(), "%ld 0x%llx", &number, &word) != 2 || number != SYS_futex) return false;
  const auto begin = reinterpret_cast<uintptr_t>(object);
  return word >= begin && word < begin + size;
}

}  // namespace vrtest
