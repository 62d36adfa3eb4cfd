/*
 * Exercises the XML value store, its name escaping and the Base64 codec. Fixture tests get a
 * private folder, a file path inside it and a fresh store; the other tests build their own
 * objects. A test fills a store through its setters or through OpenText, then checks the text of
 * the saved file or what the getters return. Several tests hold more than one node on the same
 * document, because a change made through one node must show in the others.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cstring>

#include "core/store/base64.h"
#include "core/store/xml_name.h"
#include "store_test_util.h"
#include "support/comma_locale.h"
#include "support/file_contents.h"

using namespace storetest;

namespace {

// Each row is checked in both directions. A byte that cannot stand in the name becomes its hex
// code between underscores: a space (0x20) gives _20_, and a two-byte letter gives two escapes. A
// leading digit and the x of a leading "xml" in either case are escaped too. An underscore is
// escaped only where it would read as an escape: a_41_b would come back as aAb, so it becomes
// a_5f_41_b, while a_b stays.
TEST(XmlNameTest, EscapingTable) {
  const struct {
    const char* name;
    const char* xml;
  } cases[] = {
      {"Name", "Name"},
      {"1st", "_31_st"},
      {"xmlData", "_78_mlData"},
      {"XmLx", "_58_mLx"},
      {"a b", "a_20_b"},
      {"a_41_b", "a_5f_41_b"},
      {"a_b", "a_b"},
      {"_41_", "_5f_41_"},
      {"ns:tag.1", "ns:tag.1"},
      {"\xc3\xa9t\xc3\xa9", "_c3__a9_t_c3__a9_"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(xml_name::Escape(c.name), c.xml) << c.name;
    EXPECT_EQ(xml_name::Unescape(c.xml), c.name) << c.xml;
  }
  // With a type argument, a known suffix is split off and reported. An unknown suffix stays part
  // of the name, and the type is then string.
  DWORD type = 0;
  EXPECT_EQ(xml_name::Unescape("n.DWD", &type), "n");
  EXPECT_EQ(type, DWORD(kStoreDword));
  EXPECT_EQ(xml_name::Unescape("n.XYZ", &type), "n.XYZ");
  EXPECT_EQ(type, DWORD(kStoreString));
}

// Values and children are listed in the order they were created, so one index walks both lists
// alongside the names array.
TEST(XmlNameTest, EscapedNamesReadBack) {
  CTAFXmlStore store;
  ASSERT_TRUE(store.New("Root", 0));
  const char* names[] = {"Name", "1st", "xmlData", "a b", "a_41_b", "a_b"};
  for (const char* name : names) {
    ASSERT_TRUE(store.SetString(name, name));
    // The node is not kept here; the element stays in the document and is opened by name in the
    // loop below.
    CTAFNodeRef(store.OpenOrCreateChild(name));
  }
  char buffer[32];
  for (DWORD i = 0; i < 6; ++i) {
    ASSERT_TRUE(store.GetValueName(i, buffer, sizeof(buffer)));
    EXPECT_STREQ(buffer, names[i]);
    ASSERT_TRUE(store.GetChildName(i, buffer, sizeof(buffer)));
    EXPECT_STREQ(buffer, names[i]);
    EXPECT_TRUE(CTAFNodeRef(store.OpenChild(names[i])));
  }
}

class XmlStoreTest : public ::testing::Test {
 protected:
  // A failed save is recorded with EXPECT and the read still runs, since ASSERT cannot be used in
  // a function that returns a value.
  std::string SaveAndRead() {
    EXPECT_TRUE(store.Save(path.c_str()));
    return vrtest::ReadFileText(path);
  }

  // Must be declared before path, whose initializer calls folder.File. Members are destroyed in
  // reverse order, so the store is gone before the folder is removed.
  TempFolder folder;
  std::string path = folder.File("doc.xml");
  CTAFXmlStore store;
};

// With mode 0 the attributes carry no type. Integers are written as signed decimals, so 0xFFFFFFFF
// becomes -1 and must read back as 0xFFFFFFFF. Doubles get six decimals, which rounds 0.1234567 to
// 0.123457.
TEST_F(XmlStoreTest, ValueTexts) {
  ASSERT_TRUE(store.New("Settings", 0));
  store.SetDword("n", 0xFFFFFFFFu);
  store.SetDouble("d", 0.1234567);
  store.SetBinary("b", "abc", 3);
  store.SetQword("q", 0xFFFFFFFFFFFFFFFEull);
  store.SetString("A", "x");
  const std::string text = SaveAndRead();
  EXPECT_NE(text.find("n=\"-1\""), std::string::npos) << text;
  EXPECT_NE(text.find("d=\"0.123457\""), std::string::npos) << text;
  EXPECT_NE(text.find("b=\"YWJj\""), std::string::npos) << text;
  EXPECT_NE(text.find("q=\"-2\""), std::string::npos) << text;
  EXPECT_NE(text.find("<Settings "), std::string::npos) << text;

  EXPECT_EQ(store.GetDword("n", 0), 0xFFFFFFFFu);
  EXPECT_EQ(store.GetValueSize("b"), 5);  // untyped: the text and its terminator
  EXPECT_EQ(store.GetValueType("b"), DWORD(kStoreString));
  char bytes[8];
  // GetBinary decodes the text, so it returns 3 bytes where GetValueSize counted the 4 Base64
  // characters and the terminator.
  EXPECT_EQ(store.GetBinary("b", bytes, sizeof(bytes), nullptr), 3);
  EXPECT_EQ(std::memcmp(bytes, "abc", 3), 0);
  // Texts that are not numbers give the default.
  EXPECT_EQ(store.GetDword("A", 77), 77u);
}

// Both writing and reading run under the comma locale. The checks wait until the old locale is
// back, so the test's own output is not affected by it.
TEST_F(XmlStoreTest, NumbersIgnoreTheProcessLocale) {
  ASSERT_TRUE(store.New("Settings", 0));
  const locale_t comma = vrtest::MakeCommaLocale();
  if (!comma) GTEST_SKIP() << "no locale with a decimal comma available";
  const locale_t previous = uselocale(comma);
  store.SetDouble("d", 2.5);
  const double back = store.GetDouble("d", 0);
  char check[16];
  std::snprintf(check, sizeof(check), "%.1f", 2.5);  // the locale really is in force
  // uselocale changes only the calling thread. The comma locale must be out of use before
  // freelocale releases it.
  uselocale(previous);
  EXPECT_STREQ(check, "2,5");
  freelocale(comma);
  EXPECT_EQ(back, 2.5);
  EXPECT_NE(SaveAndRead().find("d=\"2.500000\""), std::string::npos);
}

// In this mode the type is saved as a suffix of the attribute name and removed again by
// GetValueName. The binary value then reports its 4 decoded bytes; as untyped text "YWJjZA==" it
// would count 9 with the terminator.
TEST_F(XmlStoreTest, TypedNames) {
  ASSERT_TRUE(store.New("Settings", CTAFXmlNode::kTypedNames));
  store.SetDword("n", 5);
  store.SetBinary("b", "abcd", 4);
  EXPECT_NE(SaveAndRead().find("n.DWD=\"5\""), std::string::npos);
  char name[16];
  ASSERT_TRUE(store.GetValueName(0, name, sizeof(name)));
  EXPECT_STREQ(name, "n");
  EXPECT_EQ(store.GetValueType("n"), DWORD(kStoreDword));
  EXPECT_EQ(store.GetValueSize("b"), 4);
  EXPECT_EQ(store.GetDword("n", 0), 5u);
}

TEST_F(XmlStoreTest, ChildrenMayShareANameAndDeleteOnlyTheirOwn) {
  ASSERT_TRUE(store.New("Root", 0));
  CTAFNodeRef first(store.AddChild("Item"));
  CTAFNodeRef second(store.AddChild("Item"));
  first->SetDword("i", 1);
  second->SetDword("i", 2);
  // Opening by name gives the first match; a later element of the same name is reached by index.
  EXPECT_EQ(CTAFNodeRef(store.OpenChild("Item"))->GetDword("i", 0), 1u);
  EXPECT_EQ(CTAFNodeRef(store.OpenChildAt(1))->GetDword("i", 0), 2u);
  // A held node of a removed element refuses everything instead of touching freed memory.
  EXPECT_TRUE(store.DeleteChild("Item"));
  // The getter on the removed element falls back to the default, 9, while the second Item keeps
  // its value because only the first match was deleted.
  EXPECT_EQ(first->GetDword("i", 9), 9u);
  EXPECT_FALSE(first->SetDword("i", 3));
  EXPECT_EQ(second->GetDword("i", 0), 2u);
  // Names with ':' are found, so opening twice creates one element.
  CTAFNodeRef(store.OpenOrCreateChild("ns:child"));
  CTAFNodeRef(store.OpenOrCreateChild("ns:child"));
  char name[16];
  // Index 0 is the remaining Item and index 1 the single ns:child, so index 2 must not exist.
  EXPECT_TRUE(store.GetChildName(1, name, sizeof(name)));
  EXPECT_FALSE(store.GetChildName(2, name, sizeof(name)));
}

// The element's text is listed as value 0 under the empty name, and the attributes follow it.
TEST_F(XmlStoreTest, TextIsTheValueWithTheEmptyName) {
  ASSERT_TRUE(store.OpenText("<Root a=\"1\">hello<Child/></Root>", 0, "Root"));
  char name[16];
  ASSERT_TRUE(store.GetValueName(0, name, sizeof(name)));
  EXPECT_STREQ(name, "");
  ASSERT_TRUE(store.GetValueName(1, name, sizeof(name)));
  EXPECT_STREQ(name, "a");
  char text[16];
  // The returned size includes the terminator: 5 characters and 1.
  EXPECT_EQ(store.GetString("", text, sizeof(text), nullptr), 6);
  EXPECT_STREQ(text, "hello");
  // Deleting the text keeps the child elements.
  EXPECT_TRUE(store.DeleteValue(""));
  EXPECT_FALSE(store.ValueExists(""));
  EXPECT_TRUE(CTAFNodeRef(store.OpenChild("Child")));
  // Setting the empty name after the deletion creates the text anew.
  EXPECT_TRUE(store.SetString("", "again"));
  EXPECT_EQ(store.GetString("", text, sizeof(text), nullptr), 6);
}

TEST_F(XmlStoreTest, WhitespaceOnlyTextIsDropped) {
  // The null root name sets no demand on the root element. The line breaks and indentation around
  // Child must not turn into a text value.
  ASSERT_TRUE(store.OpenText("<Root>\n  <Child b=\"2\" a=\"1\"/>\n</Root>", 0, nullptr));
  EXPECT_FALSE(store.ValueExists(""));
  CTAFNodeRef child(store.OpenChildAt(0));
  char name[8];
  ASSERT_TRUE(child->GetValueName(0, name, sizeof(name)));
  EXPECT_STREQ(name, "b");  // attribute order kept
}

TEST_F(XmlStoreTest, NewSaveAndOpen) {
  ASSERT_TRUE(store.New("Settings", 0));
  store.SetString("A", "x");
  ASSERT_TRUE(store.Save(path.c_str()));
  CTAFXmlStore again;
  // The file is well formed, but its root is not the expected one: Open fails and leaves the store
  // closed.
  EXPECT_FALSE(again.Open(path.c_str(), 0, "Style"));
  EXPECT_FALSE(again.IsOpen());
  ASSERT_TRUE(again.Open(path.c_str(), CTAFXmlNode::kReadOnly, "Settings"));
  char text[8];
  EXPECT_EQ(again.GetString("A", text, sizeof(text), nullptr), 2);
  EXPECT_FALSE(again.SetString("A", "y"));
  char root[16];
  EXPECT_STREQ(again.GetRootName(root, sizeof(root)), "Settings");
  // A short buffer gets a cut name that is still terminated: 3 characters fit in 4 bytes.
  EXPECT_STREQ(again.GetRootName(root, 4), "Set");
  // A root name that does not fit the document text is refused.
  EXPECT_TRUE(store.New(std::string(114, 'R').c_str(), 0));
  EXPECT_FALSE(store.New(std::string(115, 'R').c_str(), 0));
  // A save that cannot be made is reported, and the old file stays.
  EXPECT_FALSE(again.Save(folder.File("missing/doc.xml").c_str()));
}

// No root name is demanded, so the text itself is the only ground for refusal: bad nesting, a
// second root, text outside the root, a repeated attribute, empty input, or a faulty reference.
TEST_F(XmlStoreTest, MalformedDocumentsAreRejected) {
  const char* bad[] = {
      "<Root><a></Root>",    "<Root>", "<Root/><Other/>", "text<Root/>",        "<Root/>text",
      "<Root a='1' a='2'/>", "",       "\x89PNG",         "<Root>a & b</Root>", "<Root v='&bogus;'/>",
      "<Root>&#;</Root>",
  };
  for (const char* text : bad) EXPECT_FALSE(store.OpenText(text, 0, nullptr)) << text;
}

TEST_F(XmlStoreTest, ReferencesAreExpanded) {
  // The bare ampersands in the comment and the CDATA section are legal and stay literal. In the
  // attribute, &#65; is decimal for A and &#x42; is hexadecimal for B.
  ASSERT_TRUE(
      store.OpenText("<?xml version='1.0'?><!-- a & b --><Root v='&lt;&#65;&#x42;&apos;'>"
                     "<![CDATA[&raw]]></Root>",
                     0, "Root"));
  char text[16];
  store.GetString("v", text, sizeof(text), nullptr);
  EXPECT_STREQ(text, "<AB'");
  store.GetString("", text, sizeof(text), nullptr);
  EXPECT_STREQ(text, "&raw");
}

// Entity x names a file on disk and y is defined in the document itself. If the document opens at
// all, neither replacement text may appear in the values.
TEST_F(XmlStoreTest, EntitiesOfADoctypeAreNotLoaded) {
  WriteBytes(folder.File("secret.txt"), {'s', 'e', 'c', 'r', 'e', 't'});
  const std::string text = "<!DOCTYPE Root [<!ENTITY x SYSTEM \"file://" + folder.File("secret.txt") +
                           "\"><!ENTITY y \"expanded\">]><Root v=\"&y;\">&x;</Root>";
  if (!store.OpenText(text.c_str(), 0, "Root")) return;  // refusing the document is fine too
  // Zeroed so that strstr has a terminated string to search even if GetString writes nothing.
  char value[64] = {};
  store.GetString("", value, sizeof(value), nullptr);
  EXPECT_EQ(std::strstr(value, "secret"), nullptr);
  store.GetString("v", value, sizeof(value), nullptr);
  EXPECT_EQ(std::strstr(value, "expanded"), nullptr);
}

TEST(Base64Test, EncodeAndDecode) {
  ClBase64 codec;
  EXPECT_STREQ(codec.Encode("abc", 3), "YWJj");
  EXPECT_STREQ(codec.Encode("ab", 2), "YWI=");
  EXPECT_STREQ(codec.Encode("a", 1), "YQ==");
  EXPECT_STREQ(codec.Encode("", 0), "");
  // A null source gives null, unlike the empty but valid source above, which gives an empty
  // string.
  EXPECT_EQ(codec.Encode(nullptr, 0), nullptr);
  // 4 bytes need two groups of 4 characters, plus the terminator.
  EXPECT_EQ(ClBase64::EncodedSize(4), 9u);
  // The space is skipped: 3 bytes from the first group and 1 from the padded one.
  EXPECT_EQ(ClBase64::DecodedLength("YWJj YQ=="), 4u);

  const struct {
    const char* text;
    const char* bytes;
    ClBase64::Status status;
  } cases[] = {
      {"", "", ClBase64::kOk},
      {" \n", "", ClBase64::kOk},
      {"YWJj", "abc", ClBase64::kOk},
      {"YWJj\nYQ==", "abca", ClBase64::kOk},
      {"YQ==", "a", ClBase64::kOk},
      {"YWI", "ab", ClBase64::kOk},
      {"Y", nullptr, ClBase64::kMalformed},
      {"YW\nJj", nullptr, ClBase64::kMalformed},
      {"YQ!A", nullptr, ClBase64::kMalformed},
  };
  // Whitespace may stand between complete groups but not inside one. Missing padding is accepted,
  // so "YWI" gives "ab", but a lone "Y" carries only 6 bits and cannot make a byte.
  for (const auto& c : cases) {
    ClBase64 decoder;  // a fresh one: its own buffer has never been grown
    // Starts at 1 so that the empty cases pass only if Decode sets the size to 0.
    DWORD size = 1;
    const BYTE* out = decoder.Decode(c.text, nullptr, &size);
    EXPECT_EQ(decoder.GetStatus(), c.status) << c.text;
    if (c.bytes) {
      ASSERT_NE(out, nullptr);
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(out), size), c.bytes);
    } else {
      EXPECT_EQ(out, nullptr);
    }
  }
  // "YWJj" needs 3 bytes. With a caller's buffer of 2 the result is still non-null, so the
  // shortage shows in the status and not in the pointer.
  BYTE small[2];
  DWORD size = sizeof(small);
  EXPECT_NE(codec.Decode("YWJj", small, &size), nullptr);
  EXPECT_EQ(codec.GetStatus(), ClBase64::kBufferTooSmall);
  EXPECT_EQ(size, 2u);
}

}  // namespace

namespace {

// The reader first goes to index 2, so a position remembered from there is out of date once the
// writer deletes the first entries. Then c and z must be found at index 1, and index 2 must be
// empty.
TEST(XmlEnumerationTest, IndexesFollowChangesThroughOtherNodes) {
  CTAFXmlStore store;
  ASSERT_TRUE(store.OpenText("<Root><List a='1' b='2' c='3'><x/><y/><z/></List></Root>", 0, "Root"));
  CTAFNodeRef reader(store.OpenChild("List"));
  CTAFNodeRef writer(store.OpenChild("List"));  // a second node on the same element
  char name[8];
  ASSERT_TRUE(reader->GetValueName(2, name, sizeof(name)));
  EXPECT_STREQ(name, "c");
  ASSERT_TRUE(reader->GetChildName(2, name, sizeof(name)));
  EXPECT_STREQ(name, "z");
  EXPECT_TRUE(writer->DeleteValue("a"));
  EXPECT_TRUE(writer->DeleteChildAt(0));
  EXPECT_FALSE(reader->GetValueName(2, name, sizeof(name)));
  ASSERT_TRUE(reader->GetValueName(1, name, sizeof(name)));
  EXPECT_STREQ(name, "c");
  EXPECT_FALSE(reader->GetChildName(2, name, sizeof(name)));
  ASSERT_TRUE(reader->GetChildName(1, name, sizeof(name)));
  EXPECT_STREQ(name, "z");
  // The new child goes to the end, after y and z, and so takes index 2.
  CTAFNodeRef added(writer->AddChild("w"));
  ASSERT_TRUE(reader->GetChildName(2, name, sizeof(name)));
  EXPECT_STREQ(name, "w");
}

}  // namespace
