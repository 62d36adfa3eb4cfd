#include "platform/regular_file.h"

#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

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
    EXPECT_EQ(OpenedDuring(Path(c.target), [&] { VrCopyRegularFile(Path(c.name).c_str(), Path("copy").c_str()); }),
              c.opened);
  }
}

// A copy goes through the gate: the file's bytes, replacing what was there;
// nothing from a FIFO, a device or a missing file.
TEST_F(RegularFileTest, ACopyTakesOnlyARegularFile) {
  std::string bytes(200 * 1024, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 + i / 256);
  std::ofstream(Path("photo.jpg"), std::ios::binary) << bytes;
  std::ofstream(Path("copy.jpg")) << "an older, longer copy that must go entirely";
  ASSERT_TRUE(VrCopyRegularFile(Path("photo.jpg").c_str(), Path("copy.jpg").c_str()));
  std::ifstream copied(Path("copy.jpg"), std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(copied), {}), bytes);

  ASSERT_EQ(mkfifo(Path("fifo.jpg").c_str(), 0600), 0);
  for (const std::string& from : {Path("fifo.jpg"), std::string("/dev/zero"), Path("missing.jpg")}) {
    bool copied = true;
    ASSERT_TRUE(vrtest::EndsInTime(
        [from, to = Path("other.jpg")] { return VrCopyRegularFile(from.c_str(), to.c_str()); }, &copied))
        << from << " held the copy";
    EXPECT_FALSE(copied) << from;
  }
  EXPECT_FALSE(VrCopyRegularFile(Path("photo.jpg").c_str(), Path("no-folder/copy.jpg").c_str()));
}

}  // namespace
