/*
 * Checks the container format from both sides: nodes write and read values, and the tests compare
 * or patch the raw bytes. The file starts with a 16-byte header holding a signature, the table
 * offset at byte 4, the entry count at byte 8 and the start of the data at byte 12. Table entries
 * take 16 bytes, and block offsets in them count from the start of the data. Nodes share the open
 * file and keep it alive, so the final writing and compaction happen when the last holder lets go.
 * Many tests therefore use inner blocks to close the file before looking at it.
 */
#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "core/store/store_file.h"
#include "store_test_util.h"
#include "support/file_contents.h"

using namespace storetest;

namespace {

// The root directory block of a node holding one named item, entry 1.
Bytes RootWithOneItem(char name) {
  // Builds a header of 12 bytes, eight slots of 12 bytes and the names area. With a one-letter
  // name that is 12 + 96 + 3 = 111 bytes. The name offset of 1 counts from the names area, whose
  // first byte is unused.
  Bytes block;
  Put32(block, {1, 1, 12 + 96});                     // items, named items, names offset
  Put32(block, {1, 0xFFFFFFFEu, 1});                 // entry, number, name offset
  block.resize(12 + 96, 0);                          // seven unused slots, zeroed
  block.insert(block.end(), {0, uint8_t(name), 0});  // unused byte, then the name
  return block;
}

Bytes FileWithOneValue(char name, std::initializer_list<uint32_t> valueEntry, const Bytes& data) {
  const Bytes root = RootWithOneItem(name);
  Bytes file = {'T', 'C', 'L', 'A'};
  // The table starts at 16 and has two entries, so the data starts at 16 + 2 * 16 = 48. Entry 0 is
  // the root directory at data offset 0, and entry 1 is the value.
  Put32(file, {16, 2, 48});
  Put32(file, {1, 0xFFFFFFFFu, 0, uint32_t(root.size())});
  Put32(file, valueEntry);
  file.insert(file.end(), root.begin(), root.end());
  file.insert(file.end(), data.begin(), data.end());
  return file;
}

// Names that start with a dot are not counted, which leaves out the "." and ".." entries.
int CountFiles(const std::string& folder) {
  int files = 0;
  DIR* dir = opendir(folder.c_str());
  while (dirent* entry = readdir(dir)) files += entry->d_name[0] != '.';
  closedir(dir);
  return files;
}

class ContainerFileTest : public ::testing::Test {
 protected:
  // path is built from folder, so folder must stay declared first.
  TempFolder folder;
  std::string path = folder.File("doc.taf");
};

TEST_F(ContainerFileTest, EmptyNewContainerIsTheSixteenByteHeader) {
  {
    CTAFContainerFilePtr file = OpenContainer(path, CTAFContainerFile::kModeNew);
    ASSERT_TRUE(file);
  }
  // Signature, table offset 16, no entries, data start 16.
  const Bytes expected = {0x54, 0x43, 0x4C, 0x41, 0x10, 0, 0, 0, 0, 0, 0, 0, 0x10, 0, 0, 0};
  EXPECT_EQ(vrtest::ReadFileBytes(path), expected);

  CTAFContainerFilePtr readOnly = OpenContainer(path, 0);
  ASSERT_TRUE(readOnly);
  EXPECT_EQ(readOnly->GetDirectory(0), nullptr);
  readOnly.reset();
  CTAFContainerFilePtr writable = OpenContainer(path, CTAFContainerFile::kModeWrite);
  ASSERT_TRUE(writable);
  // A writable open creates the missing root directory on demand, whereas the read-only open above
  // finds none.
  CTAFNodeRef root(ContainerRoot(writable.get(), 0));
  ASSERT_TRUE(root);
  char name[32];
  EXPECT_FALSE(root->GetValueName(0, name, sizeof(name)));
  EXPECT_FALSE(root->GetChildName(0, name, sizeof(name)));
}

TEST_F(ContainerFileTest, OneValueFilesHaveTheExpectedLayout) {
  {
    CTAFContainerFilePtr file = OpenContainer(path, CTAFContainerFile::kModeNew);
    CTAFNodeRef root(ContainerRoot(file.get(), 0));
    ASSERT_TRUE(root->SetString("x", "ab"));
  }
  // The text follows the 111-byte root block, so its offset is 111 and its size 3 with the
  // terminator. The file has 48 + 111 + 3 = 162 bytes.
  Bytes expected = FileWithOneValue('x', {6, 0, 111, 3}, {'a', 'b', 0});
  EXPECT_EQ(expected.size(), 162u);
  EXPECT_EQ(vrtest::ReadFileBytes(path), expected);

  {
    // kModeNew replaces the file left by the first half of the test.
    CTAFContainerFilePtr file = OpenContainer(path, CTAFContainerFile::kModeNew);
    CTAFNodeRef root(ContainerRoot(file.get(), 0));
    ASSERT_TRUE(root->SetDword("n", 5));
  }
  // A DWORD is held in the table entry itself, in the place of the offset, and needs no data
  // block: 48 + 111 = 159 bytes.
  expected = FileWithOneValue('n', {2, 0, 5, 0}, {});
  EXPECT_EQ(expected.size(), 159u);
  EXPECT_EQ(vrtest::ReadFileBytes(path), expected);
}

// A document with some of everything, written and closed.
void WriteSampleDocument(const std::string& path) {
  CTAFContainerFilePtr file = OpenContainer(path, CTAFContainerFile::kModeNew);
  CTAFNodeRef root(ContainerRoot(file.get(), 0));
  root->SetString("Title", "Holiday");
  root->SetDword("Count", 3);
  root->SetDouble("Length", 12.5);
  CTAFNodeRef scenes(root->OpenOrCreateChild("Scenes"));
  for (int i = 0; i < 3; ++i) {
    char name[16];
    std::snprintf(name, sizeof(name), "Scene%d", i);
    CTAFNodeRef scene(scenes->OpenOrCreateChild(name));
    scene->SetQword("Start", 27000000ull * i);
    // Stores the 6 letters of "Scene0" and so on, without a terminator.
    scene->SetBinary("Data", name, 6);
  }
}

TEST_F(ContainerFileTest, ChangingOneDwordRewritesFourBytes) {
  WriteSampleDocument(path);
  const Bytes before = vrtest::ReadFileBytes(path);
  {
    CTAFContainerFilePtr file = OpenContainer(path, CTAFContainerFile::kModeWrite);
    CTAFNodeRef root(ContainerRoot(file.get(), 0));
    // The old value 3 is stored as 03 00 00 00 and the new one as 04 03 02 01, so all four bytes
    // differ. The value sits in its table entry, so nothing else has to move.
    ASSERT_TRUE(root->SetDword("Count", 0x01020304));
  }
  const Bytes after = vrtest::ReadFileBytes(path);
  ASSERT_EQ(after.size(), before.size());
  size_t differing = 0;
  for (size_t i = 0; i < before.size(); ++i) differing += before[i] != after[i];
  EXPECT_EQ(differing, 4u);
}

TEST_F(ContainerFileTest, AddingAndDeletingALargeValueGivesTheSameFile) {
  WriteSampleDocument(path);
  const Bytes before = vrtest::ReadFileBytes(path);
  Bytes large(1 << 20);
  // A varied pattern, so that blocks read from a wrong place do not compare equal.
  for (size_t i = 0; i < large.size(); ++i) large[i] = uint8_t(i * 2654435761u >> 13);
  {
    CTAFContainerFilePtr file = OpenContainer(path, CTAFContainerFile::kModeWrite);
    CTAFNodeRef root(ContainerRoot(file.get(), 0));
    ASSERT_TRUE(root->SetBinary("Large", large.data(), DWORD(large.size())));
  }
  EXPECT_GT(vrtest::ReadFileBytes(path).size(), before.size() + large.size() - 1);
  {
    CTAFContainerFilePtr file = OpenContainer(path, CTAFContainerFile::kModeWrite);
    CTAFNodeRef root(ContainerRoot(file.get(), 0));
    Bytes back(large.size());
    EXPECT_EQ(root->GetBinary("Large", back.data(), DWORD(back.size()), nullptr), int(large.size()));
    EXPECT_EQ(back, large);
    ASSERT_TRUE(root->DeleteValue("Large"));
  }
  // Equality of the whole file means that the block, its table entry and the name in the root
  // directory are all gone again.
  EXPECT_EQ(vrtest::ReadFileBytes(path), before);
}

TEST_F(ContainerFileTest, GrownValuesAreCompactedAtClose) {
  WriteSampleDocument(path);
  const size_t before = vrtest::ReadFileBytes(path).size();
  {
    CTAFContainerFilePtr file = OpenContainer(path, CTAFContainerFile::kModeWrite);
    CTAFNodeRef root(ContainerRoot(file.get(), 0));
    // Each longer text is appended while the file is open.
    for (int length = 10; length <= 200; length += 10)
      ASSERT_TRUE(root->SetString("Title", std::string(length, 'a').c_str()));
  }
  // "Holiday" had 7 characters and the last text has 200; the terminators cancel out. The shorter
  // texts appended on the way must leave no space behind.
  EXPECT_EQ(vrtest::ReadFileBytes(path).size(), before + 200 - 7);
  CTAFContainerFilePtr file = OpenContainer(path, 0);
  CTAFNodeRef root(ContainerRoot(file.get(), 1));
  char text[256];
  EXPECT_EQ(root->GetString("Title", text, sizeof(text), nullptr), 201);
  EXPECT_EQ(std::string(text), std::string(200, 'a'));
  // Compaction replaces the file through a temporary beside it and leaves nothing else.
  file.reset();
  root.reset();
  EXPECT_EQ(CountFiles(folder.Path()), 1);
}

TEST_F(ContainerFileTest, FilesThatAreNotContainersDoNotOpen) {
  // In turn: a wrong signature, a header cut to 7 bytes, and 9 entries that would need 144 bytes
  // after the header. Opening a missing file for writing fails too, since creating one takes
  // kModeNew.
  WriteBytes(path, {'T', 'C', 'L', 'B', 16, 0, 0, 0, 0, 0, 0, 0, 16, 0, 0, 0});
  EXPECT_FALSE(OpenContainer(path, 0));
  EXPECT_FALSE(OpenContainer(path, CTAFContainerFile::kModeWrite));
  WriteBytes(path, {'T', 'C', 'L', 'A', 16, 0, 0});
  EXPECT_FALSE(OpenContainer(path, 0));
  // A table that reaches beyond the file.
  WriteBytes(path, {'T', 'C', 'L', 'A', 16, 0, 0, 0, 9, 0, 0, 0, 16, 0, 0, 0});
  EXPECT_FALSE(OpenContainer(path, 0));
  EXPECT_FALSE(OpenContainer(folder.File("missing.taf"), CTAFContainerFile::kModeWrite));
}

TEST_F(ContainerFileTest, ItemsAreSortedByNameThenUnnamed) {
  {
    CTAFContainerFilePtr file = OpenContainer(path, CTAFContainerFile::kModeNew);
    CTAFNodeRef root(ContainerRoot(file.get(), 0));
    // The temporary reference releases each new node at once; the child itself stays in the
    // container.
    for (const char* name : {"b", "#00000005", "a"}) CTAFNodeRef(root->OpenOrCreateChild(name));
  }
  CTAFContainerFilePtr file = OpenContainer(path, 0);
  CTAFNodeRef root(ContainerRoot(file.get(), 1));
  char name[32];
  std::vector<std::string> names;
  for (DWORD i = 0; root->GetChildName(i, name, sizeof(name)); ++i) names.push_back(name);
  EXPECT_EQ(names, (std::vector<std::string>{"a", "b", "#00000005"}));
  EXPECT_TRUE(CTAFNodeRef(root->OpenChild("#00000005")));
  // The digits after # are a hexadecimal number, so leading zeros do not matter and "#5" finds the
  // same item.
  EXPECT_TRUE(CTAFNodeRef(root->OpenChild("#5")));
  // Numbers beyond 32 bits are plain names, not item numbers.
  EXPECT_FALSE(CTAFNodeRef(root->OpenChild("#100000005")));
}

TEST_F(ContainerFileTest, ValueRules) {
  CTAFContainerFilePtr file = OpenContainer(path, CTAFContainerFile::kModeNew);
  CTAFNodeRef root(ContainerRoot(file.get(), 0));
  ASSERT_TRUE(root->SetString("s", "text"));
  EXPECT_FALSE(root->SetDword("s", 1));  // another type under the name
  char text[16];
  // Returned sizes include the terminator: 4 letters and 1.
  EXPECT_EQ(root->GetString("s", text, sizeof(text), nullptr), 5);
  EXPECT_STREQ(text, "text");

  ASSERT_TRUE(root->SetBinary("empty", "", 0));
  char buffer[4] = {1, 2, 3, 4};
  // An empty value exists but has no bytes to give, so the read returns -1 and copies the default.
  EXPECT_EQ(root->GetBinary("empty", buffer, sizeof(buffer), "abcd"), -1);  // reads as missing
  EXPECT_EQ(std::memcmp(buffer, "abcd", 4), 0);

  ASSERT_TRUE(root->SetDword("other", 2));
  EXPECT_FALSE(root->RenameValue("s", "other"));
  // Renaming to the same name is refused like any other name already taken.
  EXPECT_FALSE(root->RenameValue("s", "s"));
  EXPECT_TRUE(root->RenameValue("s", "t"));
  EXPECT_EQ(root->GetValueType("t"), DWORD(kStoreString));

  // A node and a value cannot share a name.
  EXPECT_FALSE(CTAFNodeRef(root->OpenOrCreateChild("t")));
  CTAFNodeRef child(root->OpenOrCreateChild("child"));
  EXPECT_FALSE(root->SetDword("child", 1));

  // Wide strings are UTF-16 with a 16-bit terminator.
  ASSERT_TRUE(root->SetWString("w", u"a\u00e9"));
  // Two characters and the terminator at 2 bytes each, stored low byte first.
  EXPECT_EQ(root->GetValueSize("w"), 6);
  uint8_t wide[8];
  EXPECT_EQ(root->GetValue(kStoreWString, "w", wide, sizeof(wide), nullptr), 6);
  EXPECT_EQ(std::memcmp(wide, "a\0\xe9\0\0\0", 6), 0);

  char first[32], again[32];
  ASSERT_TRUE(root->GetValueName(0, first, sizeof(first)));
  ASSERT_TRUE(root->GetValueName(0, again, sizeof(again)));
  EXPECT_STREQ(first, again);
}

TEST_F(ContainerFileTest, FreedTrailingEntriesShortenTheTable) {
  {
    CTAFContainerFilePtr file = OpenContainer(path, CTAFContainerFile::kModeNew);
    CTAFNodeRef root(ContainerRoot(file.get(), 0));
    root->SetDword("keep", 1);
    root->SetDword("drop1", 2);
    root->SetDword("drop2", 3);
  }
  {
    CTAFContainerFilePtr file = OpenContainer(path, CTAFContainerFile::kModeWrite);
    CTAFNodeRef root(ContainerRoot(file.get(), 0));
    ASSERT_TRUE(root->DeleteValue("drop1"));
    ASSERT_TRUE(root->DeleteValue("drop2"));
  }
  const Bytes bytes = vrtest::ReadFileBytes(path);
  // The root is entry 0 and "keep" entry 1. With entries 2 and 3 freed at the end of the table,
  // the count falls from 4 to 2 and the data moves forward to byte 48.
  EXPECT_EQ(container_format::LoadU32(bytes.data() + 8), 2u);
  EXPECT_EQ(container_format::LoadU32(bytes.data() + 12), 16u + 2 * 16);
}

TEST_F(ContainerFileTest, FreedEntriesInsideTheTableAreZeroOnDisk) {
  {
    CTAFContainerFilePtr file = OpenContainer(path, CTAFContainerFile::kModeNew);
    CTAFNodeRef root(ContainerRoot(file.get(), 0));
    root->SetDword("a", 1);
    root->SetString("b", "freed in the middle");
    root->SetDword("c", 3);
  }
  {
    CTAFContainerFilePtr file = OpenContainer(path, CTAFContainerFile::kModeWrite);
    CTAFNodeRef root(ContainerRoot(file.get(), 0));
    ASSERT_TRUE(root->DeleteValue("b"));
  }
  const Bytes bytes = vrtest::ReadFileBytes(path);
  // Entry 2 is free, but entry 3 is still in use and directories refer to entries by number, so
  // the table cannot close the gap. The freed entry is at bytes 48 to 63.
  ASSERT_EQ(container_format::LoadU32(bytes.data() + 8), 4u);
  EXPECT_EQ(Bytes(bytes.begin() + 16 + 2 * 16, bytes.begin() + 16 + 3 * 16), Bytes(16, 0));
  CTAFContainerFilePtr file = OpenContainer(path, 0);
  CTAFNodeRef root(ContainerRoot(file.get(), 1));
  EXPECT_EQ(root->GetDword("c", 0), 3u);
  EXPECT_FALSE(root->ValueExists("b"));
}

// A block that cannot be read makes the compaction fail: the caller hears of
// it, no temporary file stays behind, and the table still matches the data.
TEST_F(ContainerFileTest, AFailedCompactionIsReported) {
  {
    CTAFContainerFilePtr file = OpenContainer(path, CTAFContainerFile::kModeNew);
    CTAFNodeRef root(ContainerRoot(file.get(), 0));
    root->SetString("Title", "Holiday");
    root->SetBinary("Blob", std::string(100, 'b').data(), 100);
    root->SetDword("Count", 3);
  }
  Bytes bytes = vrtest::ReadFileBytes(path);
  container_format::StoreU32(bytes.data() + 16 + 2 * 16 + 8, 0x7FFFFFF0u);  // Blob's block lies beyond the file
  WriteBytes(path, bytes);
  {
    CTAFStoreFile document(path.c_str(), 0, nullptr);
    ASSERT_TRUE(document.GetRoot());
    // Deleting the title leaves a hole in the data, which is what makes the close try to compact.
    // Copying Blob then fails, because its entry points beyond the file.
    ASSERT_TRUE(document.GetRoot()->DeleteValue("Title"));
    EXPECT_FALSE(document.Close());
  }
  CTAFStoreFile document(path.c_str(), 1, nullptr);
  ASSERT_TRUE(document.GetRoot());
  EXPECT_FALSE(document.GetRoot()->ValueExists("Title"));
  // The deletion was kept and the DWORD survives, so the table was written although the compaction
  // was not.
  EXPECT_EQ(document.GetRoot()->GetDword("Count", 0), 3u);
  char blob[8];
  EXPECT_EQ(document.GetRoot()->GetBinary("Blob", blob, sizeof(blob), nullptr), -1);
  EXPECT_EQ(CountFiles(folder.Path()), 1);
}

// A directory block that cannot be written back when its node goes (here
// the file may grow by one table entry only) makes the close fail.
TEST_F(ContainerFileTest, ALostDirectoryWriteIsReported) {
  WriteSampleDocument(path);
  const uint64_t size = std::filesystem::file_size(path);
  CTAFStoreFile document(path.c_str(), 0, nullptr);
  ASSERT_TRUE(document.GetRoot());
  ASSERT_TRUE(document.GetRoot()->SetDword("Added", 1));  // the new name grows the root's block
  // With the signal ignored, a write beyond the size limit returns an error instead of ending the
  // process.
  void (*previous)(int) = signal(SIGXFSZ, SIG_IGN);
  rlimit saved;
  getrlimit(RLIMIT_FSIZE, &saved);
  rlimit limit = saved;
  // Just the soft limit is lowered, so the process may raise it again afterwards.
  limit.rlim_cur = rlim_t(size + 16);
  setrlimit(RLIMIT_FSIZE, &limit);
  const BOOL closed = document.Close();
  // The limit and the signal handler are restored before the result is checked, so that later
  // writes of this process are not affected.
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, previous);
  EXPECT_FALSE(closed);
}

