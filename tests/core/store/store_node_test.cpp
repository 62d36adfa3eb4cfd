// Behaviour every backend shares, run on the container and on the XML form.
#include <gtest/gtest.h>

#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "core/store/store_node.h"
#include "store_test_util.h"
#include "support/file_contents.h"

using namespace storetest;

namespace {

enum class Backend { kContainer, kXml };

// Runs each test on a fresh, empty root of either backend. The tests work on root alone, so one
// body states what both must do.
class StoreNodeTest : public ::testing::TestWithParam<Backend> {
 protected:
  void SetUp() override {
    if (GetParam() == Backend::kContainer) {
      file = OpenContainer(folder.File("node.taf"), CTAFContainerFile::kModeNew);
      ASSERT_TRUE(file);
      root.reset(ContainerRoot(file.get(), 0));
    } else {
      // The XML store is itself the root node and is given no path here, so file stays empty for
      // this backend. The reference takes over the store.
      CTAFXmlStore* store = new CTAFXmlStore(1);
      ASSERT_TRUE(store->New("Root", 0));
      root.reset(store);
    }
    ASSERT_TRUE(root);
  }
  // The root is let go before the container it came from, and both before the temporary folder is
  // removed.
  void TearDown() override {
    root.reset();
    file.reset();
  }
  // OpenKey hands out a reference, or null when the path is missing; the temporary CTAFNodeRef
  // releases it before the method returns.
  bool Exists(const char* path) { return CTAFNodeRef(root->OpenKey(path)).get() != nullptr; }

