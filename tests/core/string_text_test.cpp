/*
 * Runs ClString's text queries on short literals: matching a whole text against a wildcard
 * pattern, finding a pattern inside a text, and counting or cutting out lines, characters and
 * words. The tests share nothing, so they can run in any order. GetLines numbers lines from 1,
 * while CountChars and CountWords take a line index from 0.
 */
#include <gtest/gtest.h>

#include "core/string.h"

TEST(StringText, MatchWildcard) {
  // A star takes the first place where the rest fits. In "abcbc" the segment "bc" is found at
  // index 1, the pattern is then used up with "bc" left over, and the match fails.
  struct Case {
    const char* text;
    const char* pattern;
    bool matches;
  } cases[] = {
      {"abc", "a*c", true},     {"abcbc", "a*bc", false},  // no backtracking
      {"abc", "abc", true},     {"abc", "ab", false},      {"abc", "*", true},    {"", "*", true},
      {"abc", "a*", true},      {"xabc", "a*", false},     {"abc", "*c", true},   {"abc", "*b", false},
      {"a.jpg", "*.jpg", true}, {"a.JPG", "*.jpg", false}, {"abc", "a**c", true}, {"", "", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(static_cast<bool>(ClString(c.text).MatchWildcard(c.pattern)), c.matches) << c.text << " " << c.pattern;
  }
}

TEST(StringText, FindWildcardReportsStartAndLength) {
  const char* text = "xxabcyyc";
  // No case expects 99, so a length that is never written shows up.
  UINT length = 99;
  EXPECT_EQ(ClString::FindWildcard(text, "a*c", &length), text + 2);
  EXPECT_EQ(length, 3u);
  // A trailing star runs to the end of the text: "bcyyc" from index 3 is 5 characters.
  EXPECT_EQ(ClString::FindWildcard(text, "b*", &length), text + 3);
  EXPECT_EQ(length, 5u);
  // A failed search must also overwrite the 5 left by the call before.
  EXPECT_EQ(ClString::FindWildcard(text, "abd", &length), nullptr);
  EXPECT_EQ(length, 0u);
  // The first byte recurs before the segment matches.
  const char* repeated = "aab";
  // At index 0 the second byte fails, so the search has to start again at index 1, not after the
  // bytes it has read.
  EXPECT_EQ(ClString::FindWildcard(repeated, "ab", &length), repeated + 1);
  EXPECT_EQ(length, 2u);
}

TEST(StringText, LinesOfATitle) {
  const ClString three("ab\r\ncd\r\nef");
  ClString out;
  EXPECT_EQ(three.CountLines(), 3u);
  EXPECT_STREQ(three.GetLines(out, 2, 1), "cd");
  EXPECT_STREQ(three.GetLines(out, 3, 1), "ef");
  EXPECT_STREQ(three.GetLines(out, 4, 1), "");
  // A count of 0 means all lines from the start line on; breaks between the lines are kept.
  EXPECT_STREQ(three.GetLines(out, 2, 0), "cd\r\nef");
  EXPECT_STREQ(three.GetLines(out, 1, 2), "ab\r\ncd");
  EXPECT_STREQ(three.GetLines(out, 1, 5), "ab\r\ncd\r\nef");
  EXPECT_STREQ(ClString("ab\r\n").GetLines(out, 2, 1), "");
  EXPECT_EQ(ClString("").CountLines(), 0u);
  EXPECT_EQ(ClString("x").CountLines(), 1u);
}

TEST(StringText, CharactersAndWordsPerLine) {
  const ClString two("ab\r\ncd");
  EXPECT_EQ(two.CountChars(0), 2);
  EXPECT_EQ(two.CountChars(1), 2);

  const ClString words("ab cd\r\nef");
  EXPECT_EQ(words.CountWords(0), 2);
  EXPECT_EQ(words.CountWords(1), 1);

  // Longer texts count exactly too.
  const ClString three("a b\r\ncde\r\n  f  g ");
  EXPECT_EQ(three.CountChars(0), 3);
  EXPECT_EQ(three.CountChars(1), 3);
  // Spaces count as characters: two, f, two, g and one make 7.
  EXPECT_EQ(three.CountChars(2), 7);
  EXPECT_EQ(three.CountWords(0), 2);
  EXPECT_EQ(three.CountWords(1), 1);
  EXPECT_EQ(three.CountWords(2), 2);  // trailing white space adds no word
  EXPECT_EQ(three.CountWords(3), 0);

  // A character of several bytes counts once.
  EXPECT_EQ(ClString("caf\xC3\xA9").CountChars(0), 4);
  EXPECT_EQ(ClString("").CountChars(0), 0);
  EXPECT_EQ(ClString("").CountWords(0), 0);
}