// A damaged entry whose block lies far beyond the end of the file: a new
// value goes to the end of the file, not to that place.
TEST_F(ContainerFileTest, ABlockOutsideTheFileIsNotRewrittenInPlace) {
  {
    CTAFContainerFilePtr file = OpenContainer(path, CTAFContainerFile::kModeNew);
    CTAFNodeRef root(ContainerRoot(file.get(), 0));
    root->SetString("Title", std::string(100, 't').c_str());
    root->SetDword("Count", 3);
  }
  Bytes bytes = vrtest::ReadFileBytes(path);
  // The root is entry 0, so this is the offset field of entry 1, the title: 16 + 16 + 8 = byte 40.
  container_format::StoreU32(bytes.data() + 16 + 16 + 8, 0x7FFFFFF0u);
  WriteBytes(path, bytes);
  {
    CTAFStoreFile document(path.c_str(), 0, nullptr);
    ASSERT_TRUE(document.GetRoot());
    ASSERT_TRUE(document.GetRoot()->SetString("Title", "short"));
    // "short" would fit the 101 bytes recorded for the old title. Writing it in place would
    // stretch the file to about 2 GB, so the size is checked before the close can compact.
    EXPECT_LT(std::filesystem::file_size(path), 4096u);
    EXPECT_TRUE(document.Close());
  }
  CTAFStoreFile document(path.c_str(), 1, nullptr);
  char text[16];
  EXPECT_EQ(document.GetRoot()->GetString("Title", text, sizeof(text), nullptr), 6);
  EXPECT_STREQ(text, "short");
  EXPECT_EQ(document.GetRoot()->GetDword("Count", 0), 3u);
}

