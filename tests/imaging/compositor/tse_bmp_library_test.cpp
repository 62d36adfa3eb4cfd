/*
 * Checks that a compositor can be created only once a complete library lies in the folder the
 * registry names. The fixture points an environment variable at a hive file of its own process,
 * and the test rewrites that file between attempts. One library object serves them all, so a
 * failed bind must leave it able to bind later.
 */
#include "imaging/compositor/tse_bmp_library.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "imaging/compositor/compositor.h"

namespace {

// Points the machine hive at a document whose "DestDir" names a folder.
class InstallFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    m_hive = std::string(VR_BIN_DIR) + "/../test-tmp/compositor-machine-" + std::to_string(getpid()) + ".reg";
    setenv("VR_REGISTRY_MACHINE", m_hive.c_str(), 1);
  }
  void TearDown() override {
    unsetenv("VR_REGISTRY_MACHINE");
    std::remove(m_hive.c_str());
  }
  void SetDestDir(const std::string& folder) {
    std::string escaped;
    // A backslash is doubled so that a folder ending in one does not escape the closing quote.
    for (const char c : folder) escaped += c == '\\' ? std::string("\\\\") : std::string(1, c);
    // The temporary stream truncates the old hive and closes at the semicolon, so the next Create
    // reads a complete file.
    std::ofstream(m_hive) << "[SOFTWARE\\Talvane\\Vistrelle Rizurez]\n\"DestDir\"=sz:\"" << escaped << "\"\n";
  }

  std::string m_hive;
};

TEST_F(InstallFolder, CreateFailsUntilTheCompleteLibraryIsThereAndThenBinds) {
  TseBmpLibrary library;
  ClCompositor compositor(library);
  // 64 in the low half, 48 in the high: 0x00300040.
  const int32_t size = 64 | (48 << 16);

  std::ofstream(m_hive) << "[SOFTWARE\\Talvane\\Vistrelle Rizurez]\n";
  EXPECT_FALSE(compositor.Create(size, 1, 0));  // no "DestDir"

  const std::string empty = std::string(VR_BIN_DIR) + "/../test-tmp/compositor-no-library";
  mkdir(empty.c_str(), 0755);
  SetDestDir(empty);
  EXPECT_FALSE(compositor.Create(size, 1, 0));
  EXPECT_FALSE(library.IsBound());

  SetDestDir(std::string(VR_BIN_DIR) + "/tsebmp-without-clear/");
  EXPECT_FALSE(compositor.Create(size, 1, 0));
  EXPECT_FALSE(library.IsBound());
  EXPECT_EQ(compositor.GetCoverageSurface(), nullptr);

  SetDestDir(std::string(VR_BIN_DIR) + "\\");
  EXPECT_TRUE(compositor.Create(size, 1, 0));
  EXPECT_TRUE(library.IsBound());
  ASSERT_NE(compositor.GetCoverageSurface(), nullptr);

  // Bound for good: the hive no longer matters.
  SetDestDir(empty);
  EXPECT_TRUE(compositor.Create(size, 1, 0));
}

}  // namespace
