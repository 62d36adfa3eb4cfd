#include "platform/module_entry.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/last_error.h"
#include "platform/library.h"
#include "support/loaded_modules.h"

namespace {
const std::string kAttach = std::string(VR_TEST_FIXTURE_DIR) + "/Attach.DLL";
const std::string kRefuses = std::string(VR_TEST_FIXTURE_DIR) + "/AttachRefuses.DLL";
}  // namespace

TEST(ModuleEntry, TheFirstLoadAttachesAndTheLastFreeDetaches) {
  const std::string detachFile =
      std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/detach_" + std::to_string(getpid());
  setenv("VR_TEST_DETACH_FILE", detachFile.c_str(), 1);
  HMODULE first = LoadLibraryA(kAttach.c_str());
  ASSERT_NE(first, nullptr);
  HMODULE second = LoadLibraryA(kAttach.c_str());
  EXPECT_EQ(second, first);
  auto count = reinterpret_cast<int (*)()>(GetProcAddress(first, "AttachCount"));
  ASSERT_NE(count, nullptr);
  EXPECT_EQ(count(), 1);  // a second load of a loaded library does not attach again
  EXPECT_NE(VrGetModuleEntry(first), nullptr);
  FreeLibrary(second);
  EXPECT_FALSE(std::ifstream(detachFile).good());
  FreeLibrary(first);
  std::string text;
  std::getline(std::ifstream(detachFile), text);
  EXPECT_EQ(text, "detached after 1");
  EXPECT_FALSE(vrtest::IsMapped("Attach.DLL"));
  unsetenv("VR_TEST_DETACH_FILE");
  std::remove(detachFile.c_str());
}

TEST(ModuleEntry, ARefusedAttachFailsTheLoadAndUnloadsTheLibrary) {
  SetLastError(0);
  EXPECT_EQ(LoadLibraryA(kRefuses.c_str()), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DLL_INIT_FAILED));
  EXPECT_FALSE(vrtest::IsMapped("AttachRefuses.DLL"));
}
