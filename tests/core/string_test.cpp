/*
 * Checks how ClString is built, formatted, loaded from the string table, assigned and cut. Many
 * tests compare the count as well as the text: it includes the terminator, so it is the length
 * plus 1, and an empty string counts 1. Several pass a string its own text, which must still be
 * readable while the block is rewritten or replaced.
 */
#include "core/string.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "resources/VistrelleRizurez/resource_ids.h"
#include "support/comma_locale.h"
#include "test_strings.h"

// The growth step depends on how the string was made: 10 for a copied or formatted one, 1 for the
// others.
TEST(String, MadeEmptyFromTextCopiedOrFormatted) {
  ClString empty;
  EXPECT_STREQ(empty, "");
  EXPECT_EQ(empty.GetCount(), 1u);
  EXPECT_EQ(empty.GetGrowBy(), 1u);

  ClString text("abc");
  EXPECT_EQ(text.GetLength(), 3u);
  EXPECT_EQ(text.GetCount(), 4u);
  EXPECT_EQ(text.GetGrowBy(), 1u);

  ClString copy(text);
  EXPECT_STREQ(copy, "abc");
  EXPECT_EQ(copy.GetGrowBy(), 10u);

  ClString formatted("%s-%d", "x", 7);
  EXPECT_STREQ(formatted, "x-7");
  EXPECT_EQ(formatted.GetGrowBy(), 10u);

  // The unsigned argument selects loading from the string table by number.
  ClString loaded(6116u);
  EXPECT_STREQ(loaded, "Image is too large, use a smaller\nimage or lower desktop resolution.");
  EXPECT_EQ(loaded.GetGrowBy(), 1u);
}

// 32767 characters and the terminator make the count 32768. One character more fails and leaves an
// empty string, not a cut one.
TEST(String, FormatHoldsUpTo32767Characters) {
  const std::string fits(32767, 'x');
  ClString s;
  EXPECT_TRUE(s.Format("%s", fits.c_str()));
  EXPECT_EQ(std::string(s.GetText()), fits);
  EXPECT_EQ(s.GetCount(), 32768u);

  const std::string tooLong(32768, 'y');
  EXPECT_FALSE(s.Format("%s", tooLong.c_str()));
  EXPECT_STREQ(s, "");
  EXPECT_EQ(s.GetCount(), 1u);

  // A long format starts from twice its length.
  const std::string longFormat = std::string(20000, 'f') + "%d";
  // The format has 20002 characters; "%d" turns into "7", which leaves 20001.
  EXPECT_TRUE(s.Format(longFormat.c_str(), 7));
  EXPECT_EQ(s.GetLength(), 20001u);
}

TEST(String, FormatWritesNumbersTheSameInEveryLocale) {
  const locale_t comma = vrtest::MakeCommaLocale();
  if (!comma) GTEST_SKIP() << "no locale with a decimal comma available";
  const locale_t previous = uselocale(comma);
  char direct[16];
  std::snprintf(direct, sizeof direct, "%.1f", 2.5);
  ClString s;
  const BOOL formatted = s.Format("%.1f|%s", 2.5, "x");
  char after[16];
  std::snprintf(after, sizeof after, "%.1f", 2.5);
  // Restored before the first ASSERT, because a failing one returns at once and would leave the
  // thread in the comma locale.
  uselocale(previous);
  freelocale(comma);
  ASSERT_STREQ(direct, "2,5");  // the comma locale really is in force
  EXPECT_TRUE(formatted);
  EXPECT_STREQ(s, "2.5|x");
  EXPECT_STREQ(after, "2,5");  // and is the thread's locale again afterwards
}

TEST(String, FormatFailsOnAnEmptyResult) {
  ClString s("old");
  // An empty result returns FALSE, yet the old text is still replaced.
  EXPECT_FALSE(s.Format("%s", ""));
  EXPECT_STREQ(s, "");
}

TEST(String, FormatRetriesWithTheArgumentsIntact) {
  // The first pass (256 bytes) is too small; the later passes must still
  // see every argument.
  const std::string head(300, 'h');
  ClString s;
  // The result has 300 + 8 = 308 characters. A va_list is used up by one pass, so each retry needs
  // a fresh copy.
  ASSERT_TRUE(s.Format("%s|%d|%s", head.c_str(), 42, "tail"));
  EXPECT_EQ(std::string(s.GetText()), head + "|42|tail");
}

TEST(String, FormatMayUseItsOwnText) {
  ClString s("ab");
  // The arguments point into the string's own block, so the result must be complete before that
  // block is overwritten. The 1000-character case below repeats this with a result beyond the
  // first pass.
  ASSERT_TRUE(s.Format("%s-%s", s.GetText(), s.GetText()));
  EXPECT_STREQ(s, "ab-ab");
  const std::string big(1000, 'q');
  s = big.c_str();
  ASSERT_TRUE(s.Format("<%s>", s.GetText()));
  EXPECT_EQ(std::string(s.GetText()), "<" + big + ">");
}

