/*
 * Checks GUID text conversion and creation, and the mapping from locale names to Windows language
 * ids. The GUID tests go through both the narrow helpers and the wide COM-style calls, which must
 * agree on the same braced form. The language tests check the mapping by itself, then the system
 * call that takes its locale from the environment.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>

#include "platform/guid.h"
#include "platform/language.h"

TEST(Guids, TextFormRoundTrips) {
  const GUID guid{0x0123ABCD, 0x4567, 0x89EF, {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}};
  // 32 digits, 4 hyphens and 2 braces make 38 characters, plus the terminator.
  char text[39];
  VrGuidToText(guid, text);
  EXPECT_STREQ(text, "{0123ABCD-4567-89EF-0123-456789ABCDEF}");
  GUID back{};
  // Lower-case digits are read as well, though the output is upper case.
  EXPECT_TRUE(VrGuidFromText("{0123abcd-4567-89ef-0123-456789abcdef}", &back));
  EXPECT_TRUE(IsEqualGUID(back, guid));

  WCHAR wide[39];
  EXPECT_EQ(StringFromGUID2(guid, wide, 39), 39);
  GUID fromWide{};
  EXPECT_EQ(CLSIDFromString(wide, &fromWide), S_OK);
  EXPECT_EQ(fromWide, guid);
  // One character short for the terminator: the call returns 0.
  EXPECT_EQ(StringFromGUID2(guid, wide, 38), 0);
}

TEST(Guids, MalformedTextIsRefused) {
  // Starts out non-zero so that the comparison after the failed conversions proves it was cleared.
  GUID guid{1, 2, 3, {4}};
  for (const char* bad : {"abc", "", "{0123ABCD-4567-89EF-0123-456789ABCDE}", "{0123ABCD-4567-89EF-0123-456789ABCDEF}x",
                          "0123ABCD-4567-89EF-0123-456789ABCDEF00", "{0123ABCD 4567-89EF-0123-456789ABCDEF}",
                          "{G123ABCD-4567-89EF-0123-456789ABCDEF}"})
    EXPECT_FALSE(VrGuidFromText(bad, &guid)) << bad;
  const WCHAR bad[] = u"{nope}";
  EXPECT_EQ(CLSIDFromString(bad, &guid), CO_E_CLASSSTRING);
  EXPECT_EQ(guid, GUID{});
  EXPECT_TRUE(VrGuidFromText("{00000000-0000-0000-0000-000000000000}", &guid));
  EXPECT_EQ(guid, GUID{});
}

TEST(Guids, NewGuidsAreRandomVersionFour) {
  std::set<std::string> seen;
  for (int i = 0; i < 100; ++i) {
    GUID guid;
    ASSERT_EQ(CoCreateGuid(&guid), S_OK);
    // The top four bits of Data3 hold the version, and the top two bits of Data4[0] must be binary
    // 10, the standard variant.
    EXPECT_EQ(guid.Data3 >> 12, 4);
    EXPECT_EQ(guid.Data4[0] & 0xC0, 0x80);
    char text[39];
    VrGuidToText(guid, text);
    seen.insert(text);
  }
  EXPECT_EQ(seen.size(), 100u);
}

TEST(Language, LocaleNamesGiveLanguageIds) {
  // The low ten bits name the language and the bits above them the regional form: de_AT is 0x07
  // plus 3 << 10, giving 0x0C07. Encoding and modifier suffixes are ignored, and unknown or empty
  // names fall back to US English, 0x0409.
  const struct {
    const char* locale;
    LANGID id;
  } cases[] = {{"en_US.UTF-8", 0x0409},
               {"en_GB.UTF-8", 0x0809},
               {"de_DE.UTF-8", 0x0407},
               {"de_AT", 0x0C07},
               {"fr_CA.UTF-8@euro", 0x0C0C},
               {"ja_JP.UTF-8", 0x0411},
               {"pt_BR", 0x0416},
               {"es_ES.UTF-8", 0x0C0A},
               {"it", 0x0410},
               {"C", 0x0409},
               {"POSIX", 0x0409},
               {"", 0x0409},
               {"xx_YY", 0x0409}};
  for (const auto& c : cases) EXPECT_EQ(VrLanguageIdFromLocale(c.locale), c.id) << c.locale;
}

TEST(Language, SystemLanguageFollowsTheOverrideThenTheLocale) {
  // The override is read as hexadecimal digits without a prefix. It must be unset again, as it
  // would win over the locale set below.
  setenv("VR_LANGID", "0407", 1);
  EXPECT_EQ(GetSystemDefaultLangID(), 0x0407);
  unsetenv("VR_LANGID");
  const char* saved = std::getenv("LC_ALL");
  const std::string keep = saved ? saved : "";
  setenv("LC_ALL", "fr_FR.UTF-8", 1);
  EXPECT_EQ(GetSystemDefaultLangID(), 0x040C);
  if (saved)
    setenv("LC_ALL", keep.c_str(), 1);
  else
    unsetenv("LC_ALL");
}
