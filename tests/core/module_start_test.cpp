/*
 * Tests what ClModule::Initialize sets up (log path, skinned controls, path aliases, dialog
 * settings) and how registered libraries are started and ended. Construction alone starts nothing;
 * the first Initialize does, and the destructor ends only what was started.
 */
#include <gtest/gtest.h>

#include "core/module.h"
#include "core/path_aliases.h"
#include "core/registry_access.h"
#include "core_test_folders.h"
#include "ui/tui/tui_entry_points.h"

class ModuleStart : public TestFolder {};

TEST_F(ModuleStart, InitializeStartsTheControlsReadsTheLogPathAndDefinesTheAliases) {
  const char logFile[] = "/tmp/vistrelle.log";
  // The size of an array includes its terminating null, which REG_SZ data has to carry.
  ASSERT_TRUE(RegWriteUser(REG_SZ, nullptr, "Logfile", logFile, sizeof logFile));
  ClModule module;
  const HINSTANCE instance = ClModule::GetInstance();
  module.Initialize(nullptr);
  EXPECT_EQ(ClModule::GetInstance(), instance);  // null keeps the instance
  EXPECT_STREQ(ClModule::GetLogPath(), logFile);
  EXPECT_NE(TUIGetVersion(), 0u);
  // The installation folder of the build tree stands behind {PRG}.
  ClPathAliases::Get().Define("PRG", nullptr);
  module.Initialize(nullptr);  // a second start defines them again
  EXPECT_STREQ(ClPathAliases::Get().GetFolder("PRG"), VR_BIN_DIR);
  const TUIDIALOGINFO& info = ClModule::GetDialogInfo();
  EXPECT_EQ(info.size, 12u);
  EXPECT_EQ(info.mask, 0x7F7Fu);
  EXPECT_EQ(info.style, 4u);
}

namespace {

// These counters belong to the whole process, and other tests may start modules too, so the tests
// compare differences and not totals.
int g_libraryStarts = 0;
int g_libraryEnds = 0;
// The variable exists only so that the registration runs while globals are initialized, before any
// test.
[[maybe_unused]] const bool g_libraryAdded =
    ClModule::AddLibraryStart([] { ++g_libraryStarts; }, [] { ++g_libraryEnds; });

}  // namespace

TEST_F(ModuleStart, RegisteredLibrariesStartOncePerModuleObjectAndEndWithIt) {
  const int starts = g_libraryStarts;
  const int ends = g_libraryEnds;
  {
    ClModule module;
    EXPECT_EQ(g_libraryStarts, starts);  // the object alone starts nothing
    module.Initialize(nullptr);
    module.Initialize(nullptr);
    EXPECT_EQ(g_libraryStarts, starts + 1);
    EXPECT_EQ(g_libraryEnds, ends);
  }
  EXPECT_EQ(g_libraryEnds, ends + 1);
}

TEST_F(ModuleStart, LibrariesNotStartedAreNotEnded) {
  const int ends = g_libraryEnds;
  { ClModule module; }
  EXPECT_EQ(g_libraryEnds, ends);
}
