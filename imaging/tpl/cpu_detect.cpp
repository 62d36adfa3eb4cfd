// Processor detection and the start-up selection of the kernel table.
#include "imaging/tpl/cpu_detect.h"

#include <cpuid.h>

#include <cstring>

#include "imaging/tpl/kernel_table.h"
#include "platform/processors.h"
#include "platform/registry.h"

namespace {

constexpr uint32_t kSse2Bit = 1u << 26, kSseBit = 1u << 25, kAmdMmxBit = 1u << 22, kMmxBit = 1u << 23;
constexpr char kOptionsKey[] = "Software\\Talvane\\TPL";

// The selection the getters report. The fields are plain and unlocked, so selection has to finish
// before other threads read them.
struct LibraryState {
  int level = TPL_CPU_UNKNOWN;
  int vendorSet = TPL_VENDOR_OTHER;
  int workerCount = 1;
  char vendor[13] = "UnknownVendr";
};
// constinit fills in the defaults at compile time, so a getter called from another file's static
// initialiser already reads level -1, one worker and the placeholder vendor text.
constinit LibraryState g_state;

// Compares exactly 12 bytes, so the vendor words need no terminator.
bool VendorIs(const uint32_t words[3], const char* text) { return std::memcmp(words, text, 12) == 0; }

}  // namespace

TPLCpuidResults TPLQueryCpuid() {
  TPLCpuidResults r;
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  // __get_cpuid returns 0 when the function is not supported; the result then keeps available
  // false and all registers zero.
  if (!__get_cpuid(0, &eax, &ebx, &ecx, &edx)) return r;
  r.available = true;
  // EBX, EDX, ECX is the order in which the registers spell the vendor text in memory. Storing
  // them in register order would make every VendorIs comparison fail.
  r.vendorWords[0] = ebx;
  r.vendorWords[1] = edx;
  r.vendorWords[2] = ecx;
  if (__get_cpuid(1, &eax, &ebx, &ecx, &edx)) r.featureEdx = edx;
  if (__get_cpuid(0x80000001u, &eax, &ebx, &ecx, &edx)) r.extendedEdx = edx;
  return r;
}

// Works only on the values passed in, so made-up CPUID results can be run through it. Without
// CPUID the defaults come back: level -1 and the placeholder text.
TPLCpuDetection TPLDetectFromCpuid(const TPLCpuidResults& cpuid) {
  TPLCpuDetection d;
  if (!cpuid.available) return d;
  uint32_t features = cpuid.featureEdx;
  std::memcpy(d.vendor, cpuid.vendorWords, 12);
  d.vendor[12] = '\0';
  // The extended feature word counts for this vendor alone; for others its bits are ignored.
  if (VendorIs(cpuid.vendorWords, "AuthenticAMD")) features |= cpuid.extendedEdx;
  // Tested from the highest level down, because a processor with SSE2 also reports the older bits.
  // If no bit is set the level stays TPL_CPU_UNKNOWN, which TPLChooseKernels turns into plain
  // code.
  if (features & kSse2Bit)
    d.level = TPL_CPU_SSE2;
  else if (features & kSseBit)
    d.level = TPL_CPU_SSE;
  else if (features & kAmdMmxBit)
    d.level = TPL_CPU_AMD_MMX;
  else if (features & kMmxBit)
    d.level = TPL_CPU_MMX;
  if (VendorIs(cpuid.vendorWords, "GenuineIntel"))
    d.vendorSet = TPL_VENDOR_INTEL;
  else if (VendorIs(cpuid.vendorWords, "AuthenticAMD"))
    d.vendorSet = TPL_VENDOR_AMD;
  return d;
}

