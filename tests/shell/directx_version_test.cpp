/*
 * Feeds made-up library versions to the DirectX release detection and checks the packed number and
 * the text it gives back, then the start-up check that demands release 8.1. FakeSystemDirectory
 * installs a version provider for as long as it lives, so the detection sees just the files a test
 * lists. There is one provider at a time, which is why fakes are created one after another in
 * scopes of their own. The last test removes the provider and checks the platform's own answer.
 */
#include "shell/directx_version.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "core/exception.h"

namespace {

// MAKELONG takes the low word first, hence the swapped order. V(4, 8, 1, 881) gives 0x00040008 and
// 0x00010371, so comparing the two numbers in turn ranks versions from the first part to the last.
ClFileVersion V(unsigned a, unsigned b, unsigned c, unsigned d) {
  return {static_cast<DWORD>(MAKELONG(b, a)), static_cast<DWORD>(MAKELONG(d, c))};
}

// A system directory holding exactly the given libraries.
class FakeSystemDirectory {
 public:
  // The provider keeps a pointer to this object, so the object must stay where it was built; the
  // destructor removes the provider before the map goes. A name that is not in the map is reported
  // as a missing file.
  explicit FakeSystemDirectory(std::map<std::string, ClFileVersion> files) : m_files(std::move(files)) {
    SetFileVersionProvider([this](const char* name, ClFileVersion& version) {
      auto found = m_files.find(name);
      if (found == m_files.end()) return false;
      version = found->second;
      return true;
    });
  }
  ~FakeSystemDirectory() { SetFileVersionProvider({}); }

 private:
  std::map<std::string, ClFileVersion> m_files;
};

struct ReleaseCase {
  std::map<std::string, ClFileVersion> files;
  // Major release in the high word, then one byte for the minor release and one for the letter:
  // 8.1b is 0x80102, and 0 in the last byte means no letter.
  DWORD packed;
  const char* text;
};

}  // namespace

TEST(DirectXVersion, EveryRowOfTheDetection) {
  const ReleaseCase cases[] = {
      {{}, 0, "0.0"},
      {{{"ddraw.dll", V(4, 2, 0, 94)}}, 0, "0.0"},
      {{{"ddraw.dll", V(4, 2, 0, 95)}}, 0x10000, "1.0"},
      {{{"ddraw.dll", V(4, 3, 0, 1096)}}, 0x20000, "2.0"},
      {{{"ddraw.dll", V(4, 4, 0, 68)}}, 0x30000, "3.0"},
      {{{"ddraw.dll", V(4, 4, 0, 68)}, {"d3drg8x.dll", V(4, 4, 0, 70)}}, 0x30001, "3.0a"},
      {{{"ddraw.dll", V(4, 5, 0, 155)}}, 0x50000, "5.0"},
      {{{"ddraw.dll", V(4, 6, 0, 318)}}, 0x60000, "6.0"},
      {{{"ddraw.dll", V(4, 6, 0, 436)}}, 0x60100, "6.1"},
      {{{"ddraw.dll", V(4, 6, 0, 436)}, {"dplayx.dll", V(4, 6, 3, 518)}}, 0x60101, "6.1a"},
      {{{"ddraw.dll", V(4, 7, 0, 700)}}, 0x70000, "7.0"},
      {{{"ddraw.dll", V(4, 7, 0, 700)}, {"dinput.dll", V(4, 7, 0, 716)}}, 0x70001, "7.0a"},
      {{{"ddraw.dll", V(4, 8, 0, 400)}}, 0x80000, "8.0"},
      {{{"ddraw.dll", V(5, 1, 2258, 400)}}, 0x80000, "8.0"},
      // A later system's library below its own minimum proves only 7.0.
      {{{"ddraw.dll", V(5, 1, 2258, 399)}}, 0x70000, "7.0"},
      {{{"d3d8.dll", V(5, 1, 2600, 881)}}, 0x80100, "8.1"},
      {{{"d3d8.dll", V(4, 8, 1, 881)}}, 0x80100, "8.1"},
      {{{"d3d8.dll", V(5, 1, 2600, 880)}}, 0, "0.0"},
      // Neither numbering: no release from that file.
      {{{"d3d8.dll", V(6, 0, 0, 0)}}, 0, "0.0"},
      {{{"d3d8.dll", V(5, 1, 2600, 901)}}, 0x80101, "8.1a"},
      {{{"d3d8.dll", V(4, 8, 1, 901)}}, 0x80101, "8.1a"},
      {{{"d3d8.dll", V(5, 1, 2600, 881)}, {"mpg2splt.ax", V(6, 3, 1, 885)}}, 0x80102, "8.1b"},
      {{{"dpnet.dll", V(4, 9, 0, 134)}}, 0x80200, "8.2"},
      {{{"dpnet.dll", V(5, 2, 3677, 134)}}, 0x80200, "8.2"},
      {{{"dpnet.dll", V(5, 2, 3677, 133)}}, 0, "0.0"},
      // Later rows win over earlier ones, whatever they say.
      {{{"dpnet.dll", V(4, 9, 0, 134)}, {"ddraw.dll", V(4, 2, 0, 95)}}, 0x80200, "8.2"},
      {{{"ddraw.dll", V(4, 8, 0, 400)}, {"d3drg8x.dll", V(4, 4, 0, 70)}}, 0x80000, "8.0"},
      {{{"d3d9.dll", V(0, 0, 0, 0)}, {"ddraw.dll", V(4, 2, 0, 95)}}, 0x90000, "9.0"},
  };
  for (const ReleaseCase& c : cases) {
    FakeSystemDirectory system(c.files);
    // Both outputs start with junk, so a result of 0 and "0.0" proves that they were written.
    DWORD packed = 0xDEAD;
    char text[16] = "junk";
    EXPECT_EQ(GetDirectXVersion(&packed, text, sizeof text), S_OK);
    EXPECT_EQ(packed, c.packed) << c.text;
    EXPECT_STREQ(text, c.text);
  }
}

