/*
 * Tests the file helpers that accept aliased paths and mixed separators, and the relocator that
 * finds moved files. The relocator learns from one file's old and new path which front of the
 * folder changed, then tries that change on other missing files. A path is replaced only when the
 * file really exists at the new place.
 */
#include "core/path_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "core/path_aliases.h"
#include "core/path_relocator.h"
#include "core_test_folders.h"

class PathFiles : public TestFolder {};

TEST_F(PathFiles, FileExistsExpandsAliases) {
  Touch("a.jpg");
  // The alias goes into the process-wide table that FileExists consults, so it is removed again at
  // the end.
  ClPathAliases::Get().Define("TESTROOT", Path().c_str());
  EXPECT_TRUE(FileExists("{TESTROOT}\\a.jpg"));
  EXPECT_TRUE(FileExists("{testroot}/a.jpg"));
  EXPECT_FALSE(FileExists("{TESTROOT}\\b.jpg"));
  EXPECT_FALSE(FileExists("{NOSUCH}\\a.jpg"));
  ClPathAliases::Get().Remove("TESTROOT");
}

TEST_F(PathFiles, OnlyARegularFileExistsWhileAnyEntryTakesItsName) {
  // A picture or sound linked to a folder, FIFO or device is missing, but a
  // new file must still not take the name of any of them.
  Touch("photo.jpg");
  std::filesystem::create_directory(Path("folder.jpg"));
  ASSERT_EQ(mkfifo(Path("fifo.jpg").c_str(), 0600), 0);
  std::filesystem::create_symlink(Path("fifo.jpg"), Path("link-to-fifo.jpg"));
  std::filesystem::create_symlink(Path("photo.jpg"), Path("link-to-photo.jpg"));
  const struct {
    std::string path;
    bool exists;
    bool taken;
  } cases[] = {
      {Path("photo.jpg"), true, true}, {Path("link-to-photo.jpg"), true, true}, {Path("folder.jpg"), false, true},
      {Path("fifo.jpg"), false, true}, {Path("link-to-fifo.jpg"), false, true}, {"/dev/ptmx", false, true},
      {"/dev/zero", false, true},      {Path("none.jpg"), false, false},
  };
  // FileExists follows links: the link to the photo exists, the one to the FIFO does not.
  // PathTaken is true for both.
  for (const auto& c : cases) {
    EXPECT_EQ(FileExists(c.path.c_str()), c.exists) << c.path;
    EXPECT_EQ(PathTaken(c.path.c_str()), c.taken) << c.path;
  }
}

TEST_F(PathFiles, CreateFolderChainMakesEveryMissingFolder) {
  const std::string deep = Path() + "\\one/two\\three";
  EXPECT_TRUE(CreateFolderChain(deep.c_str()));
  EXPECT_TRUE(std::filesystem::is_directory(Path("one/two/three")));
  EXPECT_TRUE(CreateFolderChain(deep.c_str()));  // all there: nothing to do
  // Doubled and trailing separators add no empty folder names.
  EXPECT_TRUE(CreateFolderChain((Path() + "/four//five/").c_str()));
  EXPECT_TRUE(std::filesystem::is_directory(Path("four/five")));
  Touch("file");
  // A plain file stands where a folder is needed, so the chain cannot be made.
  EXPECT_FALSE(CreateFolderChain((Path() + "/file/below").c_str()));
}

TEST(PathRelocator, RulesAreTheDifferingFrontsOfTheFolders) {
  ClPathRelocator relocator;
  // The result is the index of the rule, but 0 also comes back when nothing was added. Only
  // GetCount tells the two apart.
  EXPECT_EQ(relocator.AddMove("D:\\Photos\\Trip\\a.jpg", "D:\\Photos\\Trip\\b.jpg"), 0);  // same folder
  EXPECT_EQ(relocator.GetCount(), 0u);
  // Both folders end in Photos\Trip, so that part is left out of the rule and only the fronts that
  // differ are kept.
  EXPECT_EQ(relocator.AddMove("D:\\Photos\\Trip\\a.jpg", "E:\\Backup\\Photos\\Trip\\a.jpg"), 0);
  EXPECT_STREQ(relocator.GetOldPrefix(0), "D:\\");
  EXPECT_STREQ(relocator.GetNewPrefix(0), "E:\\Backup\\");
  EXPECT_EQ(relocator.AddMove("D:\\Photos\\a.jpg", "E:\\Photos\\a.jpg"), 1);
  EXPECT_STREQ(relocator.GetOldPrefix(1), "D:");
  EXPECT_STREQ(relocator.GetNewPrefix(1), "E:");
  EXPECT_EQ(relocator.AddMove("/home/ann/Photos/Trip/a.jpg", "/mnt/disk/Photos/Trip/a.jpg"), 2);
  EXPECT_STREQ(relocator.GetOldPrefix(2), "/home/ann/");
  EXPECT_STREQ(relocator.GetNewPrefix(2), "/mnt/disk/");
  EXPECT_EQ(relocator.AddMove("/Trip/a.jpg", "/x/Trip/a.jpg"), 3);  // one folder ends the other
  EXPECT_STREQ(relocator.GetOldPrefix(3), "");
  EXPECT_STREQ(relocator.GetNewPrefix(3), "/x/");
  relocator.Clear();
  EXPECT_EQ(relocator.GetCount(), 0u);
}

class Relocation : public TestFolder {};

TEST_F(Relocation, ResolveFindsMovedFilesWithTheLearnedRule) {
  Touch("new/Trip/a.jpg");
  Touch("new/Trip/b.jpg");
  ClPathRelocator relocator;
  const std::string oldA = Path("old/Trip/a.jpg"), oldB = Path("old\\Trip\\b.jpg");
  ClString path(oldB.c_str());
  // With no rule learned nothing can be found, and the path is left as it was.
  EXPECT_FALSE(relocator.Resolve(path));
  EXPECT_STREQ(path, oldB.c_str());
  relocator.AddMove(oldA.c_str(), Path("new/Trip/a.jpg").c_str());
  // The rule learned from a.jpg turns the front old/ into new/ and so finds b.jpg, although this
  // path is written with backslashes. The path is changed in place.
  EXPECT_TRUE(relocator.Resolve(path));
  EXPECT_TRUE(FileExists(path));
  EXPECT_EQ(std::string(path.GetText()), Path("new/") + "Trip\\b.jpg");  // the rest keeps its form
  ClString missing(Path("old/Trip/c.jpg").c_str());
  // The rule fits this path too, but there is no c.jpg in the new folder, so the call fails.
  EXPECT_FALSE(relocator.Resolve(missing));
}
