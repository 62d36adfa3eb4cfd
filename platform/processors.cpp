/*
 * Counts the processors in the calling thread's affinity mask, else the machine's, else answers 1.
 */
#include "platform/processors.h"

#include <sched.h>

#include <thread>

int VrUsableProcessors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    const int count = CPU_COUNT(&set);
    if (count > 0) return count;
  }
  const auto machine = static_cast<int>(std::thread::hardware_concurrency());
  return machine > 0 ? machine : 1;
}