  TempFolder folder;
  CTAFContainerFilePtr file;
  CTAFNodeRef root;
};

TEST_P(StoreNodeTest, TypedValuesRoundTrip) {
  EXPECT_TRUE(root->SetDword("d", 0xFFFFFFFFu));
  // The top and the lowest bit are both set, so a detour through a double, with its 53 significant
  // bits, would lose the last one.
  EXPECT_TRUE(root->SetQword("q", 0x8000000000000001ull));
  EXPECT_TRUE(root->SetDouble("f", 0.25));
  EXPECT_TRUE(root->SetString("s", "Grüße"));
  const char16_t wide[] = u"wide \u00e9\u4e2d";
  EXPECT_TRUE(root->SetWString("w", wide));
  // The leading zero byte shows that the length counts, not a terminator.
  EXPECT_TRUE(root->SetBinary("b", "\x00\x01\xff", 3));
  EXPECT_EQ(root->GetDword("d", 0), 0xFFFFFFFFu);
  EXPECT_EQ(root->GetQword("q", 0), 0x8000000000000001ull);
  EXPECT_EQ(root->GetDouble("f", 0), 0.25);
  char text[32];
  EXPECT_GT(root->GetString("s", text, sizeof(text), nullptr), 0);
  EXPECT_STREQ(text, "Grüße");
  char16_t back[32];
  // The buffer size is given in bytes, not in characters: 32 units are 64 bytes.
  EXPECT_GT(root->GetWString("w", back, sizeof(back), nullptr), 0);
  EXPECT_EQ(std::u16string(back), std::u16string(wide));
  uint8_t bytes[8];
  EXPECT_EQ(root->GetBinary("b", bytes, sizeof(bytes), nullptr), 3);
  EXPECT_EQ(std::memcmp(bytes, "\x00\x01\xff", 3), 0);
  // Missing values give the defaults.
  EXPECT_EQ(root->GetDword("none", 42), 42u);
  // The result -1 tells a default from a stored value, even though the buffer is filled.
  EXPECT_EQ(root->GetString("none", text, 4, "default"), -1);
  EXPECT_STREQ(text, "def");  // cut to the buffer and terminated
  char16_t wideDefault[4];
  // Eight bytes hold three 16-bit units and the terminator, hence "def".
  EXPECT_EQ(root->GetWString("none", wideDefault, sizeof(wideDefault), u"default"), -1);
  EXPECT_EQ(std::u16string(wideDefault), u"def");
}

// The new name must be free, and a value's own name counts as taken. The refused call must leave
// the value in place.
TEST_P(StoreNodeTest, RenamingAValueOntoItselfFails) {
  root->SetDword("a", 1);
  EXPECT_FALSE(root->RenameValue("a", "a"));
  EXPECT_EQ(root->GetDword("a", 0), 1u);
  EXPECT_TRUE(root->RenameValue("a", "b"));
  EXPECT_FALSE(root->ValueExists("a"));
  EXPECT_EQ(root->GetDword("b", 0), 1u);
}

TEST_P(StoreNodeTest, KeyPaths) {
  // CreateKey makes the missing parent Top on the way to Inner.
  CTAFNodeRef inner(root->CreateKey("Top\\Inner"));
  ASSERT_TRUE(inner);
  inner->SetDword("v", 3);
  inner.reset();
  // A leading backslash is accepted and leads to the same node.
  CTAFNodeRef same(root->OpenKey("\\Top\\Inner"));
  ASSERT_TRUE(same);
  EXPECT_EQ(same->GetDword("v", 0), 3u);
  same.reset();
  // The Child calls take the name of a direct child, unlike the Key calls, so a path is refused as
  // source and as target.
  EXPECT_FALSE(root->CopyChild("Top\\Inner", "Copy", nullptr, 1));
  EXPECT_FALSE(root->MoveChild("Top", "Other\\Top", nullptr, 1));
  EXPECT_FALSE(Exists("Copy"));
  // Only the last node of the path is deleted; its parent stays.
  EXPECT_TRUE(root->DeleteKey("Top\\Inner"));
  EXPECT_FALSE(Exists("Top\\Inner"));
  EXPECT_TRUE(Exists("Top"));
}

TEST_P(StoreNodeTest, MovingANodeIntoItselfIsRefusedWithoutTraces) {
  CTAFNodeRef(root->CreateKey("Top\\Inner"));
  EXPECT_FALSE(root->MoveKey("Top", "Top\\Inner", root.get(), 1));
  // Here the target's parent does not exist yet, so the refusal must leave no half-made path
  // behind.
  EXPECT_FALSE(root->MoveKey("Top", "Top\\New\\Leaf", root.get(), 1));
  EXPECT_TRUE(Exists("Top\\Inner"));
  EXPECT_FALSE(Exists("Top\\New"));  // the refused move created no parent
  CTAFNodeRef top(root->OpenKey("Top"));
  char name[64];
  EXPECT_FALSE(top->GetValueName(0, name, sizeof(name)));  // no temporary flag left
}

TEST_P(StoreNodeTest, CopyingAndMovingSubtrees) {
  {
    // The handles live only in this scope, so none on A or its child is open when A is renamed
    // further down.
    CTAFNodeRef a(root->CreateKey("A\\B"));
    a->SetString("s", "deep");
    CTAFNodeRef top(root->OpenKey("A"));
    top->SetDword("n", 1);
  }
  // A missing source creates nothing.
  EXPECT_FALSE(root->CopyKey("Missing", "Target", nullptr, 1));
  EXPECT_FALSE(root->CopyChild("Missing", "Target", nullptr, 1));
  EXPECT_FALSE(Exists("Target"));

  // A null target root means the node itself. The missing parent C is created, and the copy takes
  // child B along with its values.
  EXPECT_TRUE(root->CopyKey("A", "C\\D", nullptr, 1));
  CTAFNodeRef copied(root->OpenKey("C\\D\\B"));
  ASSERT_TRUE(copied);
  char text[16];
  // Four letters and the terminator make 5.
  EXPECT_EQ(copied->GetString("s", text, sizeof(text), nullptr), 5);
  EXPECT_STREQ(text, "deep");
  copied.reset();

  EXPECT_TRUE(root->RenameKey("A", "E"));
  EXPECT_FALSE(Exists("A"));
  CTAFNodeRef moved(root->OpenKey("E"));
  ASSERT_TRUE(moved);
  EXPECT_EQ(moved->GetDword("n", 0), 1u);
  moved.reset();

  // Copying a node onto itself leaves it as it was.
  CTAFNodeRef e(root->OpenKey("E"));
  // The copy must neither lose nor double the value "n", which the list of names below checks.
  EXPECT_TRUE(e->CopyFrom(e.get(), 1));
  char name[64];
  std::vector<std::string> names;
  for (DWORD i = 0; e->GetValueName(i, name, sizeof(name)); ++i) names.push_back(name);
  EXPECT_EQ(names, std::vector<std::string>{"n"});
}

// The target is a container for both backends, so the XML run also covers copying from one form
// into the other.
TEST_P(StoreNodeTest, CopiedStringsKeepOneTerminator) {
  CTAFNodeRef other;
  TempFolder otherFolder;
  CTAFContainerFilePtr otherFile = OpenContainer(otherFolder.File("copy.taf"), CTAFContainerFile::kModeNew);
  other.reset(ContainerRoot(otherFile.get(), 0));
  root->SetString("s", "abc");
  ASSERT_TRUE(root->CopyValue("s", "t", other.get()));
  EXPECT_EQ(other->GetValueSize("t"), 4);  // "abc" and one NUL
  // With a null target the copy stays in the same node, under the new name.
  ASSERT_TRUE(other->CopyValue("t", "u", nullptr));
  EXPECT_EQ(other->GetValueSize("u"), 4);
}

TEST_P(StoreNodeTest, Enumerations) {
  const char list[] = "LEFT\0RIGHT\0TOP\0";
  root->SetString("pos", "Top");
  // The result is the keyword's index in the list, found regardless of case: "Top" is the third,
  // so 2. The last argument is the default.
  EXPECT_EQ(root->GetEnum("pos", list, 7), 2);
  root->SetDword("num", 1);
  // A number is taken as the index itself, without looking at the keywords.
  EXPECT_EQ(root->GetEnum("num", list, 7), 1);
  EXPECT_EQ(root->GetEnum("missing", list, 7), 7);
  root->SetString("long", (std::string(40, ' ') + "TOP").c_str());
  EXPECT_EQ(root->GetEnum("long", list, 7), 7);  // over-long texts match nothing
  // The list has indexes 0 to 2, so 3 has no keyword: SetEnum returns 0 and must not write a
  // value.
  EXPECT_EQ(root->SetEnum("set", list, 3), 0);
  EXPECT_FALSE(root->ValueExists("set"));
  EXPECT_EQ(root->SetEnum("set", list, 1), 1);
  EXPECT_EQ(root->GetEnum("set", list, 7), 1);
}

TEST_P(StoreNodeTest, Guids) {
  const GUID def = {0x11223344, 0x5566, 0x7788, {1, 2, 3, 4, 5, 6, 7, 8}};
  GUID out;
  // An all-zero GUID is a valid value, so it must be returned with success and not be replaced by
  // the default.
  root->SetString("zero", "{00000000-0000-0000-0000-000000000000}");
  EXPECT_TRUE(root->GetGuid("zero", &out, &def));
  EXPECT_EQ(out, GUID{});
  root->SetString("bad", "abc");
  EXPECT_FALSE(root->GetGuid("bad", &out, &def));
  EXPECT_EQ(out, def);
  // A complete GUID followed by more text is refused as a whole, not cut at the closing brace.
  root->SetString("long", "{00000000-0000-0000-0000-000000000000}tail");
  EXPECT_FALSE(root->GetGuid("long", &out, nullptr));
  ASSERT_TRUE(root->SetGuid("id", def));
  char text[64];
  root->GetString("id", text, sizeof(text), nullptr);
  // The last eight bytes are written in order, two before the final dash and six after it.
  EXPECT_STREQ(text, "{11223344-5566-7788-0102-030405060708}");
  EXPECT_TRUE(root->GetGuid("id", &out, nullptr));
  EXPECT_EQ(out, def);
}

TEST_P(StoreNodeTest, CompressedValues) {
  const Bytes jpeg = vrtest::ReadFileBytes(VR_TEST_DATA_DIR "/store/landscape.jpg");
  ASSERT_GT(jpeg.size(), 150000u);
  ASSERT_TRUE(root->SetCompressed("photo", jpeg.data(), DWORD(jpeg.size())));
  EXPECT_TRUE(root->IsCompressed("photo"));
  EXPECT_EQ(root->GetCompressedSize("photo"), int(jpeg.size()));
  uint8_t header[8];
  // A plain binary read shows the stored form: the four letters "TadC", then the unpacked size as
  // a 32-bit number, then the packed data.
  ASSERT_EQ(root->GetBinary("photo", header, 8, nullptr), 8);
  EXPECT_EQ(std::memcmp(header, "TadC", 4), 0);
  EXPECT_EQ(container_format::LoadU32(header + 4), jpeg.size());
  Bytes back(jpeg.size());
  EXPECT_EQ(root->GetCompressed("photo", back.data(), DWORD(back.size()), nullptr), int(jpeg.size()));
  EXPECT_EQ(back, jpeg);
  Bytes part(1000);
  // A buffer smaller than the value is no error: it receives the first 1000 bytes, and the result
  // is the number copied.
  EXPECT_EQ(root->GetCompressed("photo", part.data(), DWORD(part.size()), nullptr), 1000);
  EXPECT_TRUE(std::equal(part.begin(), part.end(), jpeg.begin()));

  // A value without the header comes back as stored.
  root->SetBinary("plain", "plain", 5);
  char plain[8];
  EXPECT_EQ(root->GetCompressed("plain", plain, sizeof(plain), nullptr), 5);
  EXPECT_EQ(root->GetCompressedSize("plain"), root->GetValueSize("plain"));
  EXPECT_FALSE(root->IsCompressed("plain"));

  // A header that promises more than the stream holds, or a damaged stream.
  Bytes lying = {'T', 'a', 'd', 'C'};
  // The header claims 0x40000000 bytes, 1 GiB, but only 20 bytes follow, and 0x55 does not start a
  // valid zlib stream. The read must fail and hand out the default.
  Put32(lying, {0x40000000});
  lying.insert(lying.end(), 20, 0x55);
  root->SetBinary("lying", lying.data(), DWORD(lying.size()));
  uint8_t target[16] = {};
  EXPECT_EQ(root->GetCompressed("lying", target, sizeof(target), "0123456789abcdef"), -1);
  EXPECT_EQ(std::memcmp(target, "0123456789abcdef", 16), 0);
  Bytes wrongSize = {'T', 'a', 'd', 'C'};
  // The stream is intact but unpacks to the 3 bytes of "abc", while the header says 4; the
  // mismatch alone makes the read fail.
  Put32(wrongSize, {4});
  Bytes packed(64);
  // compress takes the buffer's capacity here and replaces it with the bytes used, which is the
  // part appended below.
  uLongf packedSize = packed.size();
  compress(packed.data(), &packedSize, reinterpret_cast<const Bytef*>("abc"), 3);
  wrongSize.insert(wrongSize.end(), packed.begin(), packed.begin() + long(packedSize));
  root->SetBinary("short", wrongSize.data(), DWORD(wrongSize.size()));
  EXPECT_EQ(root->GetCompressed("short", target, sizeof(target), nullptr), -1);
}

TEST_P(StoreNodeTest, TemporaryFlags) {
  LPSTR flag = root->CreateTempFlag();
  ASSERT_NE(flag, nullptr);
  EXPECT_EQ(std::strncmp(flag, "TDAKeyFlag", 10), 0);
  EXPECT_TRUE(root->HasTempFlag(flag));
  CTAFNodeRef child(root->CreateKey("a\\b"));
  // The search runs from a node down through its children, so a flag on the root is not found from
  // below, while the root finds the one set at a\b.
  EXPECT_FALSE(child->HasTempFlagInTree(flag));
  LPSTR inner = child->CreateTempFlag();
  EXPECT_TRUE(root->HasTempFlagInTree(inner));
  child->DeleteTempFlag(inner);
  root->DeleteTempFlag(flag);
  char name[64];
  // A flag is kept as a value of its node, so after deletion the root must list no values.
  EXPECT_FALSE(root->GetValueName(0, name, sizeof(name)));
}

// Every test above runs once per backend; the function below puts a readable name in place of the
// index in the test's name.
INSTANTIATE_TEST_SUITE_P(Backends, StoreNodeTest, ::testing::Values(Backend::kContainer, Backend::kXml),
                         [](const ::testing::TestParamInfo<Backend>& info) {
                           return info.param == Backend::kContainer ? "Container" : "Xml";
                         });

}  // namespace
