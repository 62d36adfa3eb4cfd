// Path parts of a string. '\\' and '/' both separate folders.
#include <cstring>

#include "core/string.h"

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

}  // namespace

void ClString::FileName(ClString& out, BOOL withExtension) const {
  // Split as the C run time does: an optional drive ("C:"), the folder up
  // to the last separator, then the name and the extension from the name's
  // last '.' on.
  const char* text = GetText();
  const char* name = (text[0] && text[1] == ':') ? text + 2 : text;
  for (const char* p = name; *p; ++p)
    if (IsSeparator(*p)) name = p + 1;
  const char* dot = std::strrchr(name, '.');
  const size_t length = withExtension || !dot ? std::strlen(name) : static_cast<size_t>(dot - name);
  out.Assign(0, name, static_cast<UINT>(length));
}

ClString& ClString::GetFileName(ClString& out, BOOL withExtension) const {
  FileName(out, withExtension);
  return out;
}

void ClString::Folder(ClString& out) const {
  const char* text = GetText();
  const char* end = nullptr;
  for (const char* p = text; *p; ++p)
    if (IsSeparator(*p)) end = p + 1;
  if (!end) {
    const char* colon = std::strrchr(text, ':');
    if (colon) end = colon + 1;
  }
  out.Assign(0, text, end ? static_cast<UINT>(end - text) : 0);
}
