#include "platform/utf16.h"

#include <gtest/gtest.h>

namespace {

TEST(Utf16Test, EncodesUtf8AndReplacesWhatIsNotUtf8) {
  const struct {
    const char* text;
    std::u16string wide;
  } cases[] = {
      {"", u""},
      {"Dia 1", u"Dia 1"},
      {"\xC3\xA9t\xC3\xA9", u"\u00E9t\u00E9"},
      {"\xE2\x82\xAC", u"\u20AC"},
      {"\xF0\x9F\x8E\x9E", u"\U0001F39E"},                // a surrogate pair
      {"a\xE9z", u"a\uFFFDz"},                            // Latin-1, not UTF-8
      {"\xC0\xAF", u"\uFFFD\uFFFD"},                      // over-long form
      {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},            // an encoded surrogate
      {"\xE2\x82", u"\uFFFD\uFFFD"},                      // cut short at the end
      {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // above U+10FFFF
  };
  for (const auto& c : cases) EXPECT_EQ(VrUtf8ToUtf16(c.text), c.wide) << c.text;
}

}  // namespace
