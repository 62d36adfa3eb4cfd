/*
 * Exercises store documents through CTAFStoreFile in their two forms, the TAF container and XML,
 * on real files in a temporary folder. WriteContent fills a root with nested nodes and typed
 * values, and ReadContent turns the same nodes back into one string, so both forms can be held
 * against a single expected text. Further tests cover which paths may be opened, when a document
 * is written to disk, and how vectors, flag keywords and localized strings are converted. Most
 * checks on disk contents need the file object closed first, so such steps sit in their own scopes
 * or call Close.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <sstream>
#include <string>

#include "core/store/replace_file.h"
#include "core/store/store_file.h"
#include "core/store/typed_values.h"
#include "core/store/xml_store.h"
#include "store_test_util.h"
#include "support/file_contents.h"

using namespace storetest;

namespace {

// Each keyword ends in a NUL, and the literal's own terminator adds the second NUL that ends the
// list. A keyword's position is its bit number: LEFT is 0x1, RIGHT 0x2, TOP 0x4, BOTTOM 0x8,
// CENTER 0x10 and NOMASK 0x20.
const char kAreaKeywords[] = "LEFT\0RIGHT\0TOP\0BOTTOM\0CENTER\0NOMASK\0";

// Writes a small show-like document through a freshly created root.
void WriteContent(CTAFStoreNode* root) {
  root->SetString("Name", "My show");
  root->SetString("Name.0407", "Meine Schau");
  root->SetDword("Version", 3);
  CTAFNodeRef scenes(root->OpenOrCreateChild("Scenes"));
  for (int i = 0; i < 3; ++i) {
    char name[16];
    std::snprintf(name, sizeof(name), "Scene %d", i);
    CTAFNodeRef scene(scenes->OpenOrCreateChild(name));
    scene->SetDword("Length", 27000000u * (i + 1));
    // The key is stored without its terminator, so a reader has to go by the size GetBinary
    // returns.
    scene->SetBinary("Key", name, DWORD(std::strlen(name)));
    WriteDoubleValue(scene.get(), "Zoom", 1.5 + i);
    // For the first scene this is -0.25 * 0, a negative zero. Its sign has to survive both forms,
    // since the expected text holds "-0".
    WriteVector2Value(scene.get(), "Center", 0.5, -0.25 * i);
    // The lower-case keyword shows that matching ignores case: "center" reads back as 16,
    // "LEFT|TOP" as 1 + 4 = 5.
    scene->SetString("Area", i ? "LEFT|TOP" : "center");
  }
}

// What a reader that knows the document sees of it.
std::string ReadContent(CTAFStoreNode* root) {
  std::ostringstream out;
  ClString name;
  name.ReadValue(root, "Name");
  out << name.GetText() << ";" << root->GetDword("Version", 0) << ";";
  CTAFNodeRef scenes(root->OpenChild("Scenes"));
  if (!scenes) return out.str();
  char child[64];
  // Children are walked by index until GetChildName fails, so their order becomes part of the
  // compared string.
  for (DWORD i = 0; scenes->GetChildName(i, child, sizeof(child)); ++i) {
    CTAFNodeRef scene(scenes->OpenChild(child));
    char key[32] = {};
    const int keySize = scene->GetBinary("Key", key, sizeof(key), nullptr);
    // Zeros are set first because the results of the two reads below are not checked; a missing
    // value would show up as 0 in the string.
    double zoom = 0, center[2] = {};
    ReadDoubleValue(scene.get(), "Zoom", zoom);
    ReadVector2Value(scene.get(), "Center", center);
    // A negative size, as for a missing key, must not reach the string constructor, where it would
    // turn into a huge length.
    out << child << ":" << scene->GetDword("Length", 0) << "," << std::string(key, keySize > 0 ? keySize : 0) << ","
        << zoom << "," << center[0] << "," << center[1] << "," << ReadFlagsValue(scene.get(), "Area", kAreaKeywords, 0)
        << ";";
  }
  return out.str();
}

// Each test gets its own fixture object and so its own folder, which lets tests reuse file names
// such as "doc.xml".
class StoreFileTest : public ::testing::Test {
 protected:
  TempFolder folder;
};

TEST_F(StoreFileTest, ContainerAndXmlDocumentsReadTheSame) {
  const std::string container = folder.File("doc.taf"), xml = folder.File("doc.xml");
  // The same content goes through both forms. Close is checked here because it reports whether the
  // document could be saved.
  for (const auto& [path, kind] : {std::pair{container, kStoreTagTAF}, std::pair{xml, kStoreTagXML}}) {
    CTAFStoreFile file;
    ASSERT_TRUE(file.Create(path.c_str(), kind, 1, "Show"));
    WriteContent(file.GetRoot());
    EXPECT_TRUE(file.Close());
  }
  EXPECT_EQ(std::memcmp(vrtest::ReadFileBytes(container).data(), "TCLA", 4), 0);
  EXPECT_NE(vrtest::ReadFileText(xml).find("<Show"), std::string::npos);

  CTAFStoreFile fromContainer(container.c_str(), 1, nullptr);
  CTAFStoreFile fromXml(xml.c_str(), 1, "Show");
  ASSERT_TRUE(fromContainer.GetRoot());
  ASSERT_TRUE(fromXml.GetRoot());
  EXPECT_EQ(fromContainer.GetRoot()->GetTypeTag(), DWORD(kStoreTagTAF));
  EXPECT_EQ(fromXml.GetRoot()->GetTypeTag(), DWORD(kStoreTagXML));
  // Scene 1, for example, has length 27000000 * 2 = 54000000, zoom 1.5 + 1 = 2.5, center 0.5 and
  // -0.25, and area LEFT|TOP = 5.
  const std::string expected =
      "My show;3;Scene 0:27000000,Scene 0,1.5,0.5,-0,16;Scene 1:54000000,Scene 1,2.5,0.5,-0.25,5;"
      "Scene 2:81000000,Scene 2,3.5,0.5,-0.5,5;";
  EXPECT_EQ(ReadContent(fromContainer.GetRoot()), expected);
  EXPECT_EQ(ReadContent(fromXml.GetRoot()), expected);

  CTAFPresetFile preset(xml.c_str());
  ClString name;
  EXPECT_TRUE(preset.GetName(name));
  EXPECT_STREQ(name, "My show");
}

TEST_F(StoreFileTest, OtherFilesDoNotOpen) {
  CTAFStoreFile file;
  EXPECT_FALSE(file.Open(VR_TEST_DATA_DIR "/store/tiny.png", 1, nullptr));
  EXPECT_FALSE(file.Open(folder.File("missing").c_str(), 1, nullptr));
  // This is well-formed XML whose root element is Redirect, so asking for a Style root fails on
  // the name alone.
  WriteBytes(folder.File("redirect.xml"), Bytes{'<', 'R', 'e', 'd', 'i', 'r', 'e', 'c', 't', '/', '>'});
  EXPECT_FALSE(file.Open(folder.File("redirect.xml").c_str(), 1, "Style"));
  EXPECT_EQ(file.GetRoot(), nullptr);
  EXPECT_TRUE(file.Open(folder.File("redirect.xml").c_str(), 1, "Redirect"));
  EXPECT_FALSE(file.Open(folder.File("redirect.xml").c_str(), 1, "Redirect"));  // one document at a time
  // The object must be free again, or the next Open would fail because a document is still open
  // and not because the container is empty.
  file.Close();
  // An empty container has no root when read-only.
  { CTAFContainerFilePtr empty = OpenContainer(folder.File("empty.taf"), CTAFContainerFile::kModeNew); }
  EXPECT_FALSE(file.Open(folder.File("empty.taf").c_str(), 1, nullptr));
  // With write access the same empty container does open, after the failed attempt on the same
  // object.
  EXPECT_TRUE(file.Open(folder.File("empty.taf").c_str(), 0, nullptr));
}

TEST_F(StoreFileTest, OnlyRegularFilesOfADocumentsSizeAreRead) {
  // A device read whole would exhaust memory, a FIFO without a writer would
  // block the reader, a folder is no document; none of them is opened, in
  // either form, for reading or writing.
  const std::string fifo = folder.File("pipe.xml");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // The empty name yields the path of the folder itself.
  for (const std::string& path : {std::string("/dev/zero"), fifo, folder.File("")}) {
    CTAFStoreFile file;
    EXPECT_FALSE(file.Open(path.c_str(), 1, nullptr)) << path;
    EXPECT_FALSE(file.Open(path.c_str(), 0, nullptr)) << path;
    // The XML store is also tried directly, so the refusal does not rest on CTAFStoreFile alone.
    // It is given up through Release, not delete.
    CTAFXmlStore* xml = new CTAFXmlStore(1);
    EXPECT_FALSE(xml->Open(path.c_str(), 0, nullptr)) << path;
    xml->Release();
  }
  // An XML document is read whole up to 64 MiB; one byte more is refused.
  const std::string big = folder.File("big.xml");
  const std::string head = "<Big Value=\"1\"/>";
  WriteBytes(big, Bytes(head.begin(), head.end()));
  // truncate extends the file with zero bytes to 64 * 1048576 + 1 = 67108865 bytes, so the test
  // need not write them itself.
  ASSERT_EQ(truncate(big.c_str(), (off_t{64} << 20) + 1), 0);
  CTAFStoreFile file;
  EXPECT_FALSE(file.Open(big.c_str(), 1, nullptr));
  std::string content;
  // The limit is checked on the reader itself, apart from what a parser would make of the zero
  // bytes after the element.
  EXPECT_FALSE(ReadWholeRegularFile(big, kMaxWholeDocumentBytes, &content));
  ASSERT_EQ(truncate(big.c_str(), off_t{64} << 20), 0);
  EXPECT_TRUE(ReadWholeRegularFile(big, kMaxWholeDocumentBytes, &content));
  EXPECT_EQ(content.size(), size_t{64} << 20);
}

TEST_F(StoreFileTest, ReadOnlyDocumentsAreNotRewritten) {
  const std::string container = folder.File("doc.taf"), xml = folder.File("doc.xml");
  {
    CTAFStoreFile file;
    ASSERT_TRUE(file.Create(container.c_str(), kStoreTagTAF, 1, nullptr));
    WriteContent(file.GetRoot());
  }
  // The uneven spacing is deliberate: a save would lay the text out differently, so even a rewrite
  // with equal content shows in the comparison.
  const std::string hand = "<Settings   A = 'x' >  <Child/> </Settings>";
  WriteBytes(xml, Bytes(hand.begin(), hand.end()));
  const Bytes containerBefore = vrtest::ReadFileBytes(container);
  {
    // Both documents are closed at the end of this scope, before the files are compared, so that a
    // save at close would be noticed.
    CTAFStoreFile file(container.c_str(), 1, nullptr);
    EXPECT_FALSE(file.GetRoot()->SetDword("Version", 4));
    CTAFStoreFile text(xml.c_str(), 1, "Settings");
    EXPECT_FALSE(text.GetRoot()->SetString("A", "y"));
  }
  EXPECT_EQ(vrtest::ReadFileBytes(container), containerBefore);
  EXPECT_EQ(vrtest::ReadFileText(xml), hand);
  {
    CTAFStoreFile text(xml.c_str(), 0, "Settings");  // writable: saved at close even unchanged
  }
  EXPECT_NE(vrtest::ReadFileText(xml), hand);
  CTAFStoreFile again(xml.c_str(), 1, "Settings");
  char value[4];
  // The result counts the terminator: "x" and one NUL make 2.
  EXPECT_EQ(again.GetRoot()->GetString("A", value, sizeof(value), nullptr), 2);
}

TEST_F(StoreFileTest, CreateKeepsOrReplaces) {
  const std::string path = folder.File("settings.xml");
  {
    CTAFStoreFile file;
    ASSERT_TRUE(file.Create(path.c_str(), kStoreTagXML, 0, "Settings"));
    file.GetRoot()->SetString("Keep", "me");
  }
  {
    // Same kind and same root name with 0 as third argument: the existing document is kept, with
    // its values.
    CTAFStoreFile file;
    ASSERT_TRUE(file.Create(path.c_str(), kStoreTagXML, 0, "Settings"));
    EXPECT_TRUE(file.GetRoot()->ValueExists("Keep"));
  }
  {
    CTAFStoreFile file;
    // Another root name cannot match the document on disk, so a new one takes its place.
    ASSERT_TRUE(file.Create(path.c_str(), kStoreTagXML, 0, "Other"));
    EXPECT_FALSE(file.GetRoot()->ValueExists("Keep"));
  }
  EXPECT_NE(vrtest::ReadFileText(path).find("<Other"), std::string::npos);
  {
    CTAFStoreFile file;
    // Here the kind changes: the path that held XML becomes a container, as its first four bytes
    // show below.
    ASSERT_TRUE(file.Create(path.c_str(), kStoreTagTAF, 1, nullptr));
    file.GetRoot()->SetDword("n", 1);
  }
  EXPECT_EQ(std::memcmp(vrtest::ReadFileBytes(path).data(), "TCLA", 4), 0);
  CTAFStoreFile file;
  // A tag that is neither of the two kinds is refused and leaves the object without a root.
  EXPECT_FALSE(file.Create(path.c_str(), 0x12345, 1, nullptr));
  EXPECT_EQ(file.GetRoot(), nullptr);
  // A save that cannot be made is reported by Close.
  CTAFStoreFile lost;
  // The folder "gone" does not exist, yet Create succeeds because an XML document reaches the disk
  // only when it is saved.
  ASSERT_TRUE(lost.Create(folder.File("gone/settings.xml").c_str(), kStoreTagXML, 1, "Settings"));
  EXPECT_FALSE(lost.Close());
}

TEST_F(StoreFileTest, VectorsAndDoubles) {
  CTAFStoreFile container, xml;
  ASSERT_TRUE(container.Create(folder.File("v.taf").c_str(), kStoreTagTAF, 1, nullptr));
  ASSERT_TRUE(xml.Create(folder.File("v.xml").c_str(), kStoreTagXML, 1, "V"));
  const double x = 0.1, y = 1.0 / 3.0;
  // The container returns doubles bit for bit, while XML goes through decimal text, so 1/3 comes
  // back as 0.333333.
  double exact[2], text[2];
  WriteVector2Value(container.GetRoot(), "p", x, y);
  WriteVector2Value(xml.GetRoot(), "p", x, y);
  ASSERT_TRUE(ReadVector2Value(container.GetRoot(), "p", exact));
  ASSERT_TRUE(ReadVector2Value(xml.GetRoot(), "p", text));
  EXPECT_EQ(exact[0], x);
  EXPECT_EQ(exact[1], y);
  EXPECT_EQ(text[0], 0.1);
  EXPECT_EQ(text[1], 0.333333);  // six decimals, read back exactly
  // The nines reveal whether a failed read touches its output; a text with two numbers must not
  // fill part of a three-part vector.
  double v3[3] = {9, 9, 9};
  xml.GetRoot()->SetString("bad", "1.0 2.0");
  EXPECT_FALSE(ReadVector3Value(xml.GetRoot(), "bad", v3));
  EXPECT_EQ(v3[0], 9);
  xml.GetRoot()->SetString("long", "100000000.000000 200000000.000000 300000000.000000");
  ASSERT_TRUE(ReadVector3Value(xml.GetRoot(), "long", v3));  // the whole text is read
  EXPECT_EQ(v3[2], 300000000.0);
  double d = 0;
  // The text is rounded, not cut: 0.6666666... becomes 0.666667.
  WriteDoubleValue(xml.GetRoot(), "d", 2.0 / 3.0);
  ASSERT_TRUE(ReadDoubleValue(xml.GetRoot(), "d", d));
  EXPECT_EQ(d, 0.666667);
  EXPECT_FALSE(ReadDoubleValue(xml.GetRoot(), "missing", d));
}

TEST_F(StoreFileTest, Flags) {
  EXPECT_EQ(ParseFlagKeywords("LEFT|TOP", kAreaKeywords), 0x5u);
  EXPECT_EQ(ParseFlagKeywords("center", kAreaKeywords), 0x10u);
  // Blanks around the bar are ignored: LEFT and BOTTOM give 0x1 + 0x8 = 0x9.
  EXPECT_EQ(ParseFlagKeywords("LEFT | BOTTOM", kAreaKeywords), 0x9u);
  EXPECT_EQ(ParseFlagKeywords("LEFT||TOP", kAreaKeywords), 0x5u);
  EXPECT_EQ(ParseFlagKeywords("|", kAreaKeywords), 0u);  // an empty token adds nothing
  // Only the bar separates keywords; after a blank the rest of the token is dropped, so TOP adds
  // nothing.
  EXPECT_EQ(ParseFlagKeywords("LEFT TOP", kAreaKeywords), 0x1u);
  EXPECT_EQ(ParseFlagKeywords("UNKNOWN|NOMASK", kAreaKeywords), 0x20u);

  CTAFStoreFile container, xml;
  ASSERT_TRUE(container.Create(folder.File("f.taf").c_str(), kStoreTagTAF, 1, nullptr));
  ASSERT_TRUE(xml.Create(folder.File("f.xml").c_str(), kStoreTagXML, 1, "F"));
  xml.GetRoot()->SetString("Area", "12");
  container.GetRoot()->SetString("Area", "12");
  // XML keeps values as text, so "12" can be read as the number 12. In the container it is a
  // string, is looked up as a keyword and matches none, which gives 0 and not the default.
  EXPECT_EQ(ReadFlagsValue(xml.GetRoot(), "Area", kAreaKeywords, 0), 12u);
  EXPECT_EQ(ReadFlagsValue(container.GetRoot(), "Area", kAreaKeywords, 0), 0u);
  container.GetRoot()->SetDword("Dword", 3);
  EXPECT_EQ(ReadFlagsValue(container.GetRoot(), "Dword", kAreaKeywords, 0), 3u);
  EXPECT_EQ(ReadFlagsValue(container.GetRoot(), "Missing", kAreaKeywords, 7), 7u);
  // Eleven keywords and ten bars make 64 characters. Repeated keywords are combined by OR, not
  // added, so the result is just the six bits, 0x3F.
  const std::string many = "LEFT|RIGHT|TOP|BOTTOM|CENTER|NOMASK|LEFT|RIGHT|TOP|BOTTOM|NOMASK";
  xml.GetRoot()->SetString("Long", many.c_str());
  EXPECT_EQ(ReadFlagsValue(xml.GetRoot(), "Long", kAreaKeywords, 0), 0x3Fu);
}

TEST_F(StoreFileTest, LocalizedStrings) {
  CTAFStoreFile file;
  ASSERT_TRUE(file.Create(folder.File("l.taf").c_str(), kStoreTagTAF, 1, nullptr));
  CTAFStoreNode* root = file.GetRoot();
  root->SetString("Name", "Plain");
  // The suffix is the language number as four hex digits, here 0x0409.
  root->SetString("Name.0409", "English");
  ClString text("unchanged");
  EXPECT_FALSE(text.ReadValue(root, "Missing"));
  EXPECT_STREQ(text, "unchanged");
  EXPECT_TRUE(text.ReadLocalizedValue(root, "Name", 0x0409));
  EXPECT_STREQ(text, "English");
  // No "Name.040c" exists, so the lookup falls back to the plain name.
  EXPECT_TRUE(text.ReadLocalizedValue(root, "Name", 0x040c));
  EXPECT_STREQ(text, "Plain");
  // VR_LANGID gives the language in hex to calls that take none. It is removed right after use
  // because the environment is shared by the whole process.
  setenv("VR_LANGID", "0409", 1);
  EXPECT_TRUE(file.GetLocalizedName(text));
  unsetenv("VR_LANGID");
  EXPECT_STREQ(text, "English");
  EXPECT_EQ(text.GetLength(), 7u);
}

}  // namespace
