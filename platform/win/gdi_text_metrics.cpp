// Text metrics, extents, character widths and font enumeration, all from
// the layer's text engine.
#include <algorithm>
#include <cstring>

#include "platform/win/gdi_objects.h"

using namespace vrwin;

namespace {

constexpr int kScreenDpi = 96;
constexpr BYTE kFirstChar = 0x20;
constexpr BYTE kLastChar = 0xFF;
constexpr BYTE kDefaultChar = 0x1F;
constexpr BYTE kBreakChar = 0x20;
constexpr UINT kMaxCharRange = 0x10FFFF;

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
  tm->tmPitchAndFamily = static_cast<BYTE>((m.fixedPitch ? 0 : TMPF_FIXED_PITCH) | TMPF_VECTOR | TMPF_TRUETYPE);
  tm->tmCharSet = f.logical.lfCharSet;
}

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
  if (!d || !size || (!text && length) || length < 0) return FALSE;
  const TextFont& font = *CurrentFont(*d)->text;
  int width = 0;
  // Plain ASCII needs no decoding.
  int i = 0;
  while (i < length && static_cast<unsigned char>(text[i]) < 0x80)
    width += font.GetAdvance(static_cast<unsigned char>(text[i++]));
  if (i < length) width += font.Measure(DecodeText(text + i, static_cast<size_t>(length - i)));
  size->cx = width;
  size->cy = font.GetMetrics().height;
  return TRUE;
}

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

int EnumFontFamiliesExA(HDC, LOGFONTA* font, FONTENUMPROCA proc, LPARAM param, DWORD) {
  if (!font || !proc) return 0;
  const std::string asked(font->lfFaceName, strnlen(font->lfFaceName, LF_FACESIZE));
  std::string reported;
  if (!IsOutlineFaceInstalled(asked, &reported)) return 1;
  // A vertical face is reported under its own name.
  if (!asked.empty() && asked[0] == '@') reported.insert(0, 1, '@');
  ENUMLOGFONTEXA logical{};
  logical.elfLogFont = *font;
  std::memset(logical.elfLogFont.lfFaceName, 0, LF_FACESIZE);
  reported.copy(logical.elfLogFont.lfFaceName, std::min<size_t>(reported.size(), LF_FACESIZE - 1));
  reported.copy(reinterpret_cast<char*>(logical.elfFullName), std::min<size_t>(reported.size(), LF_FULLFACESIZE - 1));
  NEWTEXTMETRICEXA metrics{};
  LOGFONTA probe{};
  std::memcpy(probe.lfFaceName, logical.elfLogFont.lfFaceName, LF_FACESIZE);
  if (const std::shared_ptr<TextFont> engine = TextFont::Create(probe)) {
    FontObject f;
    f.logical = probe;
    f.text = engine;
    FillMetrics(f, &metrics.ntmTm.tm);
    metrics.ntmTm.ntmCellHeight = static_cast<UINT>(engine->GetMetrics().height);
    metrics.ntmTm.ntmAvgWidth = static_cast<UINT>(engine->GetMetrics().aveCharWidth);
  }
  return proc(&logical.elfLogFont, &metrics.ntmTm.tm, TRUETYPE_FONTTYPE, param);
}
