/*
 * Runs ClDirWalker over small trees built in a fresh folder and compares the files found, in their
 * exact order. Walk drives a walker from start to end and returns paths relative to the starting
 * folder. The tests cover pattern order, links, trailing separators and the pattern list.
 */
#include "core/dir_walker.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core_test_folders.h"

namespace {

class DirWalker : public TestFolder {
 protected:
  std::vector<std::string> Walk(const std::string& folder, const char* patterns, bool recursive, bool inside = false) {
    ClDirWalker walker;
    // Starting succeeds for a missing folder too; the walk then simply yields nothing.
    EXPECT_TRUE(inside ? walker.StartInside(folder.c_str(), patterns, recursive)
                       : walker.Start(folder.c_str(), patterns, recursive));
    std::vector<std::string> found;
    ClString path;
    while (walker.Next(path)) {
      std::string text = path.GetText();
      EXPECT_EQ(text.rfind(folder, 0), 0u) << text;
      // The prefix was checked just above; the extra 1 drops the separator.
      found.push_back(text.substr(folder.size() + 1));
    }
    // The end of a walk clears the path, and asking again stays false.
    EXPECT_TRUE(path.IsEmpty());
    EXPECT_FALSE(walker.Next(path));
    return found;
  }
};

}  // namespace

TEST_F(DirWalker, SubFoldersComeFirstThenEachPatternInNameOrder) {
  for (const char* file : {"a.jpg", "Z.JPG", "b.png", "sub/c.jpg", "sub/deep/d.png", ".hidden/e.jpg", "notes.txt"})
    Touch(file);
  std::filesystem::create_directory_symlink(root_ / "sub", root_ / "link");  // never walked
  // Deeper folders come first. In the top folder the jpg files precede b.png because their pattern
  // is listed first, and Z.JPG matches without regard to case. The hidden folder and the link add
  // nothing.
  EXPECT_EQ(Walk(Path(), "*.jpg;*.png", true),
            (std::vector<std::string>{"sub/deep/d.png", "sub/c.jpg", "a.jpg", "Z.JPG", "b.png"}));
  EXPECT_EQ(Walk(Path(), "*.jpg;*.png", false), (std::vector<std::string>{"a.jpg", "Z.JPG", "b.png"}));
  EXPECT_TRUE(Walk(Path(), "", true).empty());
  EXPECT_TRUE(Walk(Path("missing"), "*.*", true).empty());
}

TEST_F(DirWalker, InsideAWalkLinksAreNeverFollowed) {
  Touch("card/a.jpg");
  Touch("card/sub/b.jpg");
  Touch("elsewhere/c.jpg");
  namespace fs = std::filesystem;
  fs::create_symlink(root_ / "elsewhere" / "c.jpg", root_ / "card" / "sub" / "linked.jpg");
  fs::create_directory_symlink(root_ / "elsewhere", root_ / "card" / "linked-folder");
  fs::create_directory_symlink(root_ / "elsewhere", root_ / "linked-card");
  // The plain walk takes linked files and a linked starting folder.
  EXPECT_EQ(Walk(Path("card"), "*.jpg", true), (std::vector<std::string>{"sub/b.jpg", "sub/linked.jpg", "a.jpg"}));
  EXPECT_EQ(Walk(Path("linked-card"), "*.jpg", true), (std::vector<std::string>{"c.jpg"}));
  // Inside, neither.
  EXPECT_EQ(Walk(Path("card"), "*.jpg", true, true), (std::vector<std::string>{"sub/b.jpg", "a.jpg"}));
  // On POSIX systems a trailing slash makes a lookup follow the link, so the link has to be
  // recognised with the separator in place.
  for (const std::string& folder : {Path("linked-card"), Path("linked-card") + "/", Path("linked-card") + "\\"})
    EXPECT_TRUE(Walk(folder, "*.jpg", true, true).empty()) << folder;
}

TEST_F(DirWalker, FolderMayAlreadyEndInASeparator) {
  Touch("x.PLG");
  ClDirWalker walker;
  walker.Start((Path() + "\\").c_str(), "*.PLG", true);
  ClString path;
  ASSERT_TRUE(walker.Next(path));
  // The given backslash is kept and no second separator is added.
  EXPECT_EQ(std::string(path.GetText()), Path() + "\\x.PLG");
  walker.Close();
  EXPECT_FALSE(walker.Next(path));
}

TEST(DirWalkerPatterns, AreTakenFromTheList) {
  ClDirWalker walker;
  ClString pattern;
  EXPECT_FALSE(walker.GetPattern(1, pattern));  // closed: no list
  walker.Start("/nowhere", "*.jpg;*.png", false);
  EXPECT_TRUE(walker.GetPattern(0, pattern));
  // Index 0 is a built-in "*.*", so the list's own patterns start at 1, and 3 is past the end of
  // two.
  EXPECT_STREQ(pattern, "*.*");
  EXPECT_TRUE(walker.GetPattern(2, pattern));
  EXPECT_STREQ(pattern, "*.png");
  EXPECT_FALSE(walker.GetPattern(3, pattern));
  EXPECT_FALSE(walker.GetPattern(-2, pattern));
}