TEST_F(ContainerFileTest, EnumerationCursorFollowsChangesByOtherNodes) {
  CTAFContainerFilePtr file = OpenContainer(path, CTAFContainerFile::kModeNew);
  CTAFNodeRef one(ContainerRoot(file.get(), 0));
  CTAFNodeRef two(ContainerRoot(file.get(), 0));
  one->SetDword("b", 1);
  one->SetDword("c", 1);
  char name[8];
  // Reading index 1 leaves the second node with a position in the directory. After "a" is inserted
  // in front, index 1 must be looked up afresh and give "b".
  ASSERT_TRUE(two->GetValueName(1, name, sizeof(name)));
  EXPECT_STREQ(name, "c");
  one->SetDword("a", 1);  // shifts every item through the shared directory
  ASSERT_TRUE(two->GetValueName(1, name, sizeof(name)));
  EXPECT_STREQ(name, "b");
  ASSERT_TRUE(two->GetValueName(2, name, sizeof(name)));
  EXPECT_STREQ(name, "c");
}

TEST_F(ContainerFileTest, NodesHeldPastTheFileObjectKeepTheFileUntilReleased) {
  CTAFNodeRef child;
  {
    CTAFContainerFilePtr file = OpenContainer(path, CTAFContainerFile::kModeNew);
    CTAFNodeRef root(ContainerRoot(file.get(), 0));
    child.reset(root->OpenOrCreateChild("Late"));
  }
  ASSERT_TRUE(child->SetString("Note", "written after the file object went"));
  // This releases the last holder, which writes and closes the file. It has to come before the
  // file is opened again below.
  child.reset();
  CTAFContainerFilePtr file = OpenContainer(path, 0);
  CTAFNodeRef root(ContainerRoot(file.get(), 1));
  CTAFNodeRef late(root->OpenChild("Late"));
  ASSERT_TRUE(late);
  char text[64];
  EXPECT_GT(late->GetString("Note", text, sizeof(text), nullptr), 0);
  EXPECT_STREQ(text, "written after the file object went");
}