TEST(DirectXVersion, OutputsAreOptionalAndTheTextIsCut) {
  FakeSystemDirectory system({{"d3d8.dll", V(5, 1, 2600, 881)}, {"mpg2splt.ax", V(6, 3, 1, 885)}});
  EXPECT_EQ(GetDirectXVersion(nullptr, nullptr, 0), S_OK);
  char text[3] = "xx";
  EXPECT_EQ(GetDirectXVersion(nullptr, text, sizeof text), S_OK);
  // The full text is "8.1b"; three bytes hold two characters and the terminator.
  EXPECT_STREQ(text, "8.");
  char untouched[2] = "x";
  DWORD packed = 0;
  // With a size of 0 not even a terminator may be written.
  EXPECT_EQ(GetDirectXVersion(&packed, untouched, 0), S_OK);
  EXPECT_EQ(packed, 0x80102u);
  EXPECT_STREQ(untouched, "x");
}

TEST(DirectXVersion, StartUpCheckNeedsRelease81) {
  {
    // The scope ends this fake before the next is built. If both were alive, the destructor of
    // either would remove the provider for the other.
    FakeSystemDirectory system({{"d3d8.dll", V(5, 1, 2600, 881)}});
    EXPECT_NO_THROW(CheckDirectXVersion());
  }
  {
    FakeSystemDirectory system({{"ddraw.dll", V(4, 7, 0, 700)}});
    char text[8];
    GetDirectXVersion(nullptr, text, sizeof text);
    EXPECT_STREQ(text, "7.0");
    // Caught by hand, since the message id and the text are checked as well as the type.
    try {
      CheckDirectXVersion();
      ADD_FAILURE() << "7.0 passed the check";
    } catch (const ClErrDXVersion& error) {
      EXPECT_EQ(error.GetMessageId(), 6133u);
      EXPECT_STREQ(error.GetText(),
                   "DirectX version 8.1 is required.  Please update your version of DirectX.\n"
                   "This can be done using Windows Update.");
    }
  }
}

TEST(DirectXVersion, ThisPlatformReportsRelease90) {
  SetFileVersionProvider({});
  DWORD packed = 0;
  char text[8];
  EXPECT_EQ(GetDirectXVersion(&packed, text, sizeof text), S_OK);
  EXPECT_EQ(packed, 0x90000u);
  EXPECT_STREQ(text, "9.0");
  EXPECT_NO_THROW(CheckDirectXVersion());

  ClFileVersion version;
  // A path is accepted, with the library recognised by its last part. Finding d3d9.dll is enough
  // for release 9.0, as the last row of the table above shows with a version of all zeros.
  EXPECT_EQ(GetFileVersionNumber("C:\\Windows\\System32\\d3d9.dll", &version), S_OK);
  EXPECT_EQ(GetFileVersionNumber("/system/ddraw.dll", &version), E_FAIL);
  EXPECT_EQ(GetFileVersionNumber(nullptr, &version), E_INVALIDARG);
  EXPECT_EQ(GetFileVersionNumber("d3d9.dll", nullptr), E_INVALIDARG);
}
