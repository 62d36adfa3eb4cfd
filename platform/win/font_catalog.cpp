/*
 * Builds the process-wide list of outline faces that font enumeration draws on. Fontconfig
 * supplies only file paths and face indexes; FreeType then opens each face, and Describe takes
 * names, weight, slant and character sets from the font's own tables, with fallbacks where a table
 * is missing or silent. ReadFaces drops repeats and faces without a family, sorts the rest and
 * frees the library objects, so the result holds nothing but copied values. InstalledFaces runs it
 * on first use.
 */
#include "platform/win/font_catalog.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SFNT_NAMES_H
#include FT_TRUETYPE_IDS_H
#include FT_TRUETYPE_TABLES_H

#include <strings.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <set>
#include <utility>

namespace vrwin {
namespace {

constexpr FT_UShort kFamilyNameId = 1;
constexpr FT_UShort kStyleNameId = 2;
constexpr FT_UShort kFullNameId = 4;
constexpr FT_UShort kEnglishUs = 0x409;
constexpr FT_ULong kIdeograph = 0x4E00;

// OS/2 code-page bits and the character sets they stand for.
struct CodePage {
  int bit;
  BYTE charset;
  bool cjk;
};
// The order matters: Describe adds character sets in this order, and the first one counts as the
// face's own. All bits are below 32, so only the first code-page word of the OS/2 table is needed.
constexpr CodePage kCodePages[] = {{0, ANSI_CHARSET, false},        {17, SHIFTJIS_CHARSET, true},
                                   {18, GB2312_CHARSET, true},      {19, HANGUL_CHARSET, true},
                                   {20, CHINESEBIG5_CHARSET, true}, {31, SYMBOL_CHARSET, false}};

// Writes one code point as one to four bytes, the lead byte carrying the top bits and each later
// byte six more. 0xE9 becomes C3 A9, and 0x4E00 becomes E4 B8 80.
void AppendUtf8(std::string& out, unsigned code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// A naming-table string: Windows records are UTF-16 big-endian, Macintosh
// Roman ones are read as Latin-1.
std::string Decode(const FT_SfntName& name) {
  std::string out;
  if (name.platform_id == TT_PLATFORM_MICROSOFT || name.platform_id == TT_PLATFORM_APPLE_UNICODE) {
    // Stops before a lone last byte, so an odd length cannot read past the string.
    for (FT_UInt i = 0; i + 1 < name.string_len; i += 2) {
      unsigned unit = (name.string[i] << 8) | name.string[i + 1];
      if (unit >= 0xD800 && unit < 0xDC00 && i + 3 < name.string_len) {
        const unsigned low = (name.string[i + 2] << 8) | name.string[i + 3];
        // The pair D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The extra step of two then
        // skips the low half.
        unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
        i += 2;
      }
      AppendUtf8(out, unit);
    }
  } else {
    for (FT_UInt i = 0; i < name.string_len; ++i) AppendUtf8(out, name.string[i]);
  }
  return out;
}

// The name of an id: Windows US English first, then any Windows record,
// then any other.
std::string NameOf(FT_Face face, FT_UShort id) {
  int best = -1;
  std::string text;
  const FT_UInt count = FT_Get_Sfnt_Name_Count(face);
  for (FT_UInt i = 0; i < count; ++i) {
    FT_SfntName name;
    if (FT_Get_Sfnt_Name(face, i, &name) != 0 || name.name_id != id || name.string_len == 0) continue;
    const int rank = name.platform_id == TT_PLATFORM_MICROSOFT ? (name.language_id == kEnglishUs ? 3 : 2) : 1;
    // The strict comparison keeps the first record among equals, and text is decoded only when a
    // better rank turns up. With no match the result is empty, which Describe takes as the cue for
    // its fallbacks.
    if (rank > best) {
      best = rank;
      text = Decode(name);
    }
  }
  return text;
}

CatalogFace Describe(FT_Face face) {
  CatalogFace f;
  f.family = NameOf(face, kFamilyNameId);
  if (f.family.empty() && face->family_name) f.family = face->family_name;
  f.styleName = NameOf(face, kStyleNameId);
  if (f.styleName.empty() && face->style_name) f.styleName = face->style_name;
  f.fullName = NameOf(face, kFullNameId);
  if (f.fullName.empty()) f.fullName = f.family;
  f.italic = (face->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
  f.weight = (face->style_flags & FT_STYLE_FLAG_BOLD) ? FW_BOLD : FW_NORMAL;
  const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  // FreeType marks a missing OS/2 table with version 0xFFFF. The style flags' bold or normal
  // weight then stands, as it does for a weight class outside 1 to 1000.
  if (os2 && os2->version != 0xFFFF) {
    if (os2->usWeightClass >= 1 && os2->usWeightClass <= 1000) f.weight = os2->usWeightClass;
    // Version 0 of the table has no code-page fields.
    if (os2->version >= 1) {
      for (const CodePage& page : kCodePages) {
        if (!(os2->ulCodePageRange1 & (1ul << page.bit))) continue;
        f.charsets.push_back(page.charset);
        f.cjk = f.cjk || page.cjk;
      }
    }
  }
  // No code pages named: what the character map covers.
  if (f.charsets.empty()) {
    const bool latin = FT_Get_Char_Index(face, 'A') != 0;
    const bool ideographs = FT_Get_Char_Index(face, kIdeograph) != 0;
    // A face with neither probe character still gets ANSI_CHARSET, so the list is never empty and
    // its first entry can be relied on.
    if (latin || !ideographs) f.charsets.push_back(ANSI_CHARSET);
    if (ideographs) {
      f.charsets.push_back(GB2312_CHARSET);
      f.cjk = true;
    }
  }
  return f;
}

// `outline` starts false, so a pattern without the property is refused. Other outline formats,
// such as Type 1, are left out as well.
bool IsOutlineFormat(FcPattern* pattern) {
  FcBool outline = FcFalse;
  FcPatternGetBool(pattern, FC_OUTLINE, 0, &outline);
  FcChar8* format = nullptr;
  if (!outline || FcPatternGetString(pattern, FC_FONTFORMAT, 0, &format) != FcResultMatch || !format) return false;
  const char* f = reinterpret_cast<const char*>(format);
  return std::strcmp(f, "TrueType") == 0 || std::strcmp(f, "CFF") == 0;
}

// Regular before bold, upright before italic.
int StyleRank(const CatalogFace& f) {
  // Weight adds at most 1200 (for 1000), so the 2000 for italic puts every upright face first.
  // Weight 400 ranks 0, 500 ranks 200, 300 ranks 201 and 700 ranks 600; the final term settles
  // equal distances in favour of the heavier face.
  return (f.italic ? 2000 : 0) + std::abs(f.weight - FW_NORMAL) * 2 + (f.weight < FW_NORMAL);
}

std::vector<CatalogFace> ReadFaces() {
  std::vector<CatalogFace> faces;
  FcInit();
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddBool(pattern, FC_OUTLINE, FcTrue);
  FcObjectSet* objects = FcObjectSetBuild(FC_FILE, FC_INDEX, FC_OUTLINE, FC_FONTFORMAT, nullptr);
  FcFontSet* set = FcFontList(FcConfigGetCurrent(), pattern, objects);
  FT_Library library = nullptr;
  FT_Init_FreeType(&library);
  std::set<std::pair<std::string, int>> seen;
  for (int i = 0; set && library && i < set->nfont; ++i) {
    FcPattern* font = set->fonts[i];
    FcChar8* file = nullptr;
    int index = 0;
    if (!IsOutlineFormat(font) || FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch || !file) continue;
    FcPatternGetInteger(font, FC_INDEX, 0, &index);
    // Named instances of variable fonts share the file and its names.
    index &= 0xFFFF;
    // Fontconfig keeps the instance number in the upper 16 bits, so 0x00020001 is masked to 1 and
    // meets the same entry as the plain face 1. Masking must come before this test.
    if (!seen.emplace(reinterpret_cast<const char*>(file), index).second) continue;
    FT_Face face = nullptr;
    if (FT_New_Face(library, reinterpret_cast<const char*>(file), index, &face) != 0 || !face) continue;
    CatalogFace described = Describe(face);
    // The description owns copies of its strings, so the face can be closed here. All faces must
    // be closed before the library is.
    FT_Done_Face(face);
    if (!described.family.empty()) faces.push_back(std::move(described));
  }
  if (library) FT_Done_FreeType(library);
  // `file` pointed into this set's patterns, so the set has to outlive the loop.
  if (set) FcFontSetDestroy(set);
  FcObjectSetDestroy(objects);
  FcPatternDestroy(pattern);
  std::stable_sort(faces.begin(), faces.end(), [](const CatalogFace& a, const CatalogFace& b) {
    const int byName = strcasecmp(a.family.c_str(), b.family.c_str());
    if (byName != 0) return byName < 0;
    const int ra = StyleRank(a), rb = StyleRank(b);
    if (ra != rb) return ra < rb;
    return a.fullName < b.fullName;
  });
  return faces;
}

}  // namespace

const std::vector<CatalogFace>& InstalledFaces() {
  // Initialised once even when several threads arrive together. The reference stays valid, but
  // fonts installed later do not appear until a restart.
  static const std::vector<CatalogFace> faces = ReadFaces();
  return faces;
}

}  // namespace vrwin
