/*
 * Checks the registry helpers for the machine, user and classes roots against registry files that
 * belong to the test. A read returns true only for a value of the requested type that fits the
 * buffer; otherwise it returns false and copies the default, if one is given. The last two tests
 * work as a pair: one runs the test binary again as a child that writes user values, and then
 * reads them in the parent.
 */
#include "core/registry_access.h"

#include <gtest/gtest.h>

#include <cstring>

#include "core_test_folders.h"
#include "support/child_process.h"

class RegistryAccess : public TestFolder {};

TEST_F(RegistryAccess, ReadsTheInstallationFolderOfTheBuildTree) {
  char folder[MAX_PATH];
  EXPECT_TRUE(RegReadMachine(REG_SZ, nullptr, "DestDir", folder, sizeof folder, nullptr));
  EXPECT_STREQ(folder, VR_BIN_DIR);
  EXPECT_FALSE(RegReadMachine(REG_SZ, "NoSuchKey", "DestDir", folder, sizeof folder, "fallback"));
  EXPECT_STREQ(folder, "fallback");
}

TEST_F(RegistryAccess, WrongTypeOrMissingValueGivesFalseAndTheDefault) {
  const DWORD seven = 7;
  ASSERT_TRUE(RegWriteUser(REG_DWORD, "GUI", "Count", &seven, sizeof seven));
  DWORD value = 0;
  const DWORD fallback = 99;
  // Value names are matched without regard to case: "count" finds "Count".
  EXPECT_TRUE(RegReadUser(REG_DWORD, "GUI", "count", &value, sizeof value, &fallback));
  EXPECT_EQ(value, 7u);
  char text[16] = "old";
  EXPECT_FALSE(RegReadUser(REG_SZ, "GUI", "Count", text, sizeof text, "def"));
  EXPECT_STREQ(text, "def");
  char untouched[16] = "kept";
  EXPECT_FALSE(RegReadUser(REG_SZ, "GUI", "Count", untouched, sizeof untouched, nullptr));
  EXPECT_STREQ(untouched, "kept");  // nothing of the DWORD reaches the buffer
  EXPECT_FALSE(RegReadUser(REG_DWORD, "GUI", "Missing", &value, sizeof value, &fallback));
  EXPECT_EQ(value, 99u);
}

TEST_F(RegistryAccess, DefaultsAreCopiedAtTheirOwnSizeAndTextIsTerminated) {
  // A short default with a large buffer: only the default's own bytes are read.
  char buffer[300];
  std::memset(buffer, 'x', sizeof buffer);
  const char* shortDefault = "ab";
  EXPECT_FALSE(RegReadUser(REG_SZ, nullptr, "Missing", buffer, sizeof buffer, shortDefault));
  EXPECT_STREQ(buffer, "ab");
  // The default "ab" takes 3 bytes with its terminator, so the byte at index 3 must keep its old
  // content.
  EXPECT_EQ(buffer[3], 'x');

  // A stored text without a terminator, and one that does not fit.
  const char raw[] = {'a', 'b', 'c'};
  ASSERT_TRUE(RegWriteUser(REG_SZ, nullptr, "Raw", raw, sizeof raw));
  std::memset(buffer, 'x', sizeof buffer);
  EXPECT_TRUE(RegReadUser(REG_SZ, nullptr, "Raw", buffer, sizeof buffer, nullptr));
  // Just 3 bytes were stored, so the terminator here was added by the read.
  EXPECT_STREQ(buffer, "abc");
  const char longText[] = "longer than eight";
  ASSERT_TRUE(RegWriteUser(REG_SZ, nullptr, "Long", longText, sizeof longText));
  char small[8];
  // The text needs 18 bytes with its terminator and the buffer has 8. It is not cut to fit; the
  // default is used instead.
  EXPECT_FALSE(RegReadUser(REG_SZ, nullptr, "Long", small, sizeof small, "def"));
  EXPECT_STREQ(small, "def");
  EXPECT_FALSE(RegReadUser(REG_SZ, nullptr, "Long", small, sizeof small, "a default too long"));
  // A default that is too long is cut to the buffer: 7 characters and a terminator.
  EXPECT_STREQ(small, "a defau");
}

TEST_F(RegistryAccess, InternalModeIsReadOnce) {
  const bool first = IsInternalMode();
  // Storing the opposite of the first answer shows that later calls do not read the registry
  // again.
  const DWORD flip = first ? 0 : 1;
  ASSERT_TRUE(RegWriteUser(REG_DWORD, "TLVN", "Internal", &flip, sizeof flip));
  EXPECT_EQ(IsInternalMode(), first);
}

TEST_F(RegistryAccess, ClassesValuesAreText) {
  const std::string classes = Path("classes.reg");
  setenv("VR_REGISTRY_CLASSES", classes.c_str(), 1);
  EXPECT_TRUE(RegWriteClasses(".vxp", nullptr, "VistrelleRizurez.Project"));
  EXPECT_TRUE(RegWriteClasses(nullptr, "Root", "top"));
  HKEY key = nullptr;
  // Opening ".VXP" finds the key written as ".vxp". The null value name used for writing is the
  // key's default value, queried below as "".
  ASSERT_EQ(RegOpenKeyExA(HKEY_CLASSES_ROOT, ".VXP", 0, KEY_READ, &key), ERROR_SUCCESS);
  char text[64];
  DWORD size = sizeof text, type = 0;
  ASSERT_EQ(RegQueryValueExA(key, "", nullptr, &type, reinterpret_cast<BYTE*>(text), &size), ERROR_SUCCESS);
  EXPECT_EQ(type, REG_SZ);
  EXPECT_EQ(size, sizeof "VistrelleRizurez.Project");
  RegCloseKey(key);
  unsetenv("VR_REGISTRY_CLASSES");
}

// Child part of the test below.
TEST(ChildProcess, WriteUserValues) {
  // An ordinary run of the binary skips this test. As a child it writes to the hive that the
  // parent names in VR_REGISTRY_USER.
  if (!std::getenv("VR_CHILD_WRITE_USER"))
    GTEST_SKIP() << "runs as a child of RegistryAccess.ValuesWrittenByOneProcessAreReadByAnother";
  const DWORD level = 3;
  ASSERT_TRUE(RegWriteUser(REG_DWORD, "GUI\\Playback", "LoopPlayback", &level, sizeof level));
  const char path[] = "/shows/last.vxp";
  ASSERT_TRUE(RegWriteUser(REG_SZ, "GUI\\FilePaths", "Last", path, sizeof path));
}

TEST_F(RegistryAccess, ValuesWrittenByOneProcessAreReadByAnother) {
  ASSERT_EQ(vrtest::RunSelf("ChildProcess.WriteUserValues", {"VR_CHILD_WRITE_USER=1", "VR_REGISTRY_USER=" + hive_}), 0);
  DWORD level = 0;
  EXPECT_TRUE(RegReadUser(REG_DWORD, "GUI\\Playback", "LoopPlayback", &level, sizeof level, nullptr));
  EXPECT_EQ(level, 3u);
  char path[MAX_PATH];
  EXPECT_TRUE(RegReadUser(REG_SZ, "GUI\\FilePaths", "Last", path, sizeof path, ""));
  EXPECT_STREQ(path, "/shows/last.vxp");
  const DWORD fallback = 5;
  // The stored value is text, so reading it as a DWORD fails and replaces the 3 in level with the
  // default.
  EXPECT_FALSE(RegReadUser(REG_DWORD, "GUI\\FilePaths", "Last", &level, sizeof level, &fallback));
  EXPECT_EQ(level, 5u);
}
