// Reading a string of a value-store node into a ClString.
#include <cstring>
#include <vector>

#include "core/store/store_node.h"
#include "core/string.h"
#include "platform/language.h"

BOOL ClString::ReadValue(CTAFStoreNode* node, const char* name) {
  if (!node || !name) return 0;
  const int size = node->GetValueSize(name);
  if (size <= 0) return 0;
  // Read aside first, so that a failed read leaves the string as it was.
  std::vector<char> text(static_cast<size_t>(size));
  if (node->GetString(name, text.data(), DWORD(size), nullptr) != size) return 0;
  SetCount(UINT(size));
  std::memcpy(GetBuffer(), text.data(), size_t(size));
  GetBuffer()[size - 1] = 0;
  return 1;
}

BOOL ClString::ReadLocalizedValue(CTAFStoreNode* node, const char* name, LANGID language) {
  if (!node || !name) return 0;
  if (LOWORD(language) == 0) language = GetSystemDefaultLangID();
  const ClString localized("%s.%04x", name, unsigned(language));
  return ReadValue(node, localized) || ReadValue(node, name);
}
