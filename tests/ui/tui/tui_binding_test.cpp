/*
 * Checks that the TUI entry points forward to a skinned-UI library of an accepted version and give
 * fixed fallback answers while none is bound. A SkinLibraryScope, or VR_COMMON_PROGRAM_FILES set
 * directly, chooses the variant the next bind looks for. The version and module getters then tell
 * which library answers, and IsLoaded asks the loader whether the file is still mapped. The
 * binding belongs to the whole process, so it outlasts the call that made it.
 */
#include <gtest/gtest.h>
#include <link.h>

#include <cstdlib>
#include <string>

#include "platform/win/gdi.h"
#include "skin_library_env.h"
#include "ui/tui/tui_entry_points.h"

using skintest::SkinLibraryScope;

namespace {

// True while the variant's library file is mapped.
bool IsLoaded(const char* variant) {
  // The whole string is compared, so a path spelled differently from the loader's own counts as
  // not loaded.
  std::string path = skintest::VariantFolder(variant) + "/Talvane Shared/TLVNGUI.DLL";
  auto visit = [](dl_phdr_info* info, size_t, void* wanted) {
    // A nonzero return ends the walk and becomes the result of dl_iterate_phdr, so no match leaves
    // 0.
    return info->dlpi_name && *static_cast<std::string*>(wanted) == info->dlpi_name ? 1 : 0;
  };
  return dl_iterate_phdr(visit, &path) != 0;
}

void ExpectFallbacks() {
  EXPECT_EQ(TUIGetLibraryModule(), nullptr);
  EXPECT_EQ(TUIGetVersion(), 0u);
  EXPECT_EQ(TUIGetColor(COLOR_BTNFACE, 4), GetSysColor(COLOR_BTNFACE));
  EXPECT_EQ(TUIGetSysColor(COLOR_BTNFACE, 4), GetSysColor(COLOR_BTNFACE));
  EXPECT_EQ(_TUIPatchDialog(nullptr, nullptr, nullptr), 0u);
  EXPECT_EQ(TUIGetFrameSizeEx(2, 0), 0);
  EXPECT_EQ(_TUITintBitmap(nullptr, 0, -1), 0);
  EXPECT_EQ(_TUIWindowControlMessage(nullptr, TUI_WCM_ENABLECLOSE, 0, 1), 0);
  // Returns nothing to compare: the call only has to come back with no library bound.
  _TUISetStyleOverride(3);
}

}  // namespace

TEST(TuiBinding, TheBuildTreesLibraryIsBoundAtStart) {
  ASSERT_NE(TUIGetLibraryModule(), nullptr);
  // Major version in the high word, minor in the low: 0x0001000C is 1.12.
  EXPECT_EQ(TUIGetVersion(), 0x0001000Cu);
}

TEST(TuiBinding, VersionsOutside112To1xAreRefusedAndUnloaded) {
  for (const char* variant : {"v1_11", "v2_0"}) {
    SkinLibraryScope scope(variant);
    EXPECT_FALSE(TUIBindLibrary()) << variant;
    EXPECT_FALSE(IsLoaded(variant)) << variant;
    ExpectFallbacks();
  }
}

TEST(TuiBinding, Versions112To1xAreBoundAndMissingNamesKeepTheirFallbacks) {
  const struct {
    const char* variant;
    DWORD version;
  } cases[] = {{"v1_12", 0x0001000C}, {"v1_ffff", 0x0001FFFF}};
  for (const auto& c : cases) {
    SkinLibraryScope scope(c.variant);
    ASSERT_TRUE(TUIBindLibrary()) << c.variant;
    EXPECT_TRUE(IsLoaded(c.variant));
    EXPECT_EQ(TUIGetVersion(), c.version);
    EXPECT_EQ(TUIGetColor(3, 0), 0x00ABCD03u);
    EXPECT_EQ(TUIInitControls(0), 7);
    // The stand-in has no TUIGetFrameSizeEx: the fallback answers.
    EXPECT_EQ(TUIGetFrameSizeEx(2, 0), 0);
  }
}

TEST(TuiBinding, BindingTwiceKeepsTheFirstLibrary) {
  SkinLibraryScope scope("v1_12");
  ASSERT_TRUE(TUIBindLibrary());
  const HMODULE first = TUIGetLibraryModule();
  // A second bind that searched again would now find the other variant, which the checks below
  // rule out.
  setenv("VR_COMMON_PROGRAM_FILES", skintest::VariantFolder("v1_ffff").c_str(), 1);
  EXPECT_TRUE(TUIBindLibrary());
  EXPECT_EQ(TUIGetLibraryModule(), first);
  EXPECT_EQ(TUIGetVersion(), 0x0001000Cu);
  EXPECT_FALSE(IsLoaded("v1_ffff"));
}

TEST(TuiBinding, UnbindingRestoresEveryFallback) {
  SkinLibraryScope scope("v1_12");
  ASSERT_TRUE(TUIBindLibrary());
  TUIUnbindLibrary();
  EXPECT_FALSE(IsLoaded("v1_12"));
  ExpectFallbacks();
  TUIUnbindLibrary();  // nothing bound: nothing to do
  ExpectFallbacks();
}

TEST(TuiBinding, InitControlsBindsALibraryInstalledLater) {
  SkinLibraryScope scope("none");
  EXPECT_EQ(TUIInitControls(0), 1);  // nothing to bind: the fallback's answer
  EXPECT_EQ(TUIGetVersion(), 0u);
  setenv("VR_COMMON_PROGRAM_FILES", skintest::VariantFolder("v1_12").c_str(), 1);
  EXPECT_EQ(TUIInitControls(0), 7);  // bound now, and forwarded
  EXPECT_EQ(TUIGetVersion(), 0x0001000Cu);
}

// The library search path is fixed when a process starts, so the lookup
// there runs in a child process started with it.
TEST(TuiBindingDeathTest, ALibraryOnlyOnTheSearchPathIsFound) {
  // This style starts the program afresh for the child, so its loader reads the changed
  // LD_LIBRARY_PATH; a plain fork would keep the old search path.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::string saved = std::getenv("LD_LIBRARY_PATH") ? std::getenv("LD_LIBRARY_PATH") : "";
  setenv("LD_LIBRARY_PATH", skintest::VariantFolder("search").c_str(), 1);
  setenv("VR_COMMON_PROGRAM_FILES", skintest::VariantFolder("none").c_str(), 1);
  // The child drops whatever was bound at its start before it searches. Version 1.13 differs from
  // the other variants' versions here, so it identifies the library.
  EXPECT_EXIT(
      {
        TUIUnbindLibrary();
        const bool found = TUIBindLibrary() && TUIGetVersion() == 0x0001000D;
        std::_Exit(found ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  if (saved.empty())
    unsetenv("LD_LIBRARY_PATH");
  else
    setenv("LD_LIBRARY_PATH", saved.c_str(), 1);
  unsetenv("VR_COMMON_PROGRAM_FILES");
}
