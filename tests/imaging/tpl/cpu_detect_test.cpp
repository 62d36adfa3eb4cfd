/*
 * Checks how the library goes from CPUID results to a set of pixel kernels. Made-up CPUID results
 * pass through detection, which yields a level and a vendor, and then through the options word,
 * which can lower the level, set the worker count or ignore the vendor. Further tests install a
 * selection in the library's shared state, look at the real processor, and read the options from a
 * registry kept in a temporary file.
 */
#include "imaging/tpl/cpu_detect.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "imaging/tpl/kernel_table.h"
#include "platform/registry.h"

namespace {

// kMmx, kSse and kSse2 are bits of featureEdx, while kAmdMmx belongs to extendedEdx; mixing the
// two words up would report the wrong features.
constexpr uint32_t kMmx = 1u << 23, kAmdMmx = 1u << 22, kSse = 1u << 25, kSse2 = 1u << 26;

// vendor must have at least 12 characters, because exactly 12 bytes are copied and no terminator
// is looked for.
TPLCpuidResults Cpu(const char* vendor, uint32_t features, uint32_t extended = 0) {
  TPLCpuidResults r;
  r.available = true;
  std::memcpy(r.vendorWords, vendor, 12);
  r.featureEdx = features;
  r.extendedEdx = extended;
  return r;
}

TEST(CpuDetectTest, LevelAndVendorFromCpuid) {
  struct Case {
    TPLCpuidResults cpuid;
    int level, vendorSet;
  };
  // The highest feature present decides the level. A default result, with no CPUID available, and
  // a processor without MMX both count as unknown.
  const Case cases[] = {
      {TPLCpuidResults{}, TPL_CPU_UNKNOWN, TPL_VENDOR_OTHER},
      {Cpu("GenuineIntel", 0), TPL_CPU_UNKNOWN, TPL_VENDOR_INTEL},
      {Cpu("GenuineIntel", kMmx), TPL_CPU_MMX, TPL_VENDOR_INTEL},
      {Cpu("GenuineIntel", kMmx | kSse | kSse2), TPL_CPU_SSE2, TPL_VENDOR_INTEL},
      {Cpu("AuthenticAMD", kMmx, kAmdMmx), TPL_CPU_AMD_MMX, TPL_VENDOR_AMD},
      {Cpu("AuthenticAMD", kMmx | kSse), TPL_CPU_SSE, TPL_VENDOR_AMD},
      // Only AMD's extended features are read.
      {Cpu("CyrixInstead", kMmx, kAmdMmx), TPL_CPU_MMX, TPL_VENDOR_OTHER},
  };
  for (const Case& c : cases) {
    const TPLCpuDetection d = TPLDetectFromCpuid(c.cpuid);
    EXPECT_EQ(d.level, c.level);
    EXPECT_EQ(d.vendorSet, c.vendorSet);
  }
  EXPECT_STREQ(TPLDetectFromCpuid(TPLCpuidResults{}).vendor, "UnknownVendr");
  EXPECT_STREQ(TPLDetectFromCpuid(Cpu("AuthenticAMD", 0)).vendor, "AuthenticAMD");
}

TEST(CpuDetectTest, OptionsChooseTheTable) {
  const TPLCpuDetection intelSse2 = TPLDetectFromCpuid(Cpu("GenuineIntel", kMmx | kSse | kSse2));
  const TPLCpuDetection amdSse2 = TPLDetectFromCpuid(Cpu("AuthenticAMD", kMmx | kSse | kSse2));
  const TPLCpuDetection amdMmxExt = TPLDetectFromCpuid(Cpu("AuthenticAMD", kMmx, kAmdMmx));
  const TPLCpuDetection intelMmx = TPLDetectFromCpuid(Cpu("GenuineIntel", kMmx));
  const TPLCpuDetection none = TPLDetectFromCpuid(TPLCpuidResults{});
  // The low byte of options is 0 for automatic choice, otherwise the wanted level plus one: 1 asks
  // for level 0, plain code, and 2 for MMX. The wish is capped at what the processor has, so 5 on
  // an MMX processor still gives MMX. An unknown level runs as plain.
  struct Case {
    uint32_t options;
    const TPLCpuDetection* cpu;
    int level, table;
  };
  const Case cases[] = {
      {0, &none, TPL_CPU_PLAIN, TPL_TABLE_PLAIN},
      {0, &intelMmx, TPL_CPU_MMX, TPL_TABLE_MMX},
      {0, &amdMmxExt, TPL_CPU_AMD_MMX, TPL_TABLE_MMX_STREAM},
      {0, &intelSse2, TPL_CPU_SSE2, TPL_TABLE_SSE2_INTEL},
      {0, &amdSse2, TPL_CPU_SSE2, TPL_TABLE_SSE2},
      {1, &intelSse2, TPL_CPU_PLAIN, TPL_TABLE_PLAIN},  // forced plain code
      {2, &intelSse2, TPL_CPU_MMX, TPL_TABLE_MMX},      // forced MMX
      {7, &intelSse2, TPL_CPU_PLAIN, TPL_TABLE_PLAIN},  // level 6 is out of range
      {5, &intelMmx, TPL_CPU_MMX, TPL_TABLE_MMX},       // never above the processor
      {5, &none, TPL_CPU_PLAIN, TPL_TABLE_PLAIN},
      {0x10000, &intelSse2, TPL_CPU_SSE2, TPL_TABLE_SSE2},  // vendor-neutral tables
  };
  for (const Case& c : cases) {
    const TPLKernelSelection s = TPLChooseKernels(c.options, *c.cpu, 8);
    EXPECT_EQ(s.level, c.level) << "options " << c.options;
    EXPECT_EQ(s.tableIndex, c.table) << "options " << c.options;
  }
  EXPECT_EQ(TPLChooseKernels(0, intelSse2, 8).workerCount, 8);
  // The second byte of options overrides the worker count passed in: 0x0300 gives 3 instead of 8.
  EXPECT_EQ(TPLChooseKernels(0x0300, intelSse2, 8).workerCount, 3);
}

TEST(CpuDetectTest, ApplyingASelectionSetsTheLibraryState) {
  // The selection is shared by the whole process, so the table in use is remembered here and
  // installed again at the end. Later tests would otherwise run on the MMX stream table.
  const int before = TPLInstalledTableIndex();
  TPLApplyKernelSelection(Cpu("AuthenticAMD", kMmx, kAmdMmx), 0);
  EXPECT_EQ(TPLGetCPULevel(), TPL_CPU_AMD_MMX);
  EXPECT_EQ(TPLGetVendorSet(), TPL_VENDOR_AMD);
  EXPECT_STREQ(TPLGetCPUVendor(), "AuthenticAMD");
  EXPECT_EQ(TPLInstalledTableIndex(), TPL_TABLE_MMX_STREAM);
  EXPECT_EQ(TPLActiveKernels().byteMix, TPLPreparedKernels(TPL_TABLE_MMX_STREAM).byteMix);
  // The checks above use EXPECT, not ASSERT, so a failure still reaches this line.
  TPLInstallKernels(before);
}

TEST(CpuDetectTest, ThisProcessorRunsTheSse2Tables) {
  const TPLCpuDetection d = TPLDetectFromCpuid(TPLQueryCpuid());
  EXPECT_EQ(d.level, TPL_CPU_SSE2);                     // every x86-64 processor has SSE2
  // An Intel processor gets TPL_TABLE_SSE2_INTEL with options 0, hence at least and not equal;
  // this relies on that table having the higher number.
  EXPECT_GE(TPLInstalledTableIndex(), TPL_TABLE_SSE2);  // chosen during start-up
}

class CpuOptionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* tmp = std::getenv("TMPDIR");
    m_path = std::string(tmp ? tmp : "/tmp") + "/cpu_options_" + std::to_string(::getpid()) + ".reg";
    // A file left by an earlier process with the same id would hold a value, and the first read
    // below must find no key.
    std::remove(m_path.c_str());
    setenv("VR_REGISTRY_MACHINE", m_path.c_str(), 1);
    setenv("VR_REGISTRY_MACHINE_WRITABLE", "1", 1);
  }
  void TearDown() override {
    unsetenv("VR_REGISTRY_MACHINE");
    unsetenv("VR_REGISTRY_MACHINE_WRITABLE");
    std::remove(m_path.c_str());
  }
  // Can be called repeatedly: creating a key that exists opens it, and setting the value replaces
  // both its data and its type.
  void Store(DWORD type, const void* data, DWORD size) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Talvane\\TPL", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &key, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExA(key, "CPUOptions", 0, type, static_cast<const BYTE*>(data), size), ERROR_SUCCESS);
    RegCloseKey(key);
  }
  std::string m_path;
};

TEST_F(CpuOptionsTest, ReadsADwordAndFallsBackToTheDefault) {
  const uint32_t fallback = 0;
  // 99 is neither the default nor the stored value, so reading 0 afterwards proves that the
  // fallback was written.
  uint32_t value = 99;
  EXPECT_EQ(TPLReadCPUOptions(REG_DWORD, "CPUOptions", &value, 4, &fallback), 0);  // no key
  EXPECT_EQ(value, 0u);

  const uint32_t stored = 0x010205;
  Store(REG_DWORD, &stored, 4);
  EXPECT_EQ(TPLReadCPUOptions(REG_DWORD, "CPUOptions", &value, 4, &fallback), 1);
  EXPECT_EQ(value, stored);

  Store(REG_SZ, "5", 2);  // a string is ignored
  value = 99;
  EXPECT_EQ(TPLReadCPUOptions(REG_DWORD, "CPUOptions", &value, 4, &fallback), 0);
  EXPECT_EQ(value, 0u);
}

}  // namespace
