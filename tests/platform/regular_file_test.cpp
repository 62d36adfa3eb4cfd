#include "platform/regular_file.h"

#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "support/file_contents.h"
#include "support/not_files.h"

namespace fs = std::filesystem;

namespace {

class RegularFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_root = fs::path(VR_BIN_DIR) / ".." / "test-tmp" / ("regular-" + std::to_string(getpid()));
    fs::remove_all(m_root);
    fs::create_directories(m_root);
  }
  void TearDown() override { fs::remove_all(m_root); }
  std::string Path(const char* name) const { return (m_root / name).string(); }

  fs::path m_root;
};

// Only a regular file (or a link to one) is opened; every other entry is
// refused at once, a FIFO without a writer and a terminal device included,
// which a plain open or read would wait on for ever.
TEST_F(RegularFileTest, OnlyRegularFilesOpenAndNothingElseBlocks) {
  std::ofstream(Path("photo.jpg")) << "bytes";
  fs::create_symlink(Path("photo.jpg"), Path("link.jpg"));
  ASSERT_EQ(mkfifo(Path("fifo.jpg").c_str(), 0600), 0);
  fs::create_directory(Path("folder.jpg"));
  fs::create_symlink("/dev/ptmx", Path("device.jpg"));

  for (const char* name : {"photo.jpg", "link.jpg"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(VrIsRegularFile(Path(name).c_str()));
    const int fd = VrOpenRegularFile(Path(name).c_str());
    ASSERT_GE(fd, 0);
    uint64_t size = 0;
    EXPECT_TRUE(VrRegularFileSize(fd, &size));
    EXPECT_EQ(size, 5u);
    char text[8] = {};
    EXPECT_EQ(read(fd, text, sizeof text), 5);  // blocking mode is back, reads work
    close(fd);
    FILE* stream = VrOpenRegularFileStream(Path(name).c_str());
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(std::fread(text, 1, sizeof text, stream), 5u);
    std::fclose(stream);
  }
  for (const char* name : {"fifo.jpg", "folder.jpg", "device.jpg", "missing.jpg"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(VrIsRegularFile(Path(name).c_str()));
    EXPECT_EQ(VrOpenRegularFile(Path(name).c_str()), -1);
    EXPECT_EQ(VrOpenRegularFile(Path(name).c_str(), true), -1);
    EXPECT_EQ(VrOpenRegularFileStream(Path(name).c_str()), nullptr);
  }
  EXPECT_EQ(VrOpenRegularFile("/dev/zero"), -1);
  EXPECT_EQ(VrOpenRegularFile(""), -1);
  EXPECT_FALSE(VrIsRegularFile(nullptr));
}

// Whether `path` (the entry a name leads to) was opened while `call` ran.
bool OpenedDuring(const std::string& path, const std::function<void()>& call) {
  const int watcher = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  EXPECT_GE(watcher, 0);
  EXPECT_GE(inotify_add_watch(watcher, path.c_str(), IN_OPEN), 0) << path;
  call();
  alignas(inotify_event) char events[4096];
  const bool opened = read(watcher, events, sizeof events) > 0;
  close(watcher);
  return opened;
}

// The name is checked before it is opened: an entry that is no regular file
// is never opened at all (as a device would be, with the effects opening
// one has), by its own name or through a link; a regular one is.
TEST_F(RegularFileTest, NothingButARegularFileIsEverOpened) {
  std::ofstream(Path("photo.jpg")) << "bytes";
  ASSERT_EQ(mkfifo(Path("fifo.jpg").c_str(), 0600), 0);
  fs::create_symlink(Path("fifo.jpg"), Path("fifo-link.jpg"));
  const struct {
    const char* name;
    const char* target;
    bool opened;
  } cases[] = {
      {"photo.jpg", "photo.jpg", true},
      {"fifo.jpg", "fifo.jpg", false},
      {"fifo-link.jpg", "fifo.jpg", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (bool writable : {false, true}) {
      int fd = -1;
      EXPECT_EQ(OpenedDuring(Path(c.target), [&] { fd = VrOpenRegularFile(Path(c.name).c_str(), writable); }),
                c.opened);
      EXPECT_EQ(fd >= 0, c.opened);
      if (fd >= 0) close(fd);
    }
    const int copy = VrCreateNewFile(Path((std::string("copy-of-") + c.name).c_str()).c_str());
    ASSERT_GE(copy, 0);
    EXPECT_EQ(OpenedDuring(Path(c.target), [&] { VrCopyRegularFile(Path(c.name).c_str(), copy); }), c.opened);
    close(copy);
  }
}

// A copy goes through the gate, into the file just made for it: the file's
// bytes; nothing from a FIFO, a device or a missing file.
TEST_F(RegularFileTest, ACopyTakesOnlyARegularFile) {
  std::string bytes(200 * 1024, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 + i / 256);
  std::ofstream(Path("photo.jpg"), std::ios::binary) << bytes;
  const int copy = VrCreateNewFile(Path("copy.jpg").c_str());
  ASSERT_GE(copy, 0);
  ASSERT_TRUE(VrCopyRegularFile(Path("photo.jpg").c_str(), copy));
  close(copy);
  EXPECT_EQ(vrtest::ReadFileText(Path("copy.jpg")), bytes);

  ASSERT_EQ(mkfifo(Path("fifo.jpg").c_str(), 0600), 0);
  const int other = VrCreateNewFile(Path("other.jpg").c_str());
  ASSERT_GE(other, 0);
  for (const std::string& from : {Path("fifo.jpg"), std::string("/dev/zero"), Path("missing.jpg")}) {
    bool copied = true;
    ASSERT_TRUE(vrtest::EndsInTime([from, other] { return VrCopyRegularFile(from.c_str(), other); }, &copied))
        << from << " held the copy";
    EXPECT_FALSE(copied) << from;
  }
  close(other);
  EXPECT_EQ(fs::file_size(Path("other.jpg")), 0u);
  EXPECT_FALSE(VrCopyRegularFile(Path("photo.jpg").c_str(), -1));
}

// A new file is made only where nothing stands: not over a file, nor through
// a link (to a file, or dangling where the link would create one), and
// readable by its owner alone.
TEST_F(RegularFileTest, ANewFileIsNeverAnExistingNameNorALink) {
  std::ofstream(Path("mine.txt")) << "keep";
  fs::create_symlink(Path("mine.txt"), Path("link.jpg"));
  fs::create_symlink(Path("planted.txt"), Path("dangling.jpg"));
  for (const char* name : {"mine.txt", "link.jpg", "dangling.jpg"}) {
    SCOPED_TRACE(name);
    errno = 0;
    EXPECT_EQ(VrCreateNewFile(Path(name).c_str()), -1);
    EXPECT_EQ(errno, EEXIST);
  }
  EXPECT_EQ(vrtest::ReadFileText(Path("mine.txt")), "keep");
  EXPECT_FALSE(fs::exists(Path("planted.txt")));
  EXPECT_EQ(VrCreateNewFile(Path("no-folder/new.jpg").c_str()), -1);
  const int fd = VrCreateNewFile(Path("new.jpg").c_str());
  ASSERT_GE(fd, 0);
  struct stat info;
  ASSERT_EQ(fstat(fd, &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  close(fd);
}

// Sources that end early while they are copied: the copy fails, whatever
// came before is for the caller to remove.
std::string g_shrinking;
int g_reads = 0;

ssize_t ShrinkAfterFirstRead(int fd, void* buffer, size_t size) {
  if (++g_reads == 2) {
    EXPECT_EQ(truncate(g_shrinking.c_str(), 70 * 1024), 0);
  }
  return read(fd, buffer, size);
}
ssize_t ShrinkBeforeAnyRead(int fd, void* buffer, size_t size) {
  if (++g_reads == 1) {
    EXPECT_EQ(truncate(g_shrinking.c_str(), 0), 0);
  }
  return read(fd, buffer, size);
}
ssize_t FailSecondRead(int fd, void* buffer, size_t size) {
  if (++g_reads == 2) {
    errno = EIO;
    return -1;
  }
  return read(fd, buffer, size);
}

TEST_F(RegularFileTest, ACopyThatFallsShortOfTheOpenedSizeFails) {
  const std::string bytes(300 * 1024, 'p');
  const struct {
    const char* name;
    VrCopyRead read;
  } cases[] = {
      {"shrinks mid-copy", ShrinkAfterFirstRead},
      {"emptied before the first read", ShrinkBeforeAnyRead},
      {"a read fails", FailSecondRead},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    g_shrinking = Path("card.jpg");
    std::ofstream(g_shrinking, std::ios::binary) << bytes;
    g_reads = 0;
    const std::string target = Path((std::string(c.name) + ".jpg").c_str());
    const int copy = VrCreateNewFile(target.c_str());
    ASSERT_GE(copy, 0);
    VrSetCopyReadForTests(c.read);
    EXPECT_FALSE(VrCopyRegularFile(g_shrinking.c_str(), copy));
    VrSetCopyReadForTests(nullptr);
    close(copy);
    EXPECT_LT(fs::file_size(target), bytes.size());
  }
  // The system's read again: a whole copy.
  std::ofstream(g_shrinking, std::ios::binary) << bytes;
  const int copy = VrCreateNewFile(Path("whole.jpg").c_str());
  ASSERT_TRUE(VrCopyRegularFile(g_shrinking.c_str(), copy));
  close(copy);
  EXPECT_EQ(fs::file_size(Path("whole.jpg")), bytes.size());
}

}  // namespace
