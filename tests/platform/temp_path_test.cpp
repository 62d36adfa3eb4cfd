#include "platform/temp_path.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A user id that is not ours, for folders another user made.
constexpr uid_t kOtherUser = 4242;

class PrivateFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_root = fs::path(VR_BIN_DIR) / ".." / "test-tmp" / ("private-" + std::to_string(getpid()));
    fs::remove_all(m_root);
    fs::create_directories(m_root);
  }
  void TearDown() override {
    while (!m_children.empty()) Kill(m_children.front());
    for (const int channel : m_channels) ::close(channel);
    fs::remove_all(m_root);
  }

  // A folder with exactly these permissions (the process mask set aside).
  std::string Folder(const std::string& name, mode_t mode) const {
    const std::string path = (m_root / name).string();
    EXPECT_EQ(mkdir(path.c_str(), 0700), 0);
    EXPECT_EQ(chmod(path.c_str(), mode), 0);
    return path;
  }

  // Marks the folder `at` as a fresh folder of the program's own.
  static void Mark(const std::string& at) { std::ofstream(at + "/" + kFreshFolderMark) << ""; }

  // A private folder at `at`, given to another user where this one may
  // (root only).
  void OtherUsersFolder(const std::string& at, bool root) const {
    Folder(fs::path(at).filename(), 0700);
    if (root) {
      EXPECT_EQ(chown(at.c_str(), kOtherUser, kOtherUser), 0);
    }
  }

  // Starts a process that takes a fresh folder in the root (its usual name
  // `name` is taken), puts a file and a folder with a file in it, and runs
  // until it is killed (or this process ends). The folder's path, empty
  // when none was made; the process is in m_children.
  std::string StartHolder(const std::string& name) {
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return std::string();
    const pid_t child = fork();
    if (child == 0) {
      ::close(ends[0]);
      const std::string made = VrMakePrivateFolder(m_root.string(), name);
      if (!made.empty()) {
        std::ofstream(made + "/tlvtmp1.jpg") << "photo";
        fs::create_directories(made + "/inner");
        std::ofstream(made + "/inner/tlvtmp2.wav") << "sound";
      }
      const std::string told = made + "\n";
      if (write(ends[1], told.data(), told.size()) != static_cast<ssize_t>(told.size())) _exit(1);
      char byte;
      while (read(ends[1], &byte, 1) > 0) {
      }
      _exit(0);
    }
    ::close(ends[1]);
    if (child < 0) {
      ::close(ends[0]);
      return std::string();
    }
    m_children.push_back(child);
    std::string told;
    char byte;
    while (read(ends[0], &byte, 1) == 1 && byte != '\n') told += byte;
    m_channels.push_back(ends[0]);
    return told;
  }

  // Kills a process StartHolder started and waits for its end. Whether the
  // kill ended it.
  bool Kill(pid_t child) {
    kill(child, SIGKILL);
    int status = 0;
    const bool killed = waitpid(child, &status, 0) == child && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    std::erase(m_children, child);
    return killed;
  }

  fs::path m_root;
  std::vector<pid_t> m_children;
  std::vector<int> m_channels;
};

TEST_F(PrivateFolderTest, AMissingFolderIsMadeForTheOwnerAloneAndKept) {
  const std::string made = VrMakePrivateFolder(m_root.string() + "/", "store");
  EXPECT_EQ(made, (m_root / "store").string());
  struct stat info;
  ASSERT_EQ(lstat(made.c_str(), &info), 0);
  EXPECT_TRUE(S_ISDIR(info.st_mode));
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  EXPECT_TRUE(fs::is_empty(made)) << "only a fresh folder is marked";
  std::ofstream(made + "/kept.jpg") << "photo";
  EXPECT_EQ(VrMakePrivateFolder(m_root.string(), "store"), made);  // ours already: used as it is
  EXPECT_TRUE(fs::exists(made + "/kept.jpg"));
  EXPECT_EQ(VrMakePrivateFolder((m_root / "missing").string(), "store"), "");
  EXPECT_EQ(VrMakePrivateFolder("", "store"), "");
  EXPECT_FALSE(VrIsPrivateFolder(nullptr));
  EXPECT_FALSE(VrIsPrivateFolder((m_root / "missing").c_str()));
}