// Byte 0 of the options forces level + 1, byte 1 the worker count, bit 0 of
// byte 2 the vendor-neutral tables. A level out of range means plain code; a
// level the processor does not reach is lowered to the one it does.
TPLKernelSelection TPLChooseKernels(uint32_t cpuOptions, const TPLCpuDetection& detected, int processorCount) {
  TPLKernelSelection s;
  const int forced = static_cast<int>(cpuOptions & 0xFF);
  const int workers = static_cast<int>((cpuOptions >> 8) & 0xFF);
  // The byte holds level + 1 so that 0 can mean no override. For example, options 0x00010205 ask
  // for level 4, two workers and the neutral tables; on a processor that reaches only SSE the
  // level ends as 3.
  s.level = forced != 0 ? forced - 1 : detected.level;
  if (s.level < TPL_CPU_PLAIN || s.level > TPL_CPU_SSE2) s.level = TPL_CPU_PLAIN;
  // An unknown detection counts as plain, so the cap below cannot bring the level back to -1.
  const int supported = detected.level < TPL_CPU_PLAIN ? TPL_CPU_PLAIN : detected.level;
  if (s.level > supported) s.level = supported;
  // A forced count of 1 to 255 is used as it is, without comparison to processorCount; a
  // processorCount of zero or less gives one worker.
  s.workerCount = workers != 0 ? workers : (processorCount > 0 ? processorCount : 1);
  s.vendorSet = (cpuOptions >> 16) & 1 ? TPL_VENDOR_OTHER : detected.vendorSet;
  s.tableIndex = TPLTableIndexFor(s.vendorSet, s.level);
  return s;
}

TPLKernelSelection TPLApplyKernelSelection(const TPLCpuidResults& cpuid, uint32_t cpuOptions) {
  const TPLCpuDetection detected = TPLDetectFromCpuid(cpuid);
  const TPLKernelSelection s = TPLChooseKernels(cpuOptions, detected, VrUsableProcessors());
  g_state.level = s.level;
  g_state.vendorSet = s.vendorSet;
  g_state.workerCount = s.workerCount;
  // The vendor text is the detected one even when the options select the neutral tables.
  std::memcpy(g_state.vendor, detected.vendor, sizeof g_state.vendor);
  TPLInstallKernels(s.tableIndex);
  return s;
}

extern "C" {

// Records the raw detection: options are ignored, the level may be -1, and the worker count and
// installed table stay as they were. Called after TPLSelectKernels, it replaces a forced level in
// the state but not the table in use.
void TPLDetectCPU(void) {
  const TPLCpuDetection d = TPLDetectFromCpuid(TPLQueryCpuid());
  g_state.level = d.level;
  g_state.vendorSet = d.vendorSet;
  std::memcpy(g_state.vendor, d.vendor, sizeof g_state.vendor);
}

int TPLReadCPUOptions(uint32_t expectedType, const char* valueName, void* destination, uint32_t size,
                      const void* defaultValue) {
  if (defaultValue) std::memcpy(destination, defaultValue, size);
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kOptionsKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return 0;
  DWORD type = REG_NONE, dataSize = size;
  const bool read =
      RegQueryValueExA(key, valueName, nullptr, &type, static_cast<BYTE*>(destination), &dataSize) == ERROR_SUCCESS;
  RegCloseKey(key);
  if (read && type == expectedType) return 1;
  // The query has already overwritten destination with data of another type, so the default is
  // copied in again.
  if (read && defaultValue) std::memcpy(destination, defaultValue, size);
  return 0;
}

int TPLSelectKernels(void) {
  uint32_t options = 0;
  const uint32_t none = 0;
  // Without the value the default (no options) has been copied in.
  (void)TPLReadCPUOptions(REG_DWORD, "CPUOptions", &options, sizeof options, &none);
  TPLApplyKernelSelection(TPLQueryCpuid(), options);
  return 1;
}

int TPLGetCPULevel(void) { return g_state.level; }
int TPLGetVendorSet(void) { return g_state.vendorSet; }
int TPLGetWorkerCount(void) { return g_state.workerCount; }
// Points into the shared state, so the text changes with the next detection; the caller must not
// free it.
const char* TPLGetCPUVendor(void) { return g_state.vendor; }

}  // extern "C"

bool TPLHasAvx2() {
  // Checks the CPUID bit and that the system saves the 256-bit registers.
  return __builtin_cpu_supports("avx2");
}
