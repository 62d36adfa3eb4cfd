/*
 * Checks the Windows-style file calls of the platform layer against a real POSIX file system:
 * wildcard search, entry attributes, folder operations, the temporary path and the shell folders.
 * The folder tests build a small tree in a folder of their own, query it through the calls and
 * compare names, attribute bits and last-error codes. Paths are passed with backslashes as well as
 * slashes, since both must work as separators. The last two tests change environment variables of
 * the whole process.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/find_file.h"
#include "platform/last_error.h"
#include "platform/shell_folders.h"
#include "platform/temp_path.h"

namespace fs = std::filesystem;

namespace {

// Gives each test an empty folder named after the test and the process id, so runs side by side do
// not meet. It is cleared before use too, in case an interrupted run left one under the same name.
class FolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_root = fs::path(VR_BIN_DIR) / ".." / "test-tmp" /
             ("files-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" +
              std::to_string(getpid()));
    fs::remove_all(m_root);
    fs::create_directories(m_root);
  }
  void TearDown() override { fs::remove_all(m_root); }
  // Writes the relative path as the file's content, so the size equals the length of that path. A
  // backslash is an ordinary character to the file system here and stays part of the name.
  void Touch(const std::string& relative) {
    fs::create_directories((m_root / relative).parent_path());
    std::ofstream(m_root / relative) << relative;
  }
  // Returns the names in the order the search gives them, unsorted, so callers can check that
  // order. A search that finds nothing returns an empty list.
  std::vector<std::string> List(const std::string& pattern) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA data;
    HANDLE search = FindFirstFileA((m_root.string() + "\\" + pattern).c_str(), &data);
    if (search == INVALID_HANDLE_VALUE) return names;
    // The first call already delivered an entry, so it is stored before the next is asked for.
    do names.push_back(data.cFileName);
    while (FindNextFileA(search, &data));
    // Read before FindClose, which could replace the last error.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
    FindClose(search);
    return names;
  }
  fs::path m_root;
};

}  // namespace

TEST(Wildcards, FollowThePlatformRules) {
  // The less obvious rules: "*.*" also takes names without a dot, "report.*" takes plain "report",
  // letter case is ignored, and "?" needs exactly one character, so it refuses the empty name.
  const struct {
    const char* pattern;
    const char* name;
    bool match;
  } cases[] = {
      {"*.jpg", "a.jpg", true},       {"*.jpg", "Z.JPG", true},
      {"*.jpg", "a.jpeg", false},     {"*.jpg", "jpg", false},
      {"*.*", "README", true},        {"*.*", "a.b.c", true},
      {"*", "anything", true},        {"a?c", "abc", true},
      {"a?c", "ac", false},           {"*.PLG", "Vidmarrow.PLG", true},
      {"report.*", "report", true},   {"*a*b", "xxaxxb", true},
      {"*a*b", "xxaxxbx", false},     {"name.txt", "NAME.TXT", true},
      {"*.tar.gz", "x.tar.gz", true}, {"?", "", false},
  };
  for (const auto& c : cases) EXPECT_EQ(VrWildcardMatch(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
}

TEST_F(FolderTest, FindListsMatchesSortedWithoutRegardToCase) {
  for (const char* name : {"b.png", "Z.JPG", "a.jpg", "C.jpg", "notes"}) Touch(name);
  fs::create_directory(m_root / "sub.jpg");
  // Plain byte order would put "C.jpg" and "Z.JPG" before "a.jpg". Folders are matched like files,
  // and "." and ".." do not appear even for "*.*" below.
  EXPECT_EQ(List("*.jpg"), (std::vector<std::string>{"a.jpg", "C.jpg", "sub.jpg", "Z.JPG"}));
  EXPECT_EQ(List("*.*"), (std::vector<std::string>{"a.jpg", "b.png", "C.jpg", "notes", "sub.jpg", "Z.JPG"}));
  EXPECT_TRUE(List("*.gif").empty());
  WIN32_FIND_DATAA data;
  // The two failures are told apart by the last error: a folder with no match gives
  // ERROR_FILE_NOT_FOUND, a missing folder ERROR_PATH_NOT_FOUND.
  EXPECT_EQ(FindFirstFileA((m_root.string() + "/*.gif").c_str(), &data), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(FindFirstFileA((m_root.string() + "/missing/*").c_str(), &data), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
}

TEST_F(FolderTest, EntriesCarryKindSizeAndLinks) {
  Touch("file.txt");  // 8 bytes: its own name
  fs::create_directory(m_root / "dir");
  fs::create_directory_symlink(m_root / "dir", m_root / "linked");
  WIN32_FIND_DATAA data;
  HANDLE search = FindFirstFileA((m_root.string() + "/*").c_str(), &data);
  ASSERT_NE(search, INVALID_HANDLE_VALUE);
  // The checks rely on the sorted order: dir, file.txt, linked.
  EXPECT_STREQ(data.cFileName, "dir");
  EXPECT_EQ(data.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT),
            FILE_ATTRIBUTE_DIRECTORY);
  ASSERT_TRUE(FindNextFileA(search, &data));
  EXPECT_STREQ(data.cFileName, "file.txt");
  EXPECT_EQ(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY, 0u);
  EXPECT_EQ(data.nFileSizeLow, 8u);
  // The high half is zero only for the first seven minutes or so of 1601, so any real time sets
  // it.
  EXPECT_NE(data.ftLastWriteTime.dwHighDateTime, 0u);
  ASSERT_TRUE(FindNextFileA(search, &data));
  EXPECT_STREQ(data.cFileName, "linked");
  EXPECT_EQ(data.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT),
            FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT);
  EXPECT_FALSE(FindNextFileA(search, &data));
  EXPECT_TRUE(FindClose(search));
  // Closing the same search twice must be reported as a failure.
  EXPECT_FALSE(FindClose(search));
}

TEST_F(FolderTest, NamesHoldingABackslashAreNotListed) {
  // Taken as a path, the name would climb out of the folder.
  Touch("x/own.jpg");
  // This makes a single file directly in the root whose name contains backslashes; the next line
  // makes a folder of the same sort. Only "x" may be listed.
  Touch("x\\..\\..\\up.jpg");
  fs::create_directory(m_root / "x\\..\\..");
  EXPECT_EQ(List("*"), (std::vector<std::string>{"x"}));
}

TEST_F(FolderTest, EntryAttributesTakeALinkAsItself) {
  Touch("dir/file.txt");
  fs::create_directory_symlink(m_root / "dir", m_root / "linked");
  fs::create_symlink(m_root / "dir" / "file.txt", m_root / "file-link");
  const std::string root = m_root.string();
  // POSIX resolves a link when its path ends in a slash, so the trailing separator must be dropped
  // for the link itself to be seen. Links in the middle of a path are still followed, as the last
  // case shows.
  const struct {
    std::string path;
    DWORD kind;  // directory and link bits
  } cases[] = {
      {root + "/dir", FILE_ATTRIBUTE_DIRECTORY},
      {root + "\\dir\\", FILE_ATTRIBUTE_DIRECTORY},
      {root + "/linked", FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT},
      {root + "/linked/", FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT},  // not through it
      {root + "\\linked\\", FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT},
      {root + "/file-link", FILE_ATTRIBUTE_REPARSE_POINT},
      {root + "/linked/file.txt", 0},
  };
  for (const auto& c : cases) {
    const DWORD attributes = VrGetEntryAttributes(c.path.c_str());
    ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES) << c.path;
    EXPECT_EQ(attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT), c.kind) << c.path;
  }
  EXPECT_EQ(VrGetEntryAttributes((root + "/missing").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

// The steps build on each other: the folder is made, refused a second time, filled, and only
// removable once its file is gone.
TEST_F(FolderTest, AttributesAndFolderOperations) {
  const std::string dir = m_root.string() + "\\new";
  EXPECT_EQ(GetFileAttributesA(dir.c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_TRUE(CreateDirectoryA(dir.c_str(), nullptr));
  EXPECT_FALSE(CreateDirectoryA(dir.c_str(), nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  // Only the last part of a path is created; here the parent "a" does not exist, which is a
  // different error from an existing target.
  EXPECT_FALSE(CreateDirectoryA((dir + "\\a\\b").c_str(), nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  EXPECT_NE(GetFileAttributesA(dir.c_str()) & FILE_ATTRIBUTE_DIRECTORY, 0u);
  Touch("new/f");
  EXPECT_EQ(GetFileAttributesA((dir + "\\f").c_str()) & FILE_ATTRIBUTE_DIRECTORY, 0u);
  // A folder is not deleted as a file, and a folder that still holds "f" is not removed.
  EXPECT_FALSE(DeleteFileA(dir.c_str()));
  EXPECT_FALSE(RemoveDirectoryA(dir.c_str()));
  EXPECT_TRUE(DeleteFileA((dir + "\\f").c_str()));
  EXPECT_TRUE(RemoveDirectoryA(dir.c_str()));
}

TEST(TempPath, FollowsTmpdirWithATrailingSeparator) {
  const char* saved = std::getenv("TMPDIR");
  // Copied because the pointer from getenv may no longer be valid after setenv.
  const std::string keep = saved ? saved : "";
  setenv("TMPDIR", "/var/tmp/", 1);
  char buffer[MAX_PATH];
  // On success the length excludes the terminator: "/var/tmp/" is 9. When the buffer is too small,
  // the result includes it, hence 10 below.
  EXPECT_EQ(GetTempPathA(sizeof buffer, buffer), 9u);
  EXPECT_STREQ(buffer, "/var/tmp/");
  EXPECT_EQ(GetTempPathA(5, buffer), 10u);  // too small: the size needed
  unsetenv("TMPDIR");
  GetTempPathA(sizeof buffer, buffer);
  EXPECT_STREQ(buffer, "/tmp/");
  if (saved) setenv("TMPDIR", keep.c_str(), 1);
}

TEST(ShellFolders, ComeFromTheXdgDirectories) {
  const std::string home = std::getenv("HOME");
  char path[MAX_PATH];
  setenv("XDG_PICTURES_DIR", "/srv/pictures", 1);
  ASSERT_EQ(SHGetFolderPathA(nullptr, CSIDL_MYPICTURES, nullptr, 0, path), S_OK);
  EXPECT_STREQ(path, "/srv/pictures");
  unsetenv("XDG_PICTURES_DIR");
  ASSERT_EQ(SHGetFolderPathA(nullptr, CSIDL_PERSONAL, nullptr, 0, path), S_OK);
  // rfind from position 0 matches only at the start, so this tests that the path begins with the
  // home folder.
  EXPECT_TRUE(std::string(path).rfind(home, 0) == 0) << path;
  // The create flag is combined with the folder id, and the folder must exist afterwards.
  ASSERT_EQ(SHGetFolderPathA(nullptr, CSIDL_COMMON_APPDATA | CSIDL_FLAG_CREATE, nullptr, 0, path), S_OK);
  EXPECT_NE(GetFileAttributesA(path), INVALID_FILE_ATTRIBUTES);
  ASSERT_EQ(SHGetFolderPathA(nullptr, CSIDL_PROGRAM_FILES_COMMON, nullptr, 0, path), S_OK);
  EXPECT_EQ(std::string(path), std::string(VR_BIN_DIR) + "/Common Files");
  EXPECT_EQ(SHGetFolderPathA(nullptr, 0x7777, nullptr, 0, path), E_FAIL);
}
