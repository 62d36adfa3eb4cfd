/*
 * Turns a logical font and a run of characters into metrics, advances and 8-bit coverage masks,
 * drawing glyph outlines with FreeType. Create hands out a kept font or has Build resolve a face
 * file, scale it and measure the first characters. Text decoded by DecodeText is then measured
 * through GetAdvance or drawn by Render, which collects images from ForEachGlyph and
 * RasteriseGlyph. Opened faces are shared by the fonts of the process, so a font activates its own
 * size under the face's lock before it uses the face. Where a font's m_lock and a face's lock are
 * both held, m_lock comes first; keep that order.
 */
#include "platform/win/text_engine.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H
#include FT_OUTLINE_H
#include FT_SIZES_H
#include FT_TRUETYPE_TABLES_H
#include FT_ADVANCES_H

#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/win/font_face_map.h"

namespace vrwin {

namespace {

constexpr int kDefaultCellHeight = 16;  // what a height of 0 asks for
constexpr double kFixed16 = 65536.0;
constexpr double kFixed6 = 64.0;
constexpr double kDegreesPerTenth = 0.1;
constexpr double kPi = 3.14159265358979323846;
constexpr int kBoldWeight = FW_SEMIBOLD;
constexpr double kEmboldenPerEm = 1.0 / 24;  // outline growth of synthesised bold
constexpr double kObliqueShear = 0.2;        // slant of synthesised italic
constexpr int kOpaque = 255;
constexpr size_t kMaxCachedGlyphs = 1024;  // per font; the cache starts over when full

// The FreeType library, created once; creating and freeing faces goes
// through its lock.
struct Library {
  FT_Library library = nullptr;
  std::mutex lock;
  // Keyed by file path and face index within the file. It owns the faces; fonts hold plain
  // pointers into it, so an entry that opened must stay.
  std::map<std::pair<std::string, int>, std::unique_ptr<FontFace>> faces;
};

// The library is created on first use and not deleted, so fonts destroyed during exit can still
// lock their faces and free their sizes.
Library& TheLibrary() {
  static Library* library = [] {
    auto* l = new Library;
    FT_Init_FreeType(&l->library);
    return l;
  }();
  return *library;
}

}  // namespace

// One face file, opened once for the life of the process.
struct FontFace {
  FT_Face face = nullptr;
  std::mutex lock;  // every use of `face` and its sizes
  // Both extents are positive distances from the baseline in font units; their sum is the cell
  // that a positive logical height describes.
  int winAscent = 0;
  int winDescent = 0;
  int averageWidth = 0;  // font units
  bool bold = false;
  bool italic = false;
  std::string family;
};

namespace {

// Returns the shared face, or null when FreeType cannot open it. The library lock is held
// throughout, so two threads asking for the same face cannot both open it.
FontFace* OpenFace(const std::string& file, int index) {
  Library& lib = TheLibrary();
  std::lock_guard<std::mutex> guard(lib.lock);
  auto& slot = lib.faces[{file, index}];
  if (slot) return slot.get();
  FT_Face face = nullptr;
  if (FT_New_Face(lib.library, file.c_str(), index, &face) != 0 || !face) {
    // The lookup above has already made an empty entry. Removing it keeps null faces out of the
    // map, and the next request tries the file again.
    lib.faces.erase({file, index});
    return nullptr;
  }
  auto f = std::make_unique<FontFace>();
  f->face = face;
  f->family = face->family_name ? face->family_name : "";
  f->bold = (face->style_flags & FT_STYLE_FLAG_BOLD) != 0;
  f->italic = (face->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
  // The table is null for a face without OS/2 data. The ascender and descender then stand in, with
  // the descender negated because FreeType gives it as negative below the baseline.
  const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  if (os2 && os2->usWinAscent + os2->usWinDescent > 0) {
    f->winAscent = os2->usWinAscent;
    f->winDescent = os2->usWinDescent;
  } else {
    f->winAscent = face->ascender;
    f->winDescent = -face->descender;
  }
  // Build divides by the sum of the two, so a sum of zero or less is replaced by one em, all of it
  // above the baseline.
  if (f->winAscent + f->winDescent <= 0) {
    f->winAscent = face->units_per_EM;
    f->winDescent = 0;
  }
  if (os2 && os2->xAvgCharWidth > 0) {
    f->averageWidth = os2->xAvgCharWidth;
  } else {
    // Without the OS/2 figure: the advance of "x", else half an em.
    f->averageWidth = face->units_per_EM / 2;
    FT_Fixed advance = 0;
    const FT_UInt x = FT_Get_Char_Index(face, 'x');
    if (x && FT_Get_Advance(face, x, FT_LOAD_NO_SCALE, &advance) == 0 && advance > 0)
      f->averageWidth = static_cast<int>(advance);
  }
  slot = std::move(f);
  return slot.get();
}

// Tells the characters that stand upright in a vertical face: Hangul, CJK ideographs, kana and
// full-width forms. Half-width katakana (from U+FF61) fall outside the ranges and run along the
// line like Latin text.
bool IsFullWidth(char32_t c) {
  return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7A3) ||
         (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
         (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x3FFFD);
}

int Round(double v) { return static_cast<int>(std::lround(v)); }

}  // namespace

// A shared face paired with an FT_Size of this font's own. Fonts of different sizes can thus use
// one FT_Face without setting its scale anew each time.
struct TextFont::FaceUse {
  FontFace* face = nullptr;
  FT_Size size = nullptr;
};

TextFont::~TextFont() {
  for (auto& use : m_uses) {
    // The size belongs to a face that other fonts may be using on other threads, so it is freed
    // under that face's lock.
    std::lock_guard<std::mutex> guard(use->face->lock);
    FT_Done_Size(use->size);
  }
}

// Makes this font's size on a face and appends it to m_uses. It takes the face's lock itself, so
// the caller must not hold it. The returned reference survives later additions because the vector
// holds pointers, not the objects.
TextFont::FaceUse& TextFont::AddUse(FontFace* face) const {
  auto use = std::make_unique<FaceUse>();
  use->face = face;
  std::lock_guard<std::mutex> guard(face->lock);
  FT_New_Size(face->face, &use->size);
  FT_Activate_Size(use->size);
  // FreeType takes 26.6 fixed-point sizes, and at its default of 72 dpi a point is a pixel: 14.5
  // pixels become 928. The call changes the active size, hence the activation before it.
  FT_Set_Char_Size(face->face, Round(m_sizeX * kFixed6), Round(m_sizeY * kFixed6), 0, 0);
  m_uses.push_back(std::move(use));
  return *m_uses.back();
}

std::shared_ptr<TextFont> TextFont::Create(const LOGFONTA& logical) {
  // A face name that fills the whole array has no terminator, so the length is bounded by the
  // array.
  return Create(logical, std::string(logical.lfFaceName, strnlen(logical.lfFaceName, LF_FACESIZE)));
}

namespace {

// Fonts made lately, newest last: a window that makes the same font as one
// before it (every dialog its template's font) shares the resolved face,
// the measured advances and the drawn glyphs instead of making them again.
constexpr size_t kKeptFonts = 32;

// Pairs of FontKey bytes and font, in the order they were added. Finding a font does not move it,
// so the one dropped is the oldest made, not the longest unused.
struct KeptFonts {
  std::mutex lock;
  std::vector<std::pair<std::string, std::shared_ptr<TextFont>>> fonts;
};

KeptFonts& Kept() {
  static KeptFonts* kept = new KeptFonts;  // outlives every font object, also at exit
  return *kept;
}

// Joins the raw bytes of the numeric fields, which have fixed sizes, with the name last, so
// different requests cannot run together into the same key. Adding the fields singly leaves out
// whatever follows the terminator in lfFaceName.
std::string FontKey(const LOGFONTA& lf, const std::string& faceName) {
  std::string key;
  const auto add = [&key](const auto& field) { key.append(reinterpret_cast<const char*>(&field), sizeof field); };
  add(lf.lfHeight);
  add(lf.lfWidth);
  add(lf.lfEscapement);
  add(lf.lfOrientation);
  add(lf.lfWeight);
  add(lf.lfItalic);
  add(lf.lfUnderline);
  add(lf.lfStrikeOut);
  add(lf.lfCharSet);
  add(lf.lfOutPrecision);
  add(lf.lfClipPrecision);
  add(lf.lfQuality);
  add(lf.lfPitchAndFamily);
  return key + faceName;
}

}  // namespace

std::shared_ptr<TextFont> TextFont::Create(const LOGFONTA& logical, const std::string& faceName) {
  const std::string key = FontKey(logical, faceName);
  KeptFonts& kept = Kept();
  {
    std::lock_guard<std::mutex> guard(kept.lock);
    for (auto it = kept.fonts.rbegin(); it != kept.fonts.rend(); ++it)
      if (it->first == key) return it->second;
  }
  // Built without the list's lock, as opening and measuring a face can be slow. Two threads may
  // therefore build equal fonts; both are added, and the search from the back finds the later one.
  std::shared_ptr<TextFont> font = Build(logical, faceName);
  if (!font) return font;
  std::lock_guard<std::mutex> guard(kept.lock);
  kept.fonts.emplace_back(key, font);
  // Only the list's share is dropped; a font still held elsewhere lives on.
  if (kept.fonts.size() > kKeptFonts) kept.fonts.erase(kept.fonts.begin());
  return font;
}

// Fills in a new font, or returns null when neither the named face nor the default one opens. The
// font is not yet visible to other threads, so its members are set without m_lock.
std::shared_ptr<TextFont> TextFont::Build(const LOGFONTA& logical, const std::string& faceName) {
  ResolvedFace resolved = ResolveFace(logical, faceName);
  FontFace* face = OpenFace(resolved.file, resolved.index);
  if (!face) {
    // The family's default face, as for a logical font without a face.
    resolved = ResolveFace(logical, "");
    face = OpenFace(resolved.file, resolved.index);
  }
  if (!face) return nullptr;
  std::shared_ptr<TextFont> font(new TextFont);
  font->m_family = face->family;
  font->m_vertical = resolved.vertical;
  font->m_fallbackFiles = std::move(resolved.fallbackFiles);
  font->m_fallbackIndexes = std::move(resolved.fallbackIndexes);

  const double units = face->face->units_per_EM;
  const double cellUnits = face->winAscent + face->winDescent;
  TextFontMetrics& m = font->m_metrics;
  // A positive height is the cell, a negative one the em, 0 the default cell.
  const int height = logical.lfHeight == 0 ? kDefaultCellHeight : logical.lfHeight;
  if (height > 0) {
    // With 1000 units per em and a cell of 900 + 300 units, a height of 24 gives an em of 24 *
    // 1000 / 1200 = 20 pixels. A height of -20 gives the same em and, below, the same cell of 24.
    font->m_sizeY = height * units / cellUnits;
    m.height = height;
  } else {
    font->m_sizeY = -static_cast<double>(height);
    m.height = std::max(1, Round(cellUnits * font->m_sizeY / units));
  }
  const double scaleY = font->m_sizeY / units;
  m.ascent = std::min(m.height, Round(face->winAscent * scaleY));
  // Taken as the remainder rather than rounded by itself, so ascent and descent add up to the
  // height exactly.
  m.descent = m.height - m.ascent;
  m.internalLeading = std::max(0, m.height - Round(font->m_sizeY));
  // The width scales the face horizontally so its average width becomes it.
  const double naturalAverage = face->averageWidth * scaleY;
  const int width = std::abs(logical.lfWidth);
  // For example, an average of 500 units in a 1000-unit em is 10 pixels at a size of 20; asking
  // for a width of 5 halves the horizontal size to 10.
  font->m_sizeX = width > 0 && naturalAverage > 0 ? font->m_sizeY * width / naturalAverage : font->m_sizeY;
  const double scaleX = font->m_sizeX / units;
  m.aveCharWidth = std::max(1, Round(face->averageWidth * scaleX));
  m.maxCharWidth = std::max(1, Round(face->face->max_advance_width * scaleX));
  // The face's line gap, less what the cell already adds beyond ascender to descender. With a
  // 20-pixel em of 1000 units, line height 1300, ascender 800 and descender -200, the gap is 6
  // pixels; a cell of 24 exceeds the 20 in between by 4, which leaves 2.
  m.externalLeading = std::max(0, Round((face->face->height - face->face->ascender + face->face->descender) * scaleY) -
                                      (m.height - Round((face->face->ascender - face->face->descender) * scaleY)));
  m.weight = logical.lfWeight ? logical.lfWeight : FW_NORMAL;
  m.fixedPitch = FT_IS_FIXED_WIDTH(face->face) != 0;
  // Bold and slant are synthesised only where the face lacks them, so a face that is already bold
  // is not thickened twice.
  font->m_emboldenSynthetic = logical.lfWeight >= kBoldWeight && !face->bold;
  font->m_obliqueSynthetic = logical.lfItalic && !face->italic;
  // Tenths of a degree to radians: 900 becomes a quarter turn.
  font->m_escapement = logical.lfEscapement * kDegreesPerTenth * kPi / 180.0;

  // The primary face must be the first use added, since UseFor takes index 0 to mean that no
  // fallback has the character.
  font->m_primary = &font->AddUse(face);
  // Needs the sizes, metrics, fallback lists and m_primary set above. It calls LoadAdvance because
  // GetAdvance would read the very table being filled.
  for (int c = 0; c < kLatinCount; ++c) font->m_latinAdvances[c] = font->LoadAdvance(static_cast<char32_t>(c));
  return font;
}

// Finds the face that has a character and sets *glyph to its index there. If none has it, the
// primary face is returned with glyph 0. It takes m_lock and face locks itself, so call it with
// none of them held, and lock the returned face before using it.
TextFont::FaceUse& TextFont::UseFor(char32_t code, unsigned* glyph) const {
  FaceUse& primary = *m_primary;
  {
    std::lock_guard<std::mutex> guard(primary.face->lock);
    *glyph = FT_Get_Char_Index(primary.face->face, code);
  }
  // Control characters do not search the fallbacks, even when the primary face has no glyph for
  // them.
  if (*glyph || code < ' ') return primary;
  std::lock_guard<std::mutex> guard(m_lock);
  auto known = m_fallback.find(code);
  if (known == m_fallback.end()) {
    int found = 0;
    for (size_t i = 0; i < m_fallbackFiles.size() && !found; ++i) {
      FontFace* face = OpenFace(m_fallbackFiles[i], m_fallbackIndexes[i]);
      // The primary face has already been asked, and a fallback that does not open is passed over.
      if (!face || face == primary.face) continue;
      std::unique_lock<std::mutex> faceGuard(face->lock);
      if (!FT_Get_Char_Index(face->face, code)) continue;
      // AddUse locks the same mutex, which is not recursive; keeping it held here would deadlock.
      faceGuard.unlock();
      auto use = std::find_if(m_uses.begin(), m_uses.end(), [&](const auto& u) { return u->face == face; });
      if (use != m_uses.end()) {
        found = static_cast<int>(use - m_uses.begin());
      } else {
        AddUse(face);
        found = static_cast<int>(m_uses.size()) - 1;
      }
    }
    // A failed search is remembered too, as 0, so the fallback files are not tried again for this
    // character.
    known = m_fallback.emplace(code, found).first;
  }
  FaceUse& use = *m_uses[known->second];
  std::lock_guard<std::mutex> faceGuard(use.face->lock);
  *glyph = FT_Get_Char_Index(use.face->face, code);
  return use;
}

bool TextFont::IsUpright(char32_t code) const { return m_vertical && IsFullWidth(code); }

// Width in whole pixels, without the caches. An upright character takes the cell height along the
// line. A character no face has gets the width of glyph 0, although RasteriseGlyph draws nothing
// for it.
int TextFont::LoadAdvance(char32_t code) const {
  if (IsUpright(code)) return m_metrics.height;
  unsigned glyph = 0;
  FaceUse& use = UseFor(code, &glyph);
  std::lock_guard<std::mutex> guard(use.face->lock);
  FT_Activate_Size(use.size);
  FT_Fixed advance = 0;
  if (FT_Get_Advance(use.face->face, glyph, FT_LOAD_NO_HINTING, &advance) != 0) return 0;
  // FreeType returns 16.16 fixed-point pixels here. Rounding per character keeps sums equal to the
  // drawn pen positions: three advances of 8.6 give 27, not 26.
  return Round(advance / kFixed16);
}

int TextFont::GetAdvance(char32_t code) const {
  // This table is complete before Create hands the font out and is not changed afterwards, so it
  // is read without the lock.
  if (code < static_cast<char32_t>(TextFont::kLatinCount)) return m_latinAdvances[code];
  {
    std::lock_guard<std::mutex> guard(m_lock);
    auto known = m_advances.find(code);
    if (known != m_advances.end()) return known->second;
  }
  // m_lock is free during this call because UseFor takes it. If two threads measure the same
  // character, the first value stored stays.
  const int advance = LoadAdvance(code);
  std::lock_guard<std::mutex> guard(m_lock);
  m_advances.emplace(code, advance);
  return advance;
}

int TextFont::Measure(std::u32string_view text) const {
  int width = 0;
  for (char32_t c : text) width += GetAdvance(c);
  return width;
}

// Splits the advance into the space before the ink, the ink and the space after it, so that a + b
// + c is the advance; a and c may be negative where ink overhangs. A glyph without an outline,
// such as a space, has it all in c.
GlyphAbc TextFont::GetAbc(char32_t code) const {
  const int advance = GetAdvance(code);
  GlyphAbc abc{0, 0, advance};
  if (IsUpright(code)) return GlyphAbc{0, advance, 0};
  unsigned glyph = 0;
  FaceUse& use = UseFor(code, &glyph);
  std::lock_guard<std::mutex> guard(use.face->lock);
  FT_Activate_Size(use.size);
  FT_Face face = use.face->face;
  if (FT_Load_Glyph(face, glyph, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0) return abc;
  if (face->glyph->format != FT_GLYPH_FORMAT_OUTLINE || face->glyph->outline.n_points == 0) return abc;
  FT_BBox box;
  FT_Outline_Get_CBox(&face->glyph->outline, &box);
  // B spans every pixel the outline's box touches.
  const int left = static_cast<int>(std::floor(box.xMin / kFixed6));
  const int right = static_cast<int>(std::ceil(box.xMax / kFixed6));
  abc.a = left;
  abc.b = std::max(1, right - left);
  abc.c = advance - abc.a - abc.b;
  return abc;
}

namespace {

// An FT bitmap as coverage bytes (0 or 255 from a 1-bit rendering), with its
// top left relative to the glyph's origin on the baseline.
std::shared_ptr<TextGlyphImage> ToGlyphImage(const FT_BitmapGlyph g) {
  auto image = std::make_shared<TextGlyphImage>();
  const FT_Bitmap& b = g->bitmap;
  image->left = g->left;
  // FreeType counts the top row upwards from the baseline, while the image's y grows downwards.
  image->top = -g->top;
  image->width = static_cast<int>(b.width);
  image->height = static_cast<int>(b.rows);
  image->alpha.assign(static_cast<size_t>(image->width) * image->height, 0);
  for (unsigned row = 0; row < b.rows; ++row) {
    // Rows may be padded, so the source steps by the pitch and the copy by the width.
    const uint8_t* src = b.buffer + static_cast<ptrdiff_t>(row) * b.pitch;
    uint8_t* dst = image->alpha.data() + static_cast<size_t>(row) * image->width;
    if (b.pixel_mode == FT_PIXEL_MODE_MONO) {
      // Pixels are packed eight to a byte, highest bit first: column 10 is bit 0x20 of byte 1.
      for (unsigned col = 0; col < b.width; ++col)
        if (src[col >> 3] & (0x80 >> (col & 7))) dst[col] = kOpaque;
    } else {
      std::memcpy(dst, src, b.width);
    }
  }
  return image;
}

}  // namespace

// Draws one character with its origin at (x, y), y pointing up, and returns null if there is no
// glyph or no usable outline. The position and any turn end up in the image's left and top.
std::shared_ptr<const TextGlyphImage> TextFont::RasteriseGlyph(char32_t code, bool monochrome, double x,
                                                               double y) const {
  // Only unturned images at the origin can be reused at any pen position; the others have their
  // place drawn into them.
  const bool cacheable = m_escapement == 0 && !IsUpright(code) && x == 0 && y == 0;
  // The lowest bit separates the two renderings: "A" (65) is 130 in grey and 131 in monochrome.
  const uint64_t key = (static_cast<uint64_t>(code) << 1) | (monochrome ? 1 : 0);
  if (cacheable) {
    std::lock_guard<std::mutex> guard(m_lock);
    auto cached = m_glyphs.find(key);
    if (cached != m_glyphs.end()) return cached->second;
  }
  unsigned index = 0;
  FaceUse& use = UseFor(code, &index);
  if (!index || code < ' ') return nullptr;
  const bool turned = m_escapement != 0;
  // Light hinting snaps heights only, so drawn widths keep the measured ones.
  const FT_Int32 loadFlags = FT_LOAD_NO_BITMAP | (turned ? FT_LOAD_NO_HINTING : FT_LOAD_TARGET_LIGHT);
  const FT_Render_Mode mode = monochrome ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL;
  std::shared_ptr<TextGlyphImage> image;
  {
    std::lock_guard<std::mutex> guard(use.face->lock);
    FT_Activate_Size(use.size);
    FT_Face face = use.face->face;
    if (FT_Load_Glyph(face, index, loadFlags) != 0 || face->glyph->format != FT_GLYPH_FORMAT_OUTLINE) return nullptr;
    // Thickening and slanting change the outline only; the advances stay those of the plain face.
    // At an em of 24 pixels the outline grows by one pixel.
    if (m_emboldenSynthetic) FT_Outline_Embolden(&face->glyph->outline, Round(m_sizeY * kEmboldenPerEm * kFixed6));
    if (m_obliqueSynthetic) {
      FT_Matrix shear{static_cast<FT_Fixed>(kFixed16), Round(kObliqueShear * kFixed16), 0,
                      static_cast<FT_Fixed>(kFixed16)};
      FT_Outline_Transform(&face->glyph->outline, &shear);
    }
    FT_Glyph glyph = nullptr;
    if (FT_Get_Glyph(face->glyph, &glyph) != 0 || !glyph) return nullptr;
    double angle = m_escapement;
    double localX = 0, localY = 0;
    if (IsUpright(code)) {
      // A full-width character of a vertical face: a quarter turn
      // counter-clockwise, filling the cell height along the line.
      angle += kPi / 2;
      // The turn puts the glyph's baseline at x = ascent, so its top points to the start of the
      // cell. Its advance is centred on the cell's height: with ascent 13, descent 3 and advance
      // 16, the middle is 5 and the glyph starts at 5 - 8 = -3, reaching up to 13.
      const double middle = (m_metrics.ascent - m_metrics.descent) / 2.0;
      localX = m_metrics.ascent;
      localY = middle - Round(face->glyph->advance.x / kFixed6) / 2.0;
    }
    const double c = std::cos(angle), s = std::sin(angle);
    FT_Matrix rotation{Round(c * kFixed16), Round(-s * kFixed16), Round(s * kFixed16), Round(c * kFixed16)};
    // The glyph origin: (x, y) plus the local offset turned by the
    // escapement (FreeType's y points up).
    const double cosE = std::cos(m_escapement), sinE = std::sin(m_escapement);
    FT_Vector delta{Round((x + localX * cosE - localY * sinE) * kFixed6),
                    Round((y + localX * sinE + localY * cosE) * kFixed6)};
    FT_Glyph_Transform(glyph, angle != 0 ? &rotation : nullptr, &delta);
    FT_BBox box;
    FT_Glyph_Get_CBox(glyph, FT_GLYPH_BBOX_PIXELS, &box);
    // The size is checked before rendering, so an extreme font height does not allocate a huge
    // bitmap; such a glyph is left out.
    const bool tooLarge = box.xMax - box.xMin > kLargestGlyphPixels || box.yMax - box.yMin > kLargestGlyphPixels;
    // On success the outline glyph is freed and replaced by the bitmap glyph, whose pixels are
    // copied. On failure the outline stays, so the single release below is right either way.
    if (!tooLarge && FT_Glyph_To_Bitmap(&glyph, mode, nullptr, 1) == 0)
      image = ToGlyphImage(reinterpret_cast<FT_BitmapGlyph>(glyph));
    FT_Done_Glyph(glyph);
  }
  if (cacheable && image) {
    std::lock_guard<std::mutex> guard(m_lock);
    // Images already handed out survive the clearing, since callers share ownership of them.
    if (m_glyphs.size() >= kMaxCachedGlyphs) m_glyphs.clear();
    m_glyphs.emplace(key, image);
  }
  return image;
}

// Walks the text along the baseline and passes on the images that have ink, each with the x to add
// to its left. `within` is relative to the start of the baseline, y down; it only saves work, so
// images partly or wholly outside it can still be passed.
void TextFont::ForEachGlyph(std::u32string_view text, bool monochrome,
                            const std::function<void(const std::shared_ptr<const TextGlyphImage>&, int)>& use,
                            const RECT* within) const {
  const double cosE = std::cos(m_escapement), sinE = std::sin(m_escapement);
  const bool turned = m_escapement != 0;
  // Ink lies within two ems of a glyph's cell (overhangs, synthetic slant).
  const long long reach = static_cast<long long>(std::ceil(2 * std::max(m_sizeX, m_sizeY))) + 1;
  if (within && !turned && (within->bottom <= -(m_metrics.ascent + reach) || within->top >= m_metrics.descent + reach))
    return;     // the whole line lies above or below
  int pen = 0;  // along the baseline, in pixels
  for (char32_t code : text) {
    if (within && !turned && !m_vertical) {
      const int advance = GetAdvance(code);
      // The margin keeps glyphs whose ink overhangs into the rectangle. A glyph skipped on the
      // left must still move the pen, or the rest would shift.
      const bool off = pen + advance + reach <= within->left || pen - reach >= within->right;
      if (off) {
        pen += advance;
        if (pen - reach >= within->right) break;
        continue;
      }
    }
    // Unturned glyphs come from the cache and are placed at the pen; turned
    // ones are drawn at their place on the turned baseline.
    const bool placed = turned || IsUpright(code);
    const std::shared_ptr<const TextGlyphImage> image =
        placed ? RasteriseGlyph(code, monochrome, pen * cosE, pen * sinE) : RasteriseGlyph(code, monochrome, 0, 0);
    // A turned or upright image already contains the pen position, so adding the pen again would
    // move it twice.
    if (image && image->width > 0 && image->height > 0) use(image, placed ? 0 : pen);
    pen += GetAdvance(code);
  }
}

// Works in two passes: the first collects images and the box around them, the second merges them
// into a mask of that size, cut to `within`. The mask's left and top are relative to the start of
// the baseline. Text without ink there returns the mask as constructed.
TextMask TextFont::Render(std::u32string_view text, bool monochrome, const RECT* within) const {
  struct Placed {
    std::shared_ptr<const TextGlyphImage> image;
    int x;
    int y;
  };
  std::vector<Placed> placed;
  placed.reserve(text.size());
  int left = 0, top = 0, right = 0, bottom = 0;
  bool any = false;
  ForEachGlyph(
      text, monochrome,
      [&](const std::shared_ptr<const TextGlyphImage>& image, int x) {
        const int gl = x + image->left, gt = image->top;
        const int gr = gl + image->width, gb = gt + image->height;
        if (!any) {
          left = gl, top = gt, right = gr, bottom = gb;
          any = true;
        } else {
          left = std::min(left, gl), top = std::min(top, gt), right = std::max(right, gr),
          bottom = std::max(bottom, gb);
        }
        placed.push_back({image, x, 0});
      },
      within);
  TextMask mask;
  if (!any) return mask;
  if (within) {
    left = std::max(left, static_cast<int>(within->left)), top = std::max(top, static_cast<int>(within->top));
    right = std::min(right, static_cast<int>(within->right)),
    bottom = std::min(bottom, static_cast<int>(within->bottom));
    if (right <= left || bottom <= top) return mask;
  }
  mask.left = left;
  mask.top = top;
  mask.width = right - left;
  mask.height = bottom - top;
  mask.alpha.assign(static_cast<size_t>(mask.width) * mask.height, 0);
  for (const Placed& p : placed) {
    const TextGlyphImage& g = *p.image;
    // The part of the glyph inside the mask, in the glyph's own rows and columns.
    const int gx = p.x + g.left, gy = p.y + g.top;
    // A glyph starting at x = -3 in a mask starting at 0 is copied from its column 3. When it lies
    // wholly outside, the first index is not below the last and the loops do nothing.
    const int firstCol = std::max(0, left - gx), lastCol = std::min(g.width, right - gx);
    const int firstRow = std::max(0, top - gy), lastRow = std::min(g.height, bottom - gy);
    for (int row = firstRow; row < lastRow; ++row) {
      const uint8_t* src = g.alpha.data() + static_cast<size_t>(row) * g.width;
      uint8_t* dst = mask.alpha.data() + static_cast<size_t>(gy + row - top) * mask.width + (gx - left);
      // Overlapping glyphs keep the stronger coverage; adding could overflow the byte and would
      // darken shared edges.
      for (int col = firstCol; col < lastCol; ++col) dst[col] = std::max(dst[col], src[col]);
    }
  }
  return mask;
}

// Reads UTF-8 and takes a byte that does not fit as Windows-1252, so text in either encoding comes
// through. C3 A9 and a lone E9 at the end both give U+00E9. The length alone decides the end: zero
// bytes are kept as characters.
std::u32string DecodeText(const char* text, size_t length) {
  static const char16_t kWindows1252[32] = {0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                            0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x8D,   0x017D, 0x8F,
                                            0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                            0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};
  std::u32string out;
  out.reserve(length);
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  size_t i = 0;
  while (i < length) {
    const unsigned char b = p[i];
    if (b < 0x80) {
      out += b;
      ++i;
      continue;
    }
    int extra = b >= 0xF0 && b < 0xF5 ? 3 : b >= 0xE0 ? 2 : b >= 0xC2 && b < 0xE0 ? 1 : -1;
    char32_t code = extra == 3 ? b & 0x07 : extra == 2 ? b & 0x0F : b & 0x1F;
    // A sequence cut off by the end of the text is not valid, so its bytes are then taken singly.
    bool valid = extra > 0 && i + extra < length;
    for (int k = 1; valid && k <= extra; ++k) {
      if (i + k >= length || (p[i + k] & 0xC0) != 0x80) {
        valid = false;
        break;
      }
      code = (code << 6) | (p[i + k] & 0x3F);
    }
    // Refuses overlong forms, surrogates and values past U+10FFFF. E0 80 AF, for instance, would
    // give 0x2F, which is below 0x800 and so has a shorter form.
    if (valid && ((extra == 2 && code < 0x800) || (extra == 3 && (code < 0x10000 || code > 0x10FFFF)) ||
                  (code >= 0xD800 && code <= 0xDFFF)))
      valid = false;
    if (valid) {
      out += code;
      i += extra + 1;
    } else {
      // Only this one byte is consumed, so decoding starts afresh at the next and a valid sequence
      // there is still found. The table covers 80 to 9F; from A0 on, the byte equals its code
      // point.
      out += b < 0xA0 ? static_cast<char32_t>(kWindows1252[b - 0x80]) : static_cast<char32_t>(b);
      ++i;
    }
  }
  return out;
}

}  // namespace vrwin
