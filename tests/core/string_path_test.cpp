/*
 * Checks how ClString splits a path into folder, name and extension, writing the part to a string
 * that may be the source itself.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/string.h"

// The folder ends with the last slash, backslash or colon and keeps it. The extension starts at
// the last dot after that, so show.tar.vxp gives show.tar, while the dot in dir.d/name does not
// count.
TEST(StringPath, FileNameAndFolder) {
  struct Case {
    const char* path;
    const char* name;
    const char* nameWithExtension;
    const char* folder;
  } cases[] = {
      {"C:\\Pictures\\Holiday\\beach.jpg", "beach", "beach.jpg", "C:\\Pictures\\Holiday\\"},
      {"/home/u/show.tar.vxp", "show.tar", "show.tar.vxp", "/home/u/"},
      {"mixed/sub\\clip.wav", "clip", "clip.wav", "mixed/sub\\"},
      {"C:file.txt", "file", "file.txt", "C:"},
      {"file.txt", "file", "file.txt", ""},
      {"noext", "noext", "noext", ""},
      {"dir/.hidden", "", ".hidden", "dir/"},
      {"dir.d/name", "name", "name", "dir.d/"},
      {"dir/", "", "", "dir/"},
      {"", "", "", ""},
  };
  for (const Case& c : cases) {
    const ClString path(c.path);
    ClString out;
    path.FileName(out, FALSE);
    EXPECT_STREQ(out, c.name) << c.path;
    EXPECT_STREQ(path.GetFileName(out, TRUE), c.nameWithExtension) << c.path;
    path.Folder(out);
    EXPECT_STREQ(out, c.folder) << c.path;
  }
}

TEST(StringPath, NamesLongerThanAnyFixedPartStayWhole) {
  const std::string name(400, 'n');
  const std::string folder = "/" + std::string(300, 'd') + "/";
  const ClString path((folder + name + ".jpeg").c_str());
  ClString out;
  EXPECT_EQ(std::string(path.GetFileName(out, FALSE).GetText()), name);
  EXPECT_EQ(std::string(path.GetFileName(out, TRUE).GetText()), name + ".jpeg");
  path.Folder(out);
  EXPECT_EQ(std::string(out.GetText()), folder);
}

TEST(StringPath, OutputMayBeTheStringItself) {
  ClString s("a\\b\\c.txt");
  s.Folder(s);
  EXPECT_STREQ(s, "a\\b\\");
  // The full path is set again because Folder has already cut s down.
  s = "a\\b\\c.txt";
  s.FileName(s, TRUE);
  EXPECT_STREQ(s, "c.txt");
}
