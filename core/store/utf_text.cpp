/*
 * Converts between 8-bit and UTF-16 text of explicit length, so no terminator is needed. IsUtf8
 * judges the text as a whole before anything is converted: a single malformed sequence makes all
 * of it be read as Windows-1252, and the two readings are not mixed within one text. ToNarrow goes
 * the other way and joins surrogate pairs itself.
 */
#include "core/store/utf_text.h"

#include "platform/utf16.h"

namespace utf_text {
namespace {

// Windows-1252 code points of the bytes 0x80-0x9F (0 where undefined: kept as the C1 control).
const char16_t kCp1252High[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                  0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                  0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                  0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

bool IsUtf8(const char* text, size_t length) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  char32_t code;
  for (size_t i = 0; i < length;) {
    const size_t n = VrDecodeUtf8(p + i, length - i, code);
    // Zero marks a malformed sequence; returning also keeps the loop from standing still.
    if (!n) return false;
    i += n;
  }
  return true;
}

char16_t Cp1252(unsigned char c) {
  if (c >= 0x80 && c < 0xA0 && kCp1252High[c - 0x80]) return kCp1252High[c - 0x80];
  return c;
}

}  // namespace

std::u16string FromNarrow(const char* text, size_t length) {
  std::u16string out;
  out.reserve(length);
  if (!IsUtf8(text, length)) {
    // One byte gives exactly one UTF-16 unit, as the table holds no code point above 0xFFFF.
    for (size_t i = 0; i < length; ++i) out += Cp1252(static_cast<unsigned char>(text[i]));
    return out;
  }
  return VrUtf8ToUtf16(std::string_view(text, length));
}

std::string ToNarrow(const char16_t* text, size_t length) {
  std::string out;
  out.reserve(length);
  for (size_t i = 0; i < length; ++i) {
    char32_t code = text[i];
    if (code >= 0xD800 && code <= 0xDBFF && i + 1 < length && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The extra step over the low half
      // keeps it from being read again as unpaired.
      code = 0x10000 + ((code - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (code >= 0xD800 && code <= 0xDFFF) {
      code = 0xFFFD;
    }
    VrAppendUtf8(out, code);
  }
  return out;
}

std::string AsUtf8(const char* text, size_t length) {
  if (IsUtf8(text, length)) return std::string(text, length);
  std::string out;
  for (size_t i = 0; i < length; ++i) VrAppendUtf8(out, Cp1252(static_cast<unsigned char>(text[i])));
  return out;
}

}  // namespace utf_text
