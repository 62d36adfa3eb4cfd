// Text metrics, extents, character widths and font enumeration, all from
// the layer's text engine.
#include <algorithm>
#include <cstring>

#include <strings.h>

#include "platform/win/font_catalog.h"
#include "platform/win/gdi_objects.h"

using namespace vrwin;

namespace {

constexpr int kScreenDpi = 96;
constexpr BYTE kFirstChar = 0x20;
constexpr BYTE kLastChar = 0xFF;
constexpr BYTE kDefaultChar = 0x1F;
constexpr BYTE kBreakChar = 0x20;
constexpr UINT kMaxCharRange = 0x10FFFF;

// The struct is cleared first, so a field not set below, such as tmOverhang, reads as zero. Sizes
// come from the text engine, while italic, underline, strike-out and charset are copied from the
// logical font, so both parts of `f` must be filled in beforehand.
void FillMetrics(const FontObject& f, TEXTMETRICA* tm) {
  const TextFontMetrics& m = f.text->GetMetrics();
  std::memset(tm, 0, sizeof *tm);
  tm->tmHeight = m.height;
  tm->tmAscent = m.ascent;
  tm->tmDescent = m.descent;
  tm->tmInternalLeading = m.internalLeading;
  tm->tmExternalLeading = m.externalLeading;
  tm->tmAveCharWidth = m.aveCharWidth;
  tm->tmMaxCharWidth = m.maxCharWidth;
  tm->tmWeight = m.weight;
  tm->tmDigitizedAspectX = kScreenDpi;
  tm->tmDigitizedAspectY = kScreenDpi;
  tm->tmFirstChar = kFirstChar;
  tm->tmLastChar = kLastChar;
  tm->tmDefaultChar = kDefaultChar;
  tm->tmBreakChar = kBreakChar;
  tm->tmItalic = f.logical.lfItalic;
  tm->tmUnderlined = f.logical.lfUnderline;
  tm->tmStruckOut = f.logical.lfStrikeOut;
  // The Windows flag is inverted: TMPF_FIXED_PITCH set means variable pitch, so a fixed-pitch font
  // contributes 0 here.
  tm->tmPitchAndFamily = static_cast<BYTE>((m.fixedPitch ? 0 : TMPF_FIXED_PITCH) | TMPF_VECTOR | TMPF_TRUETYPE);
  tm->tmCharSet = f.logical.lfCharSet;
}

// The upper bound also protects the `c <= last` loops of the callers: with `last` at the largest
// UINT, `++c` would wrap to 0 and the loop would not end.
bool ValidRange(UINT first, UINT last) { return first <= last && last <= kMaxCharRange; }

}  // namespace

BOOL GetTextMetricsA(HDC dc, TEXTMETRICA* tm) {
  DeviceContext* d = FindDc(dc);
  if (!d || !tm) return FALSE;
  FillMetrics(*CurrentFont(*d), tm);
  return TRUE;
}

BOOL GetTextExtentPoint32A(HDC dc, LPCSTR text, int length, SIZE* size) {
  DeviceContext* d = FindDc(dc);
  // Null text is accepted with length 0; the extent is then 0 wide and still one font height tall.
  if (!d || !size || (!text && length) || length < 0) return FALSE;
  const TextFont& font = *CurrentFont(*d)->text;
  int width = 0;
  // Plain ASCII needs no decoding.
  int i = 0;
  // The cast matters where char is signed: a byte such as 0xE9 would be negative, pass the test
  // and be taken for ASCII.
  while (i < length && static_cast<unsigned char>(text[i]) < 0x80)
    width += font.GetAdvance(static_cast<unsigned char>(text[i++]));
  // From the first non-ASCII byte on, the whole rest is decoded in one piece, later ASCII
  // included. For the bytes 61 62 E9 63 the loop stops at i = 2 and the last two bytes are
  // measured here.
  if (i < length) width += font.Measure(DecodeText(text + i, static_cast<size_t>(length - i)));
  size->cx = width;
  size->cy = font.GetMetrics().height;
  return TRUE;
}

// The caller's array needs last - first + 1 entries, since results are stored from index 0: the
// range 65 to 67 fills widths[0] to widths[2].
BOOL GetCharABCWidthsA(HDC dc, UINT first, UINT last, ABC* widths) {
  DeviceContext* d = FindDc(dc);
  if (!d || !widths || !ValidRange(first, last)) return FALSE;
  const TextFont& font = *CurrentFont(*d)->text;
  for (UINT c = first; c <= last; ++c) {
    const GlyphAbc abc = font.GetAbc(c);
    widths[c - first] = ABC{abc.a, static_cast<UINT>(abc.b), abc.c};
  }
  return TRUE;
}

BOOL GetCharWidth32A(HDC dc, UINT first, UINT last, INT* widths) {
  DeviceContext* d = FindDc(dc);
  if (!d || !widths || !ValidRange(first, last)) return FALSE;
  const TextFont& font = *CurrentFont(*d)->text;
  for (UINT c = first; c <= last; ++c) widths[c - first] = font.GetAdvance(c);
  return TRUE;
}

// Only the text mode exists: a logical unit is a pixel.
int SetMapMode(HDC dc, int mode) { return FindDc(dc) && mode == MM_TEXT ? MM_TEXT : 0; }

int GetMapMode(HDC dc) { return FindDc(dc) ? MM_TEXT : 0; }

