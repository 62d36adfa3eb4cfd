/*
 * Builds the Font dialog's preview text and background colour and finds which styles an installed
 * face offers. The functions share no state, and the text is plain bytes read as UTF-8, so cutting
 * respects whole characters.
 */
#include "wizard/dialogs/font_preview.h"

#include <cstring>

#include "imaging/rgb.h"

namespace {

constexpr int kLightLevel = 128;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// The byte length of the first `count` UTF-8 characters of the text.
size_t PrefixOfCharacters(const std::string& text, int count) {
  size_t at = 0;
  for (int seen = 0; at < text.size() && seen < count; ++seen) {
    ++at;
    while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
  }
  return at;
}

}  // namespace

// "Summer holiday together" is first cut to 18 characters, "Summer holiday tog", then back to its
// last blank, giving "Summer holiday". A single long word has no blank to go back to and stays cut
// in mid-word.
std::string FontPreviewText(const char* title, const char* sample) {
  if (!title || !*title) return sample ? sample : "";
  std::string text = title;
  const size_t cut = PrefixOfCharacters(text, kFontPreviewLength);
  if (cut < text.size()) {
    text.resize(cut);
    // A cut text ends before its last blank, unless that blank leads it.
    for (size_t i = text.size(); i-- > 1;) {
      if (IsBlank(text[i])) {
        text.resize(i);
        break;
      }
    }
  }
  const size_t lineEnd = text.find_first_of("\r\n");
  if (lineEnd != std::string::npos) text.resize(lineEnd);
  return text;
}

COLORREF FontPreviewBackground(COLORREF color) {
  return ClRgb(color).GetLevel() >= kLightLevel ? RGB(0, 0, 0) : RGB(255, 255, 255);
}

FaceStyles ProbeFaceStyles(HDC dc, const char* face) {
  FaceStyles styles;
  LOGFONTA query{};
  query.lfCharSet = DEFAULT_CHARSET;
  std::strncpy(query.lfFaceName, face ? face : "", LF_FACESIZE - 1);
  // An empty name would make the enumeration run over every family, so it returns with nothing
  // found.
  if (!query.lfFaceName[0]) return styles;
  EnumFontFamiliesExA(
      dc, &query,
      [](const LOGFONTA* font, const TEXTMETRICA*, DWORD, LPARAM param) {
        auto* s = reinterpret_cast<FaceStyles*>(param);
        s->found = true;
        if (font->lfWeight < FW_SEMIBOLD) s->regular = true;
        if (!font->lfItalic) s->upright = true;
        if (!font->lfUnderline) s->plain = true;
        // A nonzero result keeps the enumeration going, so the flags gather over all variants.
        return 1;
      },
      reinterpret_cast<LPARAM>(&styles), 0);
  return styles;
}