// A folder of ours that others could read but never write in (as runs made
// it before it was private) is closed to them and used.
TEST_F(PrivateFolderTest, OurFolderThatOthersCouldOnlyReadIsClosedAndUsed) {
  const std::string older = Folder("older", 0755);
  std::ofstream(older + "/stale.jpg") << "photo";
  EXPECT_FALSE(VrIsPrivateFolder(older.c_str()));
  EXPECT_EQ(VrMakePrivateFolder(m_root.string(), "older"), older);
  struct stat info;
  ASSERT_EQ(stat(older.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  EXPECT_TRUE(fs::exists(older + "/stale.jpg"));
}

// Whatever stands at the name and is not the user's alone is left as it is,
// and a fresh folder of the user's own is made beside it, once per call.
TEST_F(PrivateFolderTest, ANameTakenByAnythingNotOursAloneIsNotUsed) {
  const bool root = geteuid() == 0;  // only root can give a folder to another user
  const std::string own = Folder("own", 0700);
  const struct {
    const char* name;
    std::function<void(const std::string&)> make;
  } cases[] = {
      {"another user's", [&](const std::string& at) { OtherUsersFolder(at, root); }},
      {"open to all", [&](const std::string& at) { Folder(fs::path(at).filename(), 0777); }},
      {"open to the group", [&](const std::string& at) { Folder(fs::path(at).filename(), 0770); }},
      {"others may write, not read", [&](const std::string& at) { Folder(fs::path(at).filename(), 0733); }},
      {"a link to a folder of ours", [&](const std::string& at) { fs::create_directory_symlink(own, at); }},
      {"a dangling link", [&](const std::string& at) { fs::create_directory_symlink(m_root / "nowhere", at); }},
      {"a file", [&](const std::string& at) { std::ofstream(at) << "not a folder"; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (std::string(c.name) == "another user's" && !root) continue;
    const std::string name = std::string("taken-") + std::to_string(&c - cases);
    const std::string fixed = (m_root / name).string();
    c.make(fixed);
    EXPECT_FALSE(VrIsPrivateFolder(fixed.c_str()));
    const std::string fresh = VrMakePrivateFolder(m_root.string(), name);
    ASSERT_NE(fresh, "");
    EXPECT_NE(fresh, fixed);
    EXPECT_EQ(fresh.rfind(fixed + "-", 0), 0u) << fresh;
    EXPECT_TRUE(VrIsPrivateFolder(fresh.c_str()));
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(fresh + "/" + kFreshFolderMark)));
    const std::string again = VrMakePrivateFolder(m_root.string(), name);
    EXPECT_TRUE(VrIsPrivateFolder(again.c_str()));
    EXPECT_NE(again, fresh) << "a fresh folder is nobody else's";
  }
  EXPECT_TRUE(fs::is_empty(own)) << "the linked folder is left alone";
  EXPECT_FALSE(fs::exists(m_root / "nowhere"));
}

// A private folder goes with everything it holds: files, the folders in it,
// links as links (what they lead to stays). A path that is a link, a folder
// not ours alone, a file, a missing name is left as it is.
TEST_F(PrivateFolderTest, RemovingAPrivateFolderTakesWhatItHoldsAndFollowsNoLink) {
  const std::string outside = Folder("outside", 0700);
  std::ofstream(outside + "/kept.jpg") << "photo";
  const std::string fresh = Folder("fresh", 0700);
  std::ofstream(fresh + "/tlvtmp1.jpg") << "photo";
  fs::create_directories(fresh + "/inner/deeper");
  std::ofstream(fresh + "/inner/deeper/tlvtmp2.wav") << "sound";
  fs::create_directory_symlink(outside, fresh + "/to-folder");
  fs::create_symlink(outside + "/kept.jpg", fresh + "/inner/to-file");
  EXPECT_TRUE(VrRemovePrivateFolder((fresh + "/").c_str()));
  EXPECT_FALSE(fs::exists(fs::symlink_status(fresh)));
  EXPECT_TRUE(fs::exists(outside + "/kept.jpg"));

  const bool root = geteuid() == 0;  // only root can give a folder to another user
  const struct {
    const char* name;
    std::function<std::string()> make;
  } kept[] = {
      {"a link to a folder of ours",
       [&] {
         fs::create_directory_symlink(outside, m_root / "link");
         return (m_root / "link").string();
       }},
      {"open to all", [&] { return Folder("open", 0777); }},
      {"open to the group", [&] { return Folder("group", 0770); }},
      {"another user's",
       [&] {
         const std::string at = Folder("other", 0700);
         if (root) {
           EXPECT_EQ(chown(at.c_str(), kOtherUser, kOtherUser), 0);
         }
         return at;
       }},
      {"a file",
       [&] {
         std::ofstream(m_root / "file") << "not a folder";
         return (m_root / "file").string();
       }},
  };
  for (const auto& c : kept) {
    SCOPED_TRACE(c.name);
    if (std::string(c.name) == "another user's" && !root) continue;
    const std::string path = c.make();
    if (fs::is_directory(fs::symlink_status(path))) std::ofstream(path + "/kept.jpg") << "photo";
    EXPECT_FALSE(VrRemovePrivateFolder(path.c_str()));
    EXPECT_TRUE(fs::exists(fs::symlink_status(path)));
  }
  EXPECT_TRUE(fs::exists(outside + "/kept.jpg"));
  EXPECT_FALSE(VrRemovePrivateFolder((m_root / "missing").c_str()));
  EXPECT_FALSE(VrRemovePrivateFolder(""));
  EXPECT_FALSE(VrRemovePrivateFolder(nullptr));
}

// A fresh folder is held by the process that made it for as long as that
// process runs: a later start removes it, with what it holds, only once the
// process has ended without removing it (killed here), and follows no link
// out of it. The folder this process holds stays too.
TEST_F(PrivateFolderTest, AFreshFolderGoesAtTheNextStartOnlyOnceItsProcessHasEnded) {
  std::ofstream(m_root / "store") << "the usual name taken";
  const std::string outside = Folder("outside", 0700);
  std::ofstream(outside + "/kept.jpg") << "photo";
  const std::string killed = StartHolder("store");
  const std::string living = StartHolder("store");
  ASSERT_EQ(m_children.size(), 2u);
  for (const std::string& made : {killed, living}) {
    ASSERT_EQ(made.rfind((m_root / "store-").string(), 0), 0u) << made;
    ASSERT_TRUE(fs::exists(made + "/inner/tlvtmp2.wav"));
  }
  fs::create_directory_symlink(outside, killed + "/to-folder");
  fs::create_symlink(outside + "/kept.jpg", killed + "/inner/to-file");
  const std::string own = VrMakePrivateFolder(m_root.string(), "store");
  ASSERT_EQ(own.rfind((m_root / "store-").string(), 0), 0u) << own;

  EXPECT_EQ(VrRemoveEndedFreshFolders(m_root.string(), "store"), 0);
  EXPECT_TRUE(fs::exists(killed + "/inner/tlvtmp2.wav"));
  EXPECT_TRUE(fs::exists(living + "/inner/tlvtmp2.wav"));

  ASSERT_TRUE(Kill(m_children.front()));
  EXPECT_EQ(VrRemoveEndedFreshFolders(m_root.string() + "/", "store"), 1);
  EXPECT_FALSE(fs::exists(fs::symlink_status(killed)));
  EXPECT_TRUE(fs::exists(living + "/inner/tlvtmp2.wav"));
  EXPECT_TRUE(VrIsPrivateFolder(own.c_str()));
  EXPECT_EQ(fs::file_size(outside + "/kept.jpg"), 5u);
  EXPECT_TRUE(fs::is_regular_file(m_root / "store"));

  ASSERT_TRUE(Kill(m_children.front()));
  EXPECT_EQ(VrRemoveEndedFreshFolders(m_root.string(), "store"), 1);
  EXPECT_FALSE(fs::exists(fs::symlink_status(living)));
  EXPECT_TRUE(VrIsPrivateFolder(own.c_str()));
  EXPECT_TRUE(VrRemovePrivateFolder(own.c_str()));
}

// Only a marked private folder of ours with a fresh name goes; a link with
// such a name is not followed to the folder it leads to, even one that would
// go. A folder without the mark is not the program's to remove, however it
// is named and though nobody holds it: the user's own, or one an earlier
// version made (it held no lock, and may be in use). A mark counts only as
// a file in the folder itself.
TEST_F(PrivateFolderTest, OnlyEndedMarkedFreshFoldersOfOursGo) {
  const bool root = geteuid() == 0;  // only root can give a folder to another user
  const std::string outside = Folder("outside", 0700);
  std::ofstream(outside + "/kept.jpg") << "photo";
  Mark(outside);
  const std::string ended = Folder("store-Ab12Cd", 0700);
  Mark(ended);
  std::ofstream(ended + "/tlvtmp1.jpg") << "photo";
  fs::create_directories(ended + "/inner/deeper");
  const struct {
    const char* what;
    const char* name;
    std::function<void(const std::string&)> make;
  } kept[] = {
      {"a link to a marked folder of ours", "store-link00",
       [&](const std::string& at) { fs::create_directory_symlink(outside, at); }},
      {"another user's", "store-other0",
       [&](const std::string& at) {
         OtherUsersFolder(at, root);
         Mark(at);
       }},
      {"open to all", "store-open00", [&](const std::string& at) { Mark(Folder(fs::path(at).filename(), 0777)); }},
      {"open to the group", "store-group0",
       [&](const std::string& at) { Mark(Folder(fs::path(at).filename(), 0750)); }},
      {"a file", "store-file00", [&](const std::string& at) { std::ofstream(at) << "not a folder"; }},
      {"the user's own, unmarked", "store-backup",
       [&](const std::string& at) { std::ofstream(Folder(fs::path(at).filename(), 0700) + "/notes.txt") << "mine"; }},
      {"an earlier version's, unmarked and not held", "store-Older1",
       [&](const std::string& at) {
         Folder(fs::path(at).filename(), 0700);
         fs::create_directories(at + "/inner");
         std::ofstream(at + "/inner/tlvtmp2.wav") << "sound";
       }},
      {"a mark that is a link to a mark", "store-mlink0",
       [&](const std::string& at) {
         Folder(fs::path(at).filename(), 0700);
         fs::create_symlink(outside + "/" + kFreshFolderMark, at + "/" + kFreshFolderMark);
       }},
      {"a mark that is a folder", "store-mdir00",
       [&](const std::string& at) {
         Folder(fs::path(at).filename(), 0700);
         fs::create_directory(at + "/" + kFreshFolderMark);
       }},
  };
  std::vector<std::string> keptPaths;
  for (const auto& c : kept) {
    if (std::string(c.what) == "another user's" && !root) continue;
    const std::string at = (m_root / c.name).string();
    c.make(at);
    if (fs::is_directory(fs::symlink_status(at))) std::ofstream(at + "/tlvtmp1.jpg") << "photo";
    keptPaths.push_back(at);
  }
  // Names that are not the fresh names of "store".
  for (const char* name : {"store", "store-Ab12", "store-Ab12Cd3", "store-Ab_2Cd", "other-Ab12Cd", "storeXAb12Cd"}) {
    const std::string at = Folder(name, 0700);
    Mark(at);
    std::ofstream(at + "/tlvtmp1.jpg") << "photo";
    keptPaths.push_back(at);
  }

  EXPECT_EQ(VrRemoveEndedFreshFolders(m_root.string(), "store"), 1);
  EXPECT_FALSE(fs::exists(fs::symlink_status(ended)));
  for (const std::string& path : keptPaths) {
    SCOPED_TRACE(path);
    EXPECT_TRUE(fs::exists(fs::symlink_status(path)));
    if (fs::is_directory(fs::symlink_status(path))) {
      EXPECT_TRUE(fs::exists(path + "/tlvtmp1.jpg"));
    }
  }
  EXPECT_TRUE(fs::exists(outside + "/kept.jpg"));
  EXPECT_EQ(VrRemoveEndedFreshFolders((m_root / "missing").string(), "store"), 0);
  EXPECT_EQ(VrRemoveEndedFreshFolders("", "store"), 0);
  EXPECT_EQ(VrRemoveEndedFreshFolders(m_root.string(), ""), 0);
}

}  // namespace
