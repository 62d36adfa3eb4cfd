/*
 * Reads and writes doubles, small vectors and flag sets through a store node. The number readers
 * do not ask which form the node has: they try the binary value first and parse the text when that
 * fails, while the writers choose by the type tag. ReadVector and WriteVector serve both vector
 * sizes through the array length. A number reader assigns its output only after the complete read
 * succeeded, so a caller may preset a default.
 */
#include "core/store/typed_values.h"

#include <cstring>
#include <string>

#include "core/ascii.h"
#include "core/store/value_text.h"
#include "core/string.h"

namespace {

bool IsXml(CTAFStoreNode* node) { return node->GetTypeTag() == kStoreTagXML; }

// The whole stored text read as count numbers (all of them must be there).
template <size_t N>
bool ReadNumbersText(CTAFStoreNode* node, LPCSTR name, double (&value)[N]) {
  ClString text;
  if (!text.ReadValue(node, name)) return false;
  double parsed[N];
  const char* p = text.GetText();
  // Each parse moves p behind its number, and the next one skips the blank in between. Fewer than
  // N numbers fail; text after the last one is ignored.
  for (size_t i = 0; i < N; ++i)
    if (!value_text::ParseDouble(p, parsed[i], &p)) return false;
  for (size_t i = 0; i < N; ++i) value[i] = parsed[i];
  return true;
}

template <size_t N>
BOOL ReadVector(CTAFStoreNode* node, LPCSTR name, double (&value)[N]) {
  double binary[N];
  // Both counts must match exactly (16 bytes for two doubles, 24 for three), so a vector of the
  // other length is not taken for this one.
  if (node->GetValueSize(name) == int(sizeof(binary)) &&
      node->GetBinary(name, binary, sizeof(binary), nullptr) == int(sizeof(binary))) {
    std::memcpy(value, binary, sizeof(binary));
    return 1;
  }
  return ReadNumbersText(node, name, value);
}

template <size_t N>
BOOL WriteVector(CTAFStoreNode* node, LPCSTR name, const double (&value)[N]) {
  if (IsXml(node)) {
    std::string text;
    // {1, 2.5} becomes "1.000000 2.500000"; digits beyond the sixth decimal are lost in this form.
    for (size_t i = 0; i < N; ++i) {
      if (i) text += ' ';
      text += value_text::FormatFixed(value[i]);
    }
    node->SetString(name, text.c_str());
  } else {
    node->SetBinary(name, value, sizeof(value));
  }
  return 1;
}

}  // namespace

BOOL ReadDoubleValue(CTAFStoreNode* node, LPCSTR name, double& value) {
  double binary;
  // WriteDoubleValue puts a plain string into an XML node. With typed names this lookup asks for
  // the suffixed attribute and misses it, so the text is read below; without them the XML node
  // parses the text right here.
  if (node->GetValue(kStoreDouble, name, &binary, sizeof(binary), nullptr) == int(sizeof(binary))) {
    value = binary;
    return 1;
  }
  double text[1];
  if (!ReadNumbersText(node, name, text)) return 0;
  value = text[0];
  return 1;
}

BOOL WriteDoubleValue(CTAFStoreNode* node, LPCSTR name, double value) {
  if (IsXml(node))
    node->SetString(name, value_text::FormatFixed(value).c_str());
  else
    node->SetDouble(name, value);
  return 1;
}

BOOL ReadVector2Value(CTAFStoreNode* node, LPCSTR name, double (&value)[2]) { return ReadVector(node, name, value); }

BOOL WriteVector2Value(CTAFStoreNode* node, LPCSTR name, double x, double y) {
  const double value[2] = {x, y};
  return WriteVector(node, name, value);
}

BOOL ReadVector3Value(CTAFStoreNode* node, LPCSTR name, double (&value)[3]) { return ReadVector(node, name, value); }

BOOL WriteVector3Value(CTAFStoreNode* node, LPCSTR name, double x, double y, double z) {
  const double value[3] = {x, y, z};
  return WriteVector(node, name, value);
}

DWORD ReadFlagsValue(CTAFStoreNode* node, LPCSTR name, LPCSTR keywords, DWORD def) {
  // An XML node without typed names reports its numbers as strings, hence the look at the first
  // character. Text with no known keyword gives 0; def applies only on the GetDword path.
  if (node->GetValueType(name) != kStoreDword) {
    ClString text;
    if (text.ReadValue(node, name) && !text.IsEmpty() && !(text[0] >= '0' && text[0] <= '9'))
      return ParseFlagKeywords(text, keywords);
  }
  return node->GetDword(name, def);
}

DWORD ParseFlagKeywords(LPCSTR text, LPCSTR keywords) {
  if (!text || !keywords) return 0;
  auto isSeparator = [](char c) { return c == ' ' || c == '\t' || c == '|'; };
  auto matches = [](const char* token, size_t length, const char* keyword) {
    // Only the token's length is compared, so a token matches the first keyword it is a prefix of.
    // With the keywords read and readonly, "read" sets bit 0 and "reado" bit 1; in the reverse
    // order "read" would select readonly.
    for (size_t i = 0; i < length; ++i)
      if (!keyword[i] || AsciiToLower(token[i]) != AsciiToLower(keyword[i])) return false;
    return true;
  };
  DWORD bits = 0;
  for (const char* p = text;;) {
    while (*p == ' ' || *p == '\t') ++p;
    if (!*p) break;
    const char* end = p;
    while (*end && !isSeparator(*end)) ++end;
    const size_t length = size_t(end - p);
    if (length > 0) {
      DWORD bit = 0;
      // The limit of 32 keeps the shift within a DWORD; later keywords are not looked at.
      for (const char* keyword = keywords; *keyword && bit < 32; keyword += std::strlen(keyword) + 1, ++bit) {
        if (matches(p, length, keyword)) {
          bits |= 1u << bit;
          break;
        }
      }
    }
    // Text after a blank with no '|' following is ignored.
    const char* bar = std::strchr(end, '|');
    if (!bar) break;
    p = bar + 1;
  }
  return bits;
}
