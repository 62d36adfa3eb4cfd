// What the kernel tells of a running process of this user through /proc:
// the program reads its picture readers' processor time and memory so,
// while they wait.
#pragma once

#include <sys/types.h>

#include <cstdint>

// The processor time, user and system, the process has used, in
// milliseconds (at the kernel's tick); 0 when it cannot be read.
uint64_t RunningProcessorMilliseconds(pid_t pid);

// The private writable memory it has mapped (what its data limit counts),
// in bytes; 0 when it cannot be read.
uint64_t RunningDataBytes(pid_t pid);
