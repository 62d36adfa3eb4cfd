#include "platform/regular_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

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

}  // namespace
