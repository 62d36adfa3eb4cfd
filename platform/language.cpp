/*
 * Turns a POSIX locale name, or a hexadecimal override from the environment, into a language id.
 * The system query tries its sources in a fixed order and hands a locale to the parser, which
 * finds the language in one table and then refines it by territory from a second. The user query
 * gives the same answer. Nothing is cached, so a changed environment shows at the next call.
 */
#include "platform/language.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

struct Language {
  const char* code;
  WORD primary;
};

// ISO 639-1 codes and the primary language ids they stand for.
constexpr Language kLanguages[] = {
    {"ar", 0x01}, {"bg", 0x02}, {"ca", 0x03}, {"zh", 0x04}, {"cs", 0x05}, {"da", 0x06}, {"de", 0x07}, {"el", 0x08},
    {"en", 0x09}, {"es", 0x0A}, {"fi", 0x0B}, {"fr", 0x0C}, {"he", 0x0D}, {"hu", 0x0E}, {"is", 0x0F}, {"it", 0x10},
    {"ja", 0x11}, {"ko", 0x12}, {"nl", 0x13}, {"nb", 0x14}, {"no", 0x14}, {"nn", 0x14}, {"pl", 0x15}, {"pt", 0x16},
    {"ro", 0x18}, {"ru", 0x19}, {"hr", 0x1A}, {"sk", 0x1B}, {"sq", 0x1C}, {"sv", 0x1D}, {"th", 0x1E}, {"tr", 0x1F},
    {"id", 0x21}, {"uk", 0x22}, {"sl", 0x24}, {"et", 0x25}, {"lv", 0x26}, {"lt", 0x27}, {"vi", 0x2A}, {"hi", 0x39},
};

// Language and territory together form the key, since a territory can recur: CA under 0x09 gives
// 0x1009, under 0x0C it gives 0x0C0C.
struct Region {
  WORD primary;
  const char* territory;
  WORD sub;
};

// Territories whose sub-language is not the default one (1).
constexpr Region kRegions[] = {
    {0x04, "TW", 0x01}, {0x04, "CN", 0x02}, {0x04, "HK", 0x03}, {0x04, "SG", 0x04}, {0x04, "MO", 0x05},
    {0x07, "CH", 0x02}, {0x07, "AT", 0x03}, {0x07, "LU", 0x04}, {0x07, "LI", 0x05}, {0x09, "US", 0x01},
    {0x09, "GB", 0x02}, {0x09, "AU", 0x03}, {0x09, "CA", 0x04}, {0x09, "NZ", 0x05}, {0x09, "IE", 0x06},
    {0x09, "ZA", 0x07}, {0x0A, "ES", 0x03}, {0x0A, "MX", 0x02}, {0x0A, "AR", 0x0B}, {0x0C, "FR", 0x01},
    {0x0C, "BE", 0x02}, {0x0C, "CA", 0x03}, {0x0C, "CH", 0x04}, {0x0C, "LU", 0x05}, {0x10, "IT", 0x01},
    {0x10, "CH", 0x02}, {0x13, "NL", 0x01}, {0x13, "BE", 0x02}, {0x16, "BR", 0x01}, {0x16, "PT", 0x02},
    {0x1D, "SE", 0x01}, {0x1D, "FI", 0x02},
};

constexpr LANGID kEnglishUnitedStates = 0x0409;

}  // namespace

LANGID VrLanguageIdFromLocale(const char* locale) {
  if (!locale || !*locale) return kEnglishUnitedStates;
  // Drops the encoding and the modifier first: "de_AT.UTF-8@euro" leaves "de_AT". The comparisons
  // below are exact and case-sensitive.
  const std::string name(locale, std::strcspn(locale, ".@"));
  const size_t underscore = name.find('_');
  const std::string code = name.substr(0, underscore);
  const std::string territory = underscore == std::string::npos ? "" : name.substr(underscore + 1);
  for (const Language& language : kLanguages) {
    if (code != language.code) continue;
    // Kept when the territory is absent or unlisted. "nn" needs its own value because it shares
    // 0x14 with "nb" and "no": "nn_NO" gives 0x0814.
    WORD sub = SUBLANG_DEFAULT;
    if (language.primary == 0x14 && code == "nn") sub = 0x02;
    for (const Region& region : kRegions)
      if (region.primary == language.primary && territory == region.territory) sub = region.sub;
    return MAKELANGID(language.primary, sub);
  }
  return kEnglishUnitedStates;
}

LANGID GetSystemDefaultLangID() {
  if (const char* forced = std::getenv("VR_LANGID"); forced && *forced) {
    char* end = nullptr;
    const unsigned long id = std::strtoul(forced, &end, 16);
    // The whole text must be hexadecimal and fit 16 bits: "407" and "0x407" both give 0x0407,
    // while "0" or "40z" falls through to the locale.
    if (end && *end == '\0' && id > 0 && id <= 0xFFFF) return static_cast<LANGID>(id);
  }
  // The first non-empty variable decides, even when its language is unknown: LC_ALL=C gives 0x0409
  // whatever LANG says.
  for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"})
    if (const char* value = std::getenv(variable); value && *value) return VrLanguageIdFromLocale(value);
  return kEnglishUnitedStates;
}

LANGID GetUserDefaultLangID() { return GetSystemDefaultLangID(); }
