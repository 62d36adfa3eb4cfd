// What the kernel tells of a running process of this user through /proc:
// the program reads its picture readers' processor time, memory, state and
// reads so, while they wait and while they work, by its own measure rather
// than by anything a reader says.
#pragma once

#include <sys/types.h>

#include <cstdint>

// The processor time, user and system, the process has used, in
// milliseconds (at the kernel's tick); 0 when it cannot be read.
uint64_t RunningProcessorMilliseconds(pid_t pid);

// The private writable memory it has mapped (what its data limit counts),
// in bytes; 0 when it cannot be read.
uint64_t RunningDataBytes(pid_t pid);

// One look at a running process: its processor time, its scheduling state
// ('R' running or waiting for a processor, 'D' waiting for a device, 'S'
// asleep, 'T' stopped, ...) and the bytes it has read through any call
// (the kernel's count, pread included). `seen` is false when the process
// could not be read (it has ended); `bytesRead` stays 0 when the kernel
// does not count it for us.
struct ClProcessSample {
  bool seen = false;
  char state = 0;
  uint64_t processorMs = 0;
  uint64_t bytesRead = 0;
};
ClProcessSample SampleProcess(pid_t pid);