namespace {

// One reported font: the logical font, its names and metrics.
// A vertical variant ("@Family") goes by "@" and its names.
int Report(const CatalogFace& face, bool vertical, BYTE charset, FONTENUMPROCA proc, LPARAM param) {
  const std::string faceName = vertical ? "@" + face.family : face.family;
  const std::string fullName = vertical ? "@" + face.fullName : face.fullName;
  // Zeroing is what ends the three strings below: std::string::copy writes no terminator, and each
  // copy stops one short of its buffer.
  ENUMLOGFONTEXA logical{};
  LOGFONTA& lf = logical.elfLogFont;
  lf.lfWeight = face.weight;
  lf.lfItalic = face.italic ? 1 : 0;
  lf.lfCharSet = charset;
  lf.lfOutPrecision = OUT_TT_PRECIS;
  lf.lfQuality = DRAFT_QUALITY;
  faceName.copy(lf.lfFaceName, std::min<size_t>(faceName.size(), LF_FACESIZE - 1));
  fullName.copy(reinterpret_cast<char*>(logical.elfFullName), std::min<size_t>(fullName.size(), LF_FULLFACESIZE - 1));
  face.styleName.copy(reinterpret_cast<char*>(logical.elfStyle),
                      std::min<size_t>(face.styleName.size(), LF_FACESIZE - 1));
  NEWTEXTMETRICEXA metrics{};
  LOGFONTA probe = lf;
  // Without an engine the callback still runs, with metrics left at zero. The full face name is
  // passed, not the copy cut to LF_FACESIZE - 1 characters.
  if (const std::shared_ptr<TextFont> engine = TextFont::Create(probe, faceName)) {
    FontObject f;
    f.logical = probe;
    f.text = engine;
    FillMetrics(f, &metrics.ntmTm.tm);
    metrics.ntmTm.ntmCellHeight = static_cast<UINT>(engine->GetMetrics().height);
    metrics.ntmTm.ntmAvgWidth = static_cast<UINT>(engine->GetMetrics().aveCharWidth);
  }
  // Both structures live on this stack frame, so the callback must copy what it wants to keep. Its
  // result is handed back, and zero makes the enumerators stop.
  return proc(&lf, &metrics.ntmTm.tm, TRUETYPE_FONTTYPE, param);
}

bool Covers(const CatalogFace& face, BYTE charset) {
  return charset == DEFAULT_CHARSET ||
         std::find(face.charsets.begin(), face.charsets.end(), charset) != face.charsets.end();
}

// The charset a face is reported with: the asked one, else its own.
BYTE ReportedCharset(const CatalogFace& face, BYTE asked) {
  // The face must list at least one charset, as front() is undefined on an empty vector.
  return asked == DEFAULT_CHARSET ? face.charsets.front() : asked;
}

// Every family once, its regular style standing for it; CJK families
// again as "@Family".
int EnumerateFamilies(BYTE charset, FONTENUMPROCA proc, LPARAM param) {
  const std::vector<CatalogFace>& faces = InstalledFaces();
  std::vector<const CatalogFace*> families;
  for (const CatalogFace& face : faces) {
    if (!Covers(face, charset)) continue;
    // Only the last family kept is compared, so the catalog must hold a family's faces next to
    // each other. The first face that covers the charset stands for the family.
    if (!families.empty() && strcasecmp(families.back()->family.c_str(), face.family.c_str()) == 0) continue;
    families.push_back(&face);
  }
  // Stays 1 when no family fits, so an empty enumeration differs from one the callback stopped.
  int result = 1;
  for (const CatalogFace* face : families) {
    result = Report(*face, false, ReportedCharset(*face, charset), proc, param);
    if (!result) return 0;
    if (face->cjk) {
      result = Report(*face, true, ReportedCharset(*face, charset), proc, param);
      if (!result) return 0;
    }
  }
  return result;
}

// Each style of one family; a name that is no family's is looked for
// among the full names.
int EnumerateFace(const std::string& asked, BYTE charset, FONTENUMPROCA proc, LPARAM param) {
  // `asked` is not empty here, because EnumFontFamiliesExA sends an empty name to
  // EnumerateFamilies.
  const bool vertical = asked[0] == '@';
  const std::string name = vertical ? asked.substr(1) : asked;
  if (name.empty()) return 1;
  const std::vector<CatalogFace>& faces = InstalledFaces();
  std::vector<const CatalogFace*> styles;
  for (const CatalogFace& face : faces)
    if (strcasecmp(face.family.c_str(), name.c_str()) == 0 && Covers(face, charset)) styles.push_back(&face);
  // Also reached when the family exists but none of its styles covers the charset. The full-name
  // search takes the first match only.
  if (styles.empty()) {
    for (const CatalogFace& face : faces)
      if (strcasecmp(face.fullName.c_str(), name.c_str()) == 0 && Covers(face, charset)) {
        styles.push_back(&face);
        break;
      }
  }
  int result = 1;
  for (const CatalogFace* face : styles) {
    // An "@" name whose faces are not CJK therefore reports nothing and returns 1.
    if (vertical && !face->cjk) continue;
    result = Report(*face, vertical, ReportedCharset(*face, charset), proc, param);
    if (!result) return 0;
  }
  return result;
}

}  // namespace

int EnumFontFamiliesExA(HDC, LOGFONTA* font, FONTENUMPROCA proc, LPARAM param, DWORD) {
  if (!font || !proc) return 0;
  // The length is bounded because a name may fill all of lfFaceName without a terminator.
  const std::string asked(font->lfFaceName, strnlen(font->lfFaceName, LF_FACESIZE));
  if (asked.empty()) return EnumerateFamilies(font->lfCharSet, proc, param);
  return EnumerateFace(asked, font->lfCharSet, proc, param);
}
