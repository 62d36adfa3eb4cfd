/*
 * Tests the table that shortens paths to forms like {TMP}\x.wav and expands them again, first with
 * local tables and then with the process-wide one that DefinePathAliases fills. That function
 * takes folders from registry values and falls back to system folders. Since ClPathAliases::Get()
 * outlives a test, the tests that fill it remove their aliases at the end.
 */
#include "core/path_aliases.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/registry_access.h"
#include "core_test_folders.h"
#include "platform/library.h"
#include "platform/shell_folders.h"
#include "platform/temp_path.h"

// Both folders contain the picture. USR wins because it was defined later, although IMG is the
// longer match. Encoding writes backslashes, and expanding brings back the separators used by the
// folder.
TEST(PathAliases, EncodeUsesTheLastDefinedMatchAndExpandGivesThePathBack) {
  ClPathAliases aliases;
  aliases.Define("IMG", "T/docs/pics");
  aliases.Define("USR", "T/docs");
  const ClString encoded = aliases.Encode("T/docs/pics/a.jpg");
  EXPECT_STREQ(encoded, "{USR}\\pics\\a.jpg");
  EXPECT_STREQ(aliases.Expand(encoded), "T/docs/pics/a.jpg");

  aliases.Define("TMP", "/var/tmp/");
  EXPECT_STREQ(aliases.GetFolder("tmp"), "/var/tmp");  // one trailing separator dropped
  EXPECT_STREQ(aliases.Expand("{tmp}\\x.wav"), aliases.Expand("{TMP}\\x.wav"));
  EXPECT_STREQ(aliases.Expand("{TMP}\\x.wav"), "/var/tmp/x.wav");
}

TEST(PathAliases, EncodeMatchesWholeFoldersOnly) {
  ClPathAliases aliases;
  aliases.Define("TMP", "/data/Temp");
  const struct {
    const char* path;
    const char* encoded;
  } cases[] = {
      {"/data/Temp", "{TMP}"},  // the folder itself: just the alias
      {"/data/Temp/a/b.wav", "{TMP}\\a\\b.wav"},
      {"/data/Temp\\mixed/sep.wav", "{TMP}\\mixed\\sep.wav"},
      {"/data/Temp2/b.wav", "/data/Temp2/b.wav"},  // a neighbour that starts alike
      {"/data/temp/b.wav", "/data/temp/b.wav"},    // file names keep their case
      {"relative/b.wav", "relative/b.wav"},
  };
  for (const auto& c : cases) EXPECT_STREQ(aliases.Encode(c.path), c.encoded) << c.path;
  // A folder that could not be found (stored empty) never claims a path,
  // although every absolute path starts with a separator.
  aliases.Define("CMN", "");
  EXPECT_STREQ(aliases.Encode("/usr/share/a.wav"), "/usr/share/a.wav");
}

TEST(PathAliases, ExpandLeavesUnknownAliasesAndPlainPathsAlone) {
  ClPathAliases aliases;
  EXPECT_STREQ(aliases.Expand("{TMP}\\a"), "{TMP}\\a");  // empty table
  aliases.Define("PRG", "C:\\Program Files\\App\\");
  EXPECT_STREQ(aliases.GetFolder("PRG"), "C:\\Program Files\\App");
  // The folder is written with backslashes, so the slash after Presets becomes one too.
  EXPECT_STREQ(aliases.Expand("{prg}\\Presets/x.sty"), "C:\\Program Files\\App\\Presets\\x.sty");
  // The name between the braces has to match as a whole, and a brace that is not closed starts no
  // alias.
  EXPECT_STREQ(aliases.Expand("{PRGX}\\a"), "{PRGX}\\a");
  EXPECT_STREQ(aliases.Expand("{PRG"), "{PRG");
  EXPECT_STREQ(aliases.Expand("/plain/path"), "/plain/path");
}

TEST(PathAliases, DefineReplacesAndRemoveForgets) {
  ClPathAliases aliases;
  aliases.Define("A", "/one");
  aliases.Define("B", "/two");
  // Names ignore case, so this drops the first entry and appends a new one: A, B becomes B, a,
  // with index 1. Removing B then moves it to index 0, so an index is good only until the table
  // changes.
  aliases.Define("a", "/three");
  EXPECT_EQ(aliases.Find("A"), 1);  // redefined: now the last
  EXPECT_STREQ(aliases.GetFolder("A"), "/three");
  aliases.Remove("b");
  EXPECT_EQ(aliases.Find("B"), -1);
  EXPECT_EQ(aliases.Find("A"), 0);
  // A null name is ignored, and a null folder leaves the name undefined.
  aliases.Define(nullptr, "/x");
  aliases.Define("X", nullptr);
  EXPECT_EQ(aliases.Find("X"), -1);
}

