// Wide text of the platform (UTF-16) made from this build's 8-bit text
// (UTF-8), and code points written as UTF-8. Header-only, so that build tools which do not link the layer can
// use the same code.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Decodes the UTF-8 sequence at p (left bytes remain); returns its length,
// or 0 when it is not the complete, shortest form of a scalar value.
inline size_t VrDecodeUtf8(const unsigned char* p, size_t left, char32_t& code) {
  const unsigned char c = p[0];
  if (c < 0x80) {
    code = c;
    return 1;
  }
  size_t length;
  char32_t minimum;
  if ((c & 0xE0) == 0xC0)
    length = 2, code = c & 0x1F, minimum = 0x80;
  else if ((c & 0xF0) == 0xE0)
    length = 3, code = c & 0x0F, minimum = 0x800;
  else if ((c & 0xF8) == 0xF0)
    length = 4, code = c & 0x07, minimum = 0x10000;
  else
    return 0;
  if (left < length) return 0;
  for (size_t i = 1; i < length; ++i) {
    if ((p[i] & 0xC0) != 0x80) return 0;
    code = code << 6 | (p[i] & 0x3F);
  }
  if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return length;
}

// Appends one code point: a surrogate pair above U+FFFF.
inline void VrAppendUtf16(std::u16string& out, char32_t code) {
  constexpr char32_t kFirstSupplementary = 0x10000;
  if (code >= kFirstSupplementary) {
    code -= kFirstSupplementary;
    out += char16_t(0xD800 + (code >> 10));
    out += char16_t(0xDC00 + (code & 0x3FF));
  } else {
    out += char16_t(code);
  }
}

// Appends one code point as UTF-8 (one to four bytes).
inline void VrAppendUtf8(std::string& out, char32_t code) {
  if (code < 0x80) {
    out += char(code);
  } else if (code < 0x800) {
    out += char(0xC0 | (code >> 6));
    out += char(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += char(0xE0 | (code >> 12));
    out += char(0x80 | ((code >> 6) & 0x3F));
    out += char(0x80 | (code & 0x3F));
  } else {
    out += char(0xF0 | (code >> 18));
    out += char(0x80 | ((code >> 12) & 0x3F));
    out += char(0x80 | ((code >> 6) & 0x3F));
    out += char(0x80 | (code & 0x3F));
  }
}

// The UTF-16 form of UTF-8 text; a byte that starts no valid sequence
// becomes U+FFFD.
inline std::u16string VrUtf8ToUtf16(std::string_view text) {
  constexpr char32_t kReplacement = 0xFFFD;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text.data());
  std::u16string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    char32_t code = 0;
    const size_t n = VrDecodeUtf8(p + i, text.size() - i, code);
    VrAppendUtf16(out, n ? code : kReplacement);
    i += n ? n : 1;
  }
  return out;
}