TEST_F(ContainerFileTest, DeletingASubtreeWithAHeldNodeIsRefused) {
  CTAFContainerFilePtr file = OpenContainer(path, CTAFContainerFile::kModeNew);
  CTAFNodeRef root(ContainerRoot(file.get(), 0));
  CTAFNodeRef inner(root->CreateKey("Top\\Inner"));
  inner->SetDword("v", 7);
  // Deleting "Top" would take the held "Inner" with it, so the whole deletion is refused and
  // nothing below "Top" is lost.
  EXPECT_FALSE(root->DeleteChild("Top"));
  EXPECT_EQ(inner->GetDword("v", 0), 7u);
  inner.reset();
  EXPECT_TRUE(root->DeleteChild("Top"));
  EXPECT_FALSE(CTAFNodeRef(root->OpenKey("Top")));
}

TEST_F(ContainerFileTest, ReadOnlyFilesRefuseChangesAndStayUnchanged) {
  WriteSampleDocument(path);
  const Bytes before = vrtest::ReadFileBytes(path);
  {
    CTAFContainerFilePtr file = OpenContainer(path, 0);
    // Two separate guards are tested: this root is opened read-only, and the view further down is
    // writable on a file that is not.
    CTAFNodeRef root(ContainerRoot(file.get(), 1));
    EXPECT_FALSE(root->SetDword("Count", 9));
    EXPECT_FALSE(CTAFNodeRef(root->OpenOrCreateChild("New")));
    EXPECT_FALSE(root->DeleteChild("Scenes"));
    CTAFNodeRef writableView(ContainerRoot(file.get(), 0));  // the file itself refuses too
    EXPECT_FALSE(writableView->SetDword("Count", 9));
    EXPECT_FALSE(writableView->RenameValue("Count", "Total"));
    EXPECT_TRUE(writableView->ValueExists("Count"));
  }
  EXPECT_EQ(vrtest::ReadFileBytes(path), before);
}