class DefinedAliases : public TestFolder {};

TEST_F(DefinedAliases, ComeFromTheUserValuesAndTheSystemFolders) {
  ClPathAliases& table = ClPathAliases::Get();
  DefinePathAliases();
  char expected[MAX_PATH];
  GetTempPathA(sizeof expected, expected);
  // GetTempPathA ends its result with a separator, which the table drops, so it is added back for
  // the comparison.
  EXPECT_EQ(std::string(table.GetFolder("TMP")) + "/", expected);
  EXPECT_STREQ(table.GetFolder("PRG"), VR_BIN_DIR);  // "DestDir" of the build tree's machine hive
  SHGetFolderPathA(nullptr, CSIDL_MYPICTURES, nullptr, 0, expected);
  EXPECT_STREQ(table.GetFolder("IMG"), expected);
  SHGetFolderPathA(nullptr, CSIDL_COMMON_APPDATA, nullptr, 0, expected);
  EXPECT_EQ(std::string(table.GetFolder("CFG")), std::string(expected) + "\\Talvane\\Vistrelle Rizurez");
  SHGetFolderPathA(nullptr, CSIDL_PERSONAL, nullptr, 0, expected);
  EXPECT_STREQ(table.GetFolder("USR"), expected);

  const std::string temp = Path("temp"), config = Path("config"), user = Path("user");
  // The size counts the terminating null, which c_str() supplies beyond size().
  RegWriteUser(REG_SZ, nullptr, "TempDir", temp.c_str(), static_cast<DWORD>(temp.size() + 1));
  RegWriteUser(REG_SZ, nullptr, "ConfigDir", config.c_str(), static_cast<DWORD>(config.size() + 1));
  RegWriteUser(REG_SZ, nullptr, "UserDir", user.c_str(), static_cast<DWORD>(user.size() + 1));
  DefinePathAliases();
  EXPECT_EQ(table.GetFolder("TMP"), temp);
  EXPECT_EQ(table.GetFolder("CFG"), config);
  EXPECT_EQ(table.GetFolder("USR"), user);
  EXPECT_STREQ(ExpandPath("{Usr}/shows/a.vxp"), (user + "/shows/a.vxp").c_str());
  EXPECT_STREQ(EncodePath((config + "/Settings").c_str()), "{CFG}\\Settings");
  for (const char* name : {"TMP", "PRG", "CMN", "IMG", "CFG", "USR"}) table.Remove(name);
}

TEST_F(DefinedAliases, WithoutInstallationValuesTheProgramAndUserFoldersStandIn) {
  // No "DestDir" (an empty machine hive) and no common application data
  // folder (one too long to use): neither alias takes the folder of the one
  // defined before it.
  const char* dataHome = std::getenv("XDG_DATA_HOME");
  // Copied because the pointer from getenv may no longer be valid once setenv changes the
  // variable.
  const std::string savedDataHome = dataHome ? dataHome : "";
  setenv("VR_REGISTRY_MACHINE", Path("machine.reg").c_str(), 1);
  // One slash and MAX_PATH + 40 = 300 letters make 301 characters, more than a buffer of MAX_PATH
  // can take.
  setenv("XDG_DATA_HOME", ("/" + std::string(MAX_PATH + 40, 'd')).c_str(), 1);
  DefinePathAliases();
  // The environment is put back before the checks, so that a failed assertion cannot leave it
  // changed and the lookup of CSIDL_APPDATA below sees the usual values.
  if (dataHome)
    setenv("XDG_DATA_HOME", savedDataHome.c_str(), 1);
  else
    unsetenv("XDG_DATA_HOME");
  unsetenv("VR_REGISTRY_MACHINE");

  ClPathAliases& table = ClPathAliases::Get();
  char program[4096];
  ASSERT_GT(GetModuleFileNameA(nullptr, program, sizeof program), 0u);
  EXPECT_EQ(table.GetFolder("PRG"), std::filesystem::path(program).parent_path().string());
  char config[MAX_PATH];
  ASSERT_EQ(SHGetFolderPathA(nullptr, CSIDL_APPDATA, nullptr, 0, config), S_OK);
  EXPECT_EQ(table.GetFolder("CFG"), std::string(config) + "/Talvane/Vistrelle Rizurez");
  for (const char* name : {"TMP", "PRG", "CMN", "IMG", "CFG", "USR"}) table.Remove(name);
}