TEST(String, LoadStringTakesEntriesOfAnyLength) {
  TestStringTable table;
  for (UINT id : {TestStringTable::kExactly255, TestStringTable::kExactly256, TestStringTable::kLong}) {
    ClString s;
    EXPECT_TRUE(s.LoadString(id)) << id;
    EXPECT_EQ(std::string(s.GetText()), TestStringTable::Text(id)) << id;
    EXPECT_EQ(s.GetCount(), TestStringTable::Text(id).size() + 1) << id;
  }
  // Only the low 16 bits name the string.
  ClString s;
  EXPECT_TRUE(s.LoadString(0x10000u | IDS_APP_TITLE));
  EXPECT_STREQ(s, "Vistrelle Rizurez");
  // No entry has this number; the failed load also clears the title loaded before.
  EXPECT_FALSE(s.LoadString(0x1234));
  EXPECT_STREQ(s, "");
  EXPECT_EQ(s.GetCount(), 1u);
}

TEST(String, AssignAndAppend) {
  ClString s;
  s.Assign("hello");
  EXPECT_STREQ(s, "hello");
  s.Assign(ClString("bye"));
  EXPECT_EQ(s.GetCount(), 4u);
  s.Assign(nullptr);
  EXPECT_STREQ(s, "");

  s = "hello";
  s.Append(" world");
  EXPECT_STREQ(s, "hello world");
  // Offset 6 skips "hello ", so "world" is appended even if the block has to move.
  s.Append(s.GetText() + 6);  // its own text
  EXPECT_STREQ(s, "hello worldworld");
  s.Assign(s.GetText() + 5);
  EXPECT_STREQ(s, " worldworld");
}

// Text before the position is kept and everything after the copy is dropped: "abcdef" with 2
// characters of "XYZ" at 1 gives "aXY".
TEST(String, AssignAtAPositionEndsTheTextAfterTheCopy) {
  struct Case {
    const char* start;
    UINT position;
    const char* source;
    UINT n;
    const char* expected;
  } cases[] = {
      {"abcdef", 1, "XYZ", 2, "aXY"},  // ends after the copy
      {"abc", 1, "XYZ", 10, "aXYZ"},   // n cut to the source
      {"abc", 10, "xy", 5, "abcxy"},   // position cut to the length
      {"abc", 3, "", 4, "abc"},       {"", 0, "q", 1, "q"},
  };
  for (const Case& c : cases) {
    ClString s(c.start);
    s.Assign(c.position, c.source, c.n);
    EXPECT_STREQ(s, c.expected) << c.start << " " << c.position;
    EXPECT_EQ(s.GetCount(), s.GetLength() + 1);
  }
  ClString self("abcdef");
  // Source and target overlap: "abcd" goes to index 2. A plain forward byte copy would read bytes
  // it had already written and give "ababab".
  self.Assign(2, self.GetText(), 4);
  EXPECT_STREQ(self, "ababcd");
}

TEST(String, EmptyKeepsTheBlock) {
  ClString s(std::string(100, 'z').c_str());
  const UINT capacity = s.GetCapacity();
  EXPECT_TRUE(s.Empty());
  EXPECT_STREQ(s, "");
  EXPECT_EQ(s.GetCount(), 1u);
  EXPECT_EQ(s.GetCapacity(), capacity);
  EXPECT_EQ(s.RemoveAll(), TRUE);
  EXPECT_EQ(s.GetCount(), 1u);
  EXPECT_NE(s.GetData(), nullptr);
}

TEST(String, LowerAndTrimTouchOnlyAscii) {
  // The literal is split because a hex escape takes every hex digit that follows, and B and C
  // would join \x80.
  ClString s(
      "\xC3\x80"
      "BC Straße\xC2\xA0 \t\r\n");
  s.MakeLower();
  s.TrimRight();
  // The multi-byte sequences (an upper-case A with grave, a no-break space)
  // stay as they are.
  EXPECT_STREQ(s,
               "\xC3\x80"
               "bc straße\xC2\xA0");

  ClString blank(" \t ");
  blank.TrimRight();
  EXPECT_STREQ(blank, "");
  EXPECT_EQ(blank.GetCount(), 1u);
}

// A count of -1 means up to the end, a count that is too large is cut, and a start at or past the
// end gives an empty string.
TEST(String, TruncateAndMid) {
  ClString s("abcdef");
  ClString out;
  EXPECT_STREQ(s.Mid(2, -1, out), "cdef");
  EXPECT_STREQ(s.Mid(1, 2, out), "bc");
  EXPECT_STREQ(s.Mid(4, 100, out), "ef");
  EXPECT_STREQ(s.Mid(6, 1, out), "");
  EXPECT_STREQ(s.Mid(60, -1, out), "");
  s.Mid(1, 3, s);
  EXPECT_STREQ(s, "bcd");

  // Longer than the text, so nothing changes.
  s.Truncate(5);
  EXPECT_STREQ(s, "bcd");
  s.Truncate(1);
  EXPECT_STREQ(s, "b");
  EXPECT_EQ(s.GetCount(), 2u);
}

TEST(String, ToCRLFCompletesEveryLineBreak) {
  ClString s("\na\nb\r\nc\n");
  s.ToCRLF();
  EXPECT_STREQ(s, "\r\na\r\nb\r\nc\r\n");
  EXPECT_EQ(s.GetCount(), s.GetLength() + 1);
  // Complete pairs are left alone, so a second call changes nothing.
  s.ToCRLF();
  EXPECT_STREQ(s, "\r\na\r\nb\r\nc\r\n");
}
