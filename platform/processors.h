// How many processors this process may run on: the CPU set it was given
// (taskset, cgroups' cpusets), not the machine's count. Thread pools are
// sized from it.
#pragma once

// At least 1.
int VrUsableProcessors();
