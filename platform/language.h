// The language of the system and the user as a language id (primary
// language in the low 10 bits, sub-language above): from $VR_LANGID (a
// hexadecimal id, for tests), else from the locale ($LC_ALL, $LC_MESSAGES,
// $LANG: "de_AT.UTF-8" gives 0x0C07); the C locale and unknown languages
// give English (United States), 0x0409.
#pragma once

#include "platform/types.h"

#define LANG_NEUTRAL 0x00
#define LANG_ENGLISH 0x09
#define SUBLANG_DEFAULT 0x01
#define PRIMARYLANGID(id) ((WORD)(id)&0x3ff)
#define SUBLANGID(id) ((WORD)(id) >> 10)

LANGID GetSystemDefaultLangID();
LANGID GetUserDefaultLangID();

// The language id of a locale name such as "en_GB.UTF-8" or "fr".
LANGID VrLanguageIdFromLocale(const char* locale);
