/*
 * Exercises the registry calls on two hives: the machine hive, which can be read but not changed,
 * and the user hive, a text document whose path comes from VR_REGISTRY_USER. The fixture points
 * that variable at a fresh document, so keys made through Create land there and can be reopened,
 * read as plain text, replaced from outside or shared with a child process. The profile string
 * calls are checked last, as they store their sections in the same user hive. The ChildProcess
 * test does its work only when the two-process test starts it with its own environment variable.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/profile_strings.h"
#include "platform/registry.h"
#include "support/child_process.h"

namespace {

// The same path is used in both hives: the machine hive already holds it, while the user hive has
// it only after a test creates it.
const char kProductKey[] = "SOFTWARE\\Talvane\\Vistrelle Rizurez";

// Read before main: the registry must answer during static initialisation.
const std::string destDirAtStartup = [] {
  // Each failure path returns this empty string, so a failed read shows up later as a plain
  // mismatch with VR_BIN_DIR.
  std::string out;
  HKEY key;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kProductKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return out;
  char buffer[1024];
  // The size goes in as the buffer's capacity and comes back as the number of bytes stored, so it
  // has to be set before the query.
  DWORD size = sizeof buffer, type = 0;
  if (RegQueryValueExA(key, "DestDir", nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size) == ERROR_SUCCESS &&
      type == REG_SZ)
    out = buffer;
  RegCloseKey(key);
  return out;
}();

// Lies next to the bin folder, so scratch documents stay inside the build tree.
std::string TestFolder() { return std::string(VR_BIN_DIR) + "/../test-tmp"; }

// Points the user hive at a fresh document for one test.
class Registry : public ::testing::Test {
 protected:
  void SetUp() override {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The test name keeps tests apart and the process id keeps parallel runs apart, as in
    // registry-ValuesKeepTheirTypeAndBytes-1234.reg.
    m_hive = TestFolder() + "/registry-" + info->name() + "-" + std::to_string(getpid()) + ".reg";
    // Process ids come round again, so a document left by an earlier run could otherwise bring its
    // old values into this test.
    std::remove(m_hive.c_str());
    // Has to happen before the test's first registry call, or that call would not go to the fresh
    // document.
    setenv("VR_REGISTRY_USER", m_hive.c_str(), 1);
  }
  void TearDown() override {
    // The environment outlives the fixture. Left set, the variable would point later tests of this
    // process at a deleted document.
    unsetenv("VR_REGISTRY_USER");
    std::remove(m_hive.c_str());
    // The lock file carries the document's name plus .lock. A missing file does no harm, as the
    // result is not looked at.
    std::remove((m_hive + ".lock").c_str());
  }

  // Opens the key below the user hive, making it and any missing parents, such as Root and Alpha
  // for Root\Alpha\Leaf. A failure is recorded with EXPECT, because ASSERT cannot be used in a
  // function that returns a value, and the caller then gets a null key. The caller closes the
  // handle.
  HKEY Create(const char* path) {
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    return key;
  }

  std::string m_hive;
};

// Checks the type as well as the result. A failed query returns 0 but has already been recorded as
// a failure, so a test that expects the value 0 cannot pass by accident.
DWORD QueryDword(HKEY key, const char* name) {
  DWORD value = 0, size = sizeof value, type = 0;
  EXPECT_EQ(RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size), ERROR_SUCCESS);
  EXPECT_EQ(type, REG_DWORD);
  return value;
}

}  // namespace

TEST(RegistryMachine, TheBuildTreeHiveNamesTheBinFolderAndWasReadBeforeMain) {
  // The string was filled by a static initialiser, so a match proves that the hive could be found
  // and read before main began.
  EXPECT_EQ(destDirAtStartup, VR_BIN_DIR);
  HKEY key = nullptr;
  // The machine hive refuses changes at three points: creating a key, opening one for writing, and
  // setting a value through a handle that was opened for reading.
  EXPECT_EQ(
      RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Other", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
      ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kProductKey, 0, KEY_WRITE, &key), ERROR_ACCESS_DENIED);
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kProductKey, 0, KEY_READ, &key), ERROR_SUCCESS);
  const DWORD one = 1;
  EXPECT_EQ(RegSetValueExA(key, "X", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4), ERROR_ACCESS_DENIED);
  RegCloseKey(key);
}

TEST_F(Registry, ValuesKeepTheirTypeAndBytes) {
  HKEY key = Create(kProductKey);
  const char text[] = "C:\\Shows\\Ünïcode";
  const DWORD dword = 0xDEADBEEF;
  // All eight bytes differ, so a swapped byte order or a value cut to 32 bits would show. The
  // DWORD above has its top bit set, which would show up a signed conversion.
  const uint64_t qword = 0x0123456789ABCDEFull;
  // Zero, newline and the quote mark are the bytes most likely to be damaged in a document made of
  // quoted text lines.
  const BYTE blob[] = {0, 1, 2, 0xFF, '\n', '"'};
  const char embedded[] = "two\0parts";  // a REG_SZ with an inner NUL is kept byte for byte
  ASSERT_EQ(RegSetValueExA(key, "Text", 0, REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof text), ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueExA(key, "Dword", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dword), 4), ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueExA(key, "Qword", 0, REG_QWORD, reinterpret_cast<const BYTE*>(&qword), 8), ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueExA(key, "Blob", 0, REG_BINARY, blob, sizeof blob), ERROR_SUCCESS);
  // Stores 10 bytes: three letters, the inner NUL, five letters and the final NUL. Code that
  // measured the text with strlen would keep only the first three.
  ASSERT_EQ(RegSetValueExA(key, "Inner", 0, REG_SZ, reinterpret_cast<const BYTE*>(embedded), sizeof embedded),
            ERROR_SUCCESS);
  // Null data with a length of zero is a legal value that exists and is empty, which differs from
  // a missing one.
  ASSERT_EQ(RegSetValueExA(key, "Empty", 0, REG_BINARY, nullptr, 0), ERROR_SUCCESS);
  RegCloseKey(key);

  // Read back through a new handle, from the document on disk.
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "software\\TALVANE\\vistrelle rizurez", 0, KEY_READ, &key), ERROR_SUCCESS);
  BYTE buffer[64];
  DWORD size = sizeof buffer, type = 0;
  // Key and value names are spelled in another case than when they were written, so each lookup
  // here also checks that case is ignored.
  ASSERT_EQ(RegQueryValueExA(key, "TEXT", nullptr, &type, buffer, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, REG_SZ);
  // The size of a string value counts its final NUL, as sizeof does.
  EXPECT_EQ(size, sizeof text);
  EXPECT_STREQ(reinterpret_cast<char*>(buffer), text);
  EXPECT_EQ(QueryDword(key, "dword"), dword);
  uint64_t q = 0;
  size = 8;
  ASSERT_EQ(RegQueryValueExA(key, "Qword", nullptr, &type, reinterpret_cast<BYTE*>(&q), &size), ERROR_SUCCESS);
  EXPECT_EQ(type, REG_QWORD);
  EXPECT_EQ(q, qword);
  for (const auto& [name, bytes, length] :
       {std::tuple{"Blob", blob, sizeof blob},
        std::tuple{"Inner", reinterpret_cast<const BYTE*>(embedded), sizeof embedded}}) {
    // The query replaces the capacity with the value's length, so it must be reset on each pass.
    // Otherwise the 6 bytes of Blob would be taken as the room for the 10 bytes of Inner.
    size = sizeof buffer;
    ASSERT_EQ(RegQueryValueExA(key, name, nullptr, &type, buffer, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, length);
    EXPECT_EQ(std::memcmp(buffer, bytes, length), 0);
  }
  size = sizeof buffer;
  ASSERT_EQ(RegQueryValueExA(key, "Empty", nullptr, &type, buffer, &size), ERROR_SUCCESS);
  EXPECT_EQ(size, 0u);
  RegCloseKey(key);
}

TEST_F(Registry, TooSmallBufferFailsAndReportsTheSizeNeeded) {
  HKEY key = Create("Sizes");
  const char text[] = "twelve chars";
  RegSetValueExA(key, "T", 0, REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof text);
  char buffer[8] = "unset";
  DWORD size = sizeof buffer;
  // The text takes 13 bytes with its NUL and the buffer has 8. The call must fail, report 13 and
  // leave the buffer as it was, with no partial copy.
  EXPECT_EQ(RegQueryValueExA(key, "T", nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &size), ERROR_MORE_DATA);
  EXPECT_EQ(size, sizeof text);
  EXPECT_STREQ(buffer, "unset");
  // With no buffer the call is a question about the size, so it succeeds even though the capacity
  // passed in is 0.
  size = 0;
  EXPECT_EQ(RegQueryValueExA(key, "T", nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(size, sizeof text);
  EXPECT_EQ(RegQueryValueExA(key, "Missing", nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
  RegCloseKey(key);
}

TEST_F(Registry, DefaultValueAndCaseInsensitiveNames) {
  HKEY key = Create("Classes\\.vxp");
  const char text[] = "VistrelleRizurez.Project";
  // A null name addresses the key's default value. The read below uses an empty name, and both
  // must lead to the same value.
  ASSERT_EQ(RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof text), ERROR_SUCCESS);
  const DWORD one = 1, two = 2;
  RegSetValueExA(key, "Flag", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4);
  RegSetValueExA(key, "FLAG", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&two), 4);  // the same value
  char buffer[64];
  DWORD size = sizeof buffer;
  ASSERT_EQ(RegQueryValueExA(key, "", nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &size), ERROR_SUCCESS);
  EXPECT_STREQ(buffer, text);
  EXPECT_EQ(QueryDword(key, "flag"), 2u);

  char name[32];
  DWORD nameSize = sizeof name;
  DWORD type = 0;
  ASSERT_EQ(RegEnumValueA(key, 0, name, &nameSize, nullptr, &type, nullptr, nullptr), ERROR_SUCCESS);
  EXPECT_STREQ(name, "");  // the default value, set first
  // The length goes in as capacity and comes back without the NUL, 4 for Flag, so it is restored
  // before each call.
  nameSize = sizeof name;
  ASSERT_EQ(RegEnumValueA(key, 1, name, &nameSize, nullptr, &type, nullptr, nullptr), ERROR_SUCCESS);
  EXPECT_STREQ(name, "Flag");  // keeps the spelling it was created with
  EXPECT_EQ(nameSize, 4u);
  nameSize = sizeof name;
  // Nothing stands at index 2, which proves that writing FLAG replaced Flag and did not add a
  // third value.
  EXPECT_EQ(RegEnumValueA(key, 2, name, &nameSize, nullptr, &type, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
  RegCloseKey(key);
}

TEST_F(Registry, SubKeysAreListedInNameOrderAndDeletedLeafFirst) {
  // Created in the order beta, Alpha, gamma, so the sorted list expected below cannot come from
  // creation order. Leaf must not appear in it, since only direct sub keys are listed.
  for (const char* path : {"Root\\beta", "Root\\Alpha\\Leaf", "Root\\gamma"}) RegCloseKey(Create(path));
  HKEY root = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "ROOT", 0, KEY_READ, &root), ERROR_SUCCESS);
  std::vector<std::string> names;
  char name[32];
  // The loop has no bound of its own: it ends at ERROR_NO_MORE_ITEMS, and the ASSERT leaves the
  // test on any other error.
  for (DWORD i = 0;; ++i) {
    DWORD size = sizeof name;
    const LONG result = RegEnumKeyExA(root, i, name, &size, nullptr, nullptr, nullptr, nullptr);
    if (result == ERROR_NO_MORE_ITEMS) break;
    ASSERT_EQ(result, ERROR_SUCCESS);
    names.push_back(name);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"Alpha", "beta", "gamma"}));
  // Alpha needs 6 characters with its NUL, so room for 3 is refused.
  DWORD tiny = 3;
  EXPECT_EQ(RegEnumKeyExA(root, 0, name, &tiny, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);

  EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, "Root\\Alpha"), ERROR_ACCESS_DENIED);  // it has a sub key
  // The root handle was opened with KEY_READ, yet deleting sub keys through it is expected to
  // work. The leaf has to go first, as a key that still has sub keys is refused.
  EXPECT_EQ(RegDeleteKeyA(root, "alpha\\leaf"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteKeyA(root, "Alpha"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteKeyA(root, "Alpha"), ERROR_FILE_NOT_FOUND);
  HKEY gone = nullptr;
  EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Root\\Alpha", 0, KEY_READ, &gone), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(gone, nullptr);
  RegCloseKey(root);
}

TEST_F(Registry, DeletedValuesAreGoneAndClosedHandlesAreRefused) {
  HKEY key = Create("Del");
  const DWORD one = 1;
  RegSetValueExA(key, "V", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4);
  EXPECT_EQ(RegDeleteValueA(key, "v"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteValueA(key, "v"), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
  // The variable still holds the old handle value. A closed handle must be recognised and answered
  // with an error, both by a second close and by a query.
  EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);
  DWORD size = 4;
  EXPECT_EQ(RegQueryValueExA(key, "V", nullptr, nullptr, nullptr, &size), ERROR_INVALID_HANDLE);
}

TEST_F(Registry, DocumentIsReadableTextAndHandEditsAreSeen) {
  HKEY key = Create(kProductKey);
  // Quote, backslash and newline each need an escape in the document, and the newline must not
  // split the entry over two lines.
  const char text[] = "a \"quoted\" \\ path\n";
  RegSetValueExA(key, "Path", 0, REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof text);
  std::stringstream content;
  // The key is still open here, so this also checks that a value is in the document once the set
  // call has returned, without waiting for the close.
  content << std::ifstream(m_hive).rdbuf();
  // The value is expected on the line right after its section heading. The final NUL, though part
  // of the stored size, is not written out.
  EXPECT_NE(content.str().find("[SOFTWARE\\Talvane\\Vistrelle Rizurez]\n\"Path\"=sz:\"a \\\"quoted\\\" \\\\ path\\n\""),
            std::string::npos)
      << content.str();

  // Another writer replaces the document: the next read sees its content.
  std::ofstream(m_hive + ".edit") << "[SOFTWARE\\Talvane\\Vistrelle Rizurez]\n\"Edited\"=dword:0000002a\nbroken line\n";
  // A rename swaps the whole document in one step, so a reader finds either the old content or the
  // new, not half of each.
  ASSERT_EQ(std::rename((m_hive + ".edit").c_str(), m_hive.c_str()), 0);
  // Hexadecimal 2a is 42. The handle opened before the swap keeps working, and the malformed last
  // line does not spoil the valid entry above it.
  EXPECT_EQ(QueryDword(key, "Edited"), 42u);
  DWORD size = 0;
  // Path was only in the replaced document, so finding it now would mean the answer came from
  // stale memory.
  EXPECT_EQ(RegQueryValueExA(key, "Path", nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
  RegCloseKey(key);
}

// Child part of the test below: writes its own values while the parent writes too.
TEST(ChildProcess, WriteRegistryValues) {
  // Set only by the parent test. In an ordinary run the variable is absent and the test skips
  // itself.
  const char* prefix = std::getenv("VR_CHILD_REGISTRY_PREFIX");
  if (!prefix) GTEST_SKIP() << "runs as a child process of Registry.TwoProcessesWriteAtOnceAndLoseNothing";
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Shared", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  // With the prefix child this writes child0 to child39, names that cannot meet the parent's. A
  // failed ASSERT fails the child's run, which the parent sees in its exit status.
  for (DWORD i = 0; i < 40; ++i) {
    const std::string name = prefix + std::to_string(i);
    ASSERT_EQ(RegSetValueExA(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&i), 4), ERROR_SUCCESS);
  }
  const char text[] = "written by the child";
  ASSERT_EQ(RegSetValueExA(key, "ChildText", 0, REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof text),
            ERROR_SUCCESS);
  RegCloseKey(key);
}

TEST_F(Registry, TwoProcessesWriteAtOnceAndLoseNothing) {
  // Started before the parent writes anything, so that the two loops can overlap. The child runs
  // no fixture, so the path of this test's document is handed over in its environment.
  const pid_t child = vrtest::StartSelf("ChildProcess.WriteRegistryValues",
                                        {"VR_CHILD_REGISTRY_PREFIX=child", "VR_REGISTRY_USER=" + m_hive});
  ASSERT_GT(child, 0);
  HKEY key = Create("Shared");
  for (DWORD i = 0; i < 40; ++i) {
    const std::string name = "parent" + std::to_string(i);
    ASSERT_EQ(RegSetValueExA(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&i), 4), ERROR_SUCCESS);
  }
  // Has to come before the checks: until the child has ended, a missing value might merely not
  // have been written yet.
  ASSERT_EQ(vrtest::WaitChild(child), 0);
  for (DWORD i = 0; i < 40; ++i) {
    // One process saving an outdated view of the document would wipe out values of the other, and
    // they would be missing here.
    EXPECT_EQ(QueryDword(key, ("parent" + std::to_string(i)).c_str()), i);
    EXPECT_EQ(QueryDword(key, ("child" + std::to_string(i)).c_str()), i);
  }
  char buffer[64];
  DWORD size = sizeof buffer;
  ASSERT_EQ(RegQueryValueExA(key, "ChildText", nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &size),
            ERROR_SUCCESS);
  EXPECT_STREQ(buffer, "written by the child");
  RegCloseKey(key);
}

TEST_F(Registry, ProfileStringsLiveInTheUserHiveUnderProfile) {
  char buffer[16];
  // Nothing is stored yet, so the default is copied. The result is the length without the NUL, 4
  // for none.
  EXPECT_EQ(GetProfileStringA("Wizard", "LastStyle", "none", buffer, sizeof buffer), 4u);
  EXPECT_STREQ(buffer, "none");
  ASSERT_TRUE(WriteProfileStringA("Wizard", "LastStyle", "/styles/a very long style path.sty"));
  // Cut to the buffer, terminated.
  EXPECT_EQ(GetProfileStringA("Wizard", "LastStyle", nullptr, buffer, sizeof buffer), 15u);
  // The 16-byte buffer takes 15 characters and the NUL, so the text ends with the space after
  // very.
  EXPECT_STREQ(buffer, "/styles/a very ");
  HKEY key = nullptr;
  // The section Wizard is an ordinary key below Profile, within reach of the registry calls.
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Profile\\Wizard", 0, KEY_READ, &key), ERROR_SUCCESS);
  RegCloseKey(key);
  // A null value removes the key, a null key the section.
  ASSERT_TRUE(WriteProfileStringA("Wizard", "LastStyle", nullptr));
  // A null default acts as an empty string, so the removed entry reads as length 0.
  EXPECT_EQ(GetProfileStringA("Wizard", "LastStyle", nullptr, buffer, sizeof buffer), 0u);
  // Puts a value back into the section, so that removing the section next also has to remove what
  // it holds.
  ASSERT_TRUE(WriteProfileStringA("Wizard", "Other", "x"));
  ASSERT_TRUE(WriteProfileStringA("Wizard", nullptr, nullptr));
  EXPECT_NE(RegOpenKeyExA(HKEY_CURRENT_USER, "Profile\\Wizard", 0, KEY_READ, &key), ERROR_SUCCESS);
}
