/*
 * Translates store names to XML names and back, byte by byte. Escape applies a stricter rule to
 * the first byte than to the rest. It knows nothing of value types: a caller appends the result of
 * TypeSuffix after escaping, and Unescape takes the suffix off when asked for the type. TypeSuffix
 * and TypeOfSuffix list the same pairs, so a new suffix has to go into both.
 */
#include "core/store/xml_name.h"

#include <cstring>

#include "core/store/store_node.h"

namespace xml_name {
namespace {

bool IsLetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }

int HexValue(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  // The terminator lands here too, which stops IsEscapeAt from reading past the end of a short
  // name.
  return -1;
}

// "_hh_" at p (p[0] is '_').
bool IsEscapeAt(const char* p) { return HexValue(p[1]) >= 0 && HexValue(p[2]) >= 0 && p[3] == '_'; }

void AppendEscaped(std::string& out, unsigned char c) {
  static const char kHex[] = "0123456789abcdef";
  out += '_';
  out += kHex[c >> 4];
  out += kHex[c & 15];
  out += '_';
}

bool StartsWithXml(const char* name) {
  return (name[0] == 'x' || name[0] == 'X') && (name[1] == 'm' || name[1] == 'M') && (name[2] == 'l' || name[2] == 'L');
}

}  // namespace

const char* TypeSuffix(uint32_t valueType) {
  switch (valueType) {
    case kStoreBinary:
      return ".BIN";
    case kStoreDword:
      return ".DWD";
    case kStoreQword:
      return ".QWD";
    case kStoreDouble:
      return ".DBL";
    // Strings and wide strings have no suffix and therefore share the plain name.
    default:
      return "";
  }
}

uint32_t TypeOfSuffix(const char* suffix) {
  if (std::strcmp(suffix, ".DWD") == 0) return kStoreDword;
  if (std::strcmp(suffix, ".QWD") == 0) return kStoreQword;
  if (std::strcmp(suffix, ".DBL") == 0) return kStoreDouble;
  if (std::strcmp(suffix, ".BIN") == 0) return kStoreBinary;
  return kStoreString;
}

std::string Escape(const char* name) {
  std::string out;
  if (!name || !*name) return out;
  const size_t length = std::strlen(name);
  out.reserve(length + 8);
  size_t i = 0;
  const unsigned char first = static_cast<unsigned char>(name[0]);
  // "1st" becomes "_31_st" and "xml" becomes "_78_ml"; only the first byte needs escaping to break
  // the forbidden start.
  if ((!IsLetter(first) && first != '_') || StartsWithXml(name)) {
    AppendEscaped(out, first);
    i = 1;
  }
  for (; i < length; ++i) {
    const unsigned char c = static_cast<unsigned char>(name[i]);
    // A name "_41_" becomes "_5f_41_", as it would otherwise decode to "A". Bytes above 0x7F are
    // escaped one at a time, so a two-byte UTF-8 character yields two escapes.
    const bool keep = IsLetter(c) || IsDigit(c) || c == '.' || c == ':' || (c == '_' && !IsEscapeAt(name + i));
    if (keep)
      out += char(c);
    else
      AppendEscaped(out, c);
  }
  return out;
}

std::string Unescape(const char* xmlName, uint32_t* typeOut) {
  std::string out;
  if (!xmlName) return out;
  size_t length = std::strlen(xmlName);
  if (typeOut) {
    *typeOut = kStoreString;
    // A name that consists of nothing but a suffix is left whole, so that it does not become
    // empty.
    if (length > 4 && xmlName[length - 4] == '.') {
      *typeOut = TypeOfSuffix(xmlName + length - 4);
      // An unknown ending such as ".txt" belongs to the name and stays.
      if (*typeOut != kStoreString) length -= 4;
    }
  }
  out.reserve(length);
  for (size_t i = 0; i < length; ++i) {
    if (xmlName[i] == '_' && i + 3 < length && IsEscapeAt(xmlName + i)) {
      out += char(HexValue(xmlName[i + 1]) * 16 + HexValue(xmlName[i + 2]));
      i += 3;
    } else {
      out += xmlName[i];
    }
  }
  return out;
}

}  // namespace xml_name