TEST_F(ContainerFileTest, TwoWritersDoNotShareAFile) {
  WriteSampleDocument(path);
  CTAFContainerFilePtr first = OpenContainer(path, CTAFContainerFile::kModeWrite);
  ASSERT_TRUE(first);
  EXPECT_FALSE(OpenContainer(path, CTAFContainerFile::kModeWrite));
  // A reader may open the file while a writer has it.
  EXPECT_TRUE(OpenContainer(path, 0));
}

}  // namespace

namespace {

// While it lives, the process cannot open another file (the limit on file
// descriptors is at the next free one), so no compaction file can be made.
class NoNewFiles {
 public:
  NoNewFiles() {
    getrlimit(RLIMIT_NOFILE, &m_saved);
    // dup returns the lowest free descriptor, so those below it are in use. A limit equal to that
    // number makes the next open fail, while files already open go on working. Closing one of them
    // while this object lives would free a place again.
    const int next = dup(0);
    close(next);
    rlimit limit = m_saved;
    limit.rlim_cur = rlim_t(next);
    setrlimit(RLIMIT_NOFILE, &limit);
  }
  ~NoNewFiles() { setrlimit(RLIMIT_NOFILE, &m_saved); }

 private:
  rlimit m_saved;
};

TEST_F(ContainerFileTest, WithoutACompactionFileTheTableIsStillWritten) {
  WriteSampleDocument(path);
  {
    CTAFContainerFilePtr file = OpenContainer(path, CTAFContainerFile::kModeWrite);
    CTAFNodeRef root(ContainerRoot(file.get(), 0));
    ASSERT_TRUE(root->DeleteValue("Title"));  // frees a block: compaction wanted, table fits
    // The node must go first, so that file.reset() closes the file while the limit holds.
    // Otherwise the node would keep the file open until the end of the block, where limit is
    // destroyed before it.
    root.reset();
    NoNewFiles limit;
    file.reset();
  }
  {
    CTAFContainerFilePtr file = OpenContainer(path, CTAFContainerFile::kModeWrite);
    CTAFNodeRef root(ContainerRoot(file.get(), 0));
    EXPECT_FALSE(root->ValueExists("Title"));
    EXPECT_EQ(root->GetDword("Count", 0), 3u);
    // Twenty more entries need 320 bytes, which no longer fit between the header and the data.
    for (int i = 0; i < 20; ++i) root->SetString(("Extra" + std::to_string(i)).c_str(), "grows the table");
    root.reset();
    NoNewFiles limit;
    file.reset();
  }
  const Bytes appended = vrtest::ReadFileBytes(path);
  // With no way to move the data, the table was written behind it, so its offset is now greater
  // than the start of the data.
  EXPECT_GT(container_format::LoadU32(appended.data() + 4), container_format::LoadU32(appended.data() + 12));
  {
    CTAFContainerFilePtr file = OpenContainer(path, CTAFContainerFile::kModeWrite);
    CTAFNodeRef root(ContainerRoot(file.get(), 0));
    char text[32];
    EXPECT_EQ(root->GetString("Extra19", text, sizeof(text), nullptr), 16);
    CTAFNodeRef scene(root->OpenKey("Scenes\\Scene2"));
    // Scene2 starts at 2 * 27000000, so older values are still found through the moved table.
    EXPECT_EQ(scene->GetQword("Start", 0), 54000000u);
  }
  // The next close with room for a compaction file makes the file minimal again.
  const Bytes compact = vrtest::ReadFileBytes(path);
  // The table is back directly behind the header, although the session above made no changes
  // itself.
  EXPECT_EQ(container_format::LoadU32(compact.data() + 4), 16u);
  EXPECT_LT(compact.size(), appended.size());
}

}  // namespace
