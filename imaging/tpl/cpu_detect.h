// Processor detection and the start-up choice of the kernel table.
//
// The processor is asked through CPUID; the machine value "CPUOptions" under
// "Software\Talvane\TPL" may force a level, a worker count or the
// vendor-neutral tables. A forced level is never above what the processor
// supports, so no kernel runs instructions the processor lacks.
#pragma once

#include <cstdint>

// Processor levels.
enum {
  TPL_CPU_UNKNOWN = -1,
  TPL_CPU_PLAIN = 0,
  TPL_CPU_MMX = 1,
  TPL_CPU_AMD_MMX = 2,
  TPL_CPU_SSE = 3,
  TPL_CPU_SSE2 = 4
};

// Vendor sets.
enum { TPL_VENDOR_OTHER = 0, TPL_VENDOR_INTEL = 1, TPL_VENDOR_AMD = 2 };

// What CPUID reports, as far as the detection reads it.
struct TPLCpuidResults {
  bool available = false;        // the processor has CPUID
  uint32_t vendorWords[3] = {};  // EBX, EDX, ECX of function 0
  uint32_t featureEdx = 0;       // EDX of function 1
  uint32_t extendedEdx = 0;      // EDX of function 0x80000001
};

struct TPLCpuDetection {
  int level = TPL_CPU_UNKNOWN;
  int vendorSet = TPL_VENDOR_OTHER;
  char vendor[13] = "UnknownVendr";
};

// The outcome of the start-up selection.
struct TPLKernelSelection {
  int level = TPL_CPU_PLAIN;
  int vendorSet = TPL_VENDOR_OTHER;
  int workerCount = 1;
  int tableIndex = 0;
};

// Asks the processor.
TPLCpuidResults TPLQueryCpuid();
// Level and vendor set from CPUID results.
TPLCpuDetection TPLDetectFromCpuid(const TPLCpuidResults& cpuid);
// Applies the "CPUOptions" value (0: no override) to a detection.
TPLKernelSelection TPLChooseKernels(uint32_t cpuOptions, const TPLCpuDetection& detected, int processorCount);
// Chooses from the given CPUID results and option value and makes the choice
// the library's state (level, vendor, worker count, active table).
TPLKernelSelection TPLApplyKernelSelection(const TPLCpuidResults& cpuid, uint32_t cpuOptions);

// Whether the processor and the system run AVX2 code. The levels above stop
// at SSE2; the blur passes alone have an AVX2 version.
bool TPLHasAvx2();

extern "C" {

// Detects the processor and records the level, vendor set and vendor text.
void TPLDetectCPU(void);
// Reads a value under HKEY_LOCAL_MACHINE "Software\Talvane\TPL" into
// destination (default copied first); non-zero only when the value was read
// and is of the expected type.
[[nodiscard]] int TPLReadCPUOptions(uint32_t expectedType, const char* valueName, void* destination, uint32_t size,
                                    const void* defaultValue);
// Reads the options, detects the processor and fills the active table.
int TPLSelectKernels(void);

int TPLGetCPULevel(void);
int TPLGetVendorSet(void);
int TPLGetWorkerCount(void);
const char* TPLGetCPUVendor(void);

}  // extern "C"
