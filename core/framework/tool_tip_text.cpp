/*
 * Answers a tool tip control's request for text. The tool's id picks a string, the part after its
 * first newline becomes the tip, and that UTF-8 text is copied or converted to UTF-16 into the
 * notification's own buffer, depending on which form was asked for.
 */
#include "core/framework/tool_tip_text.h"

#include <cstring>
#include <string>

#include "core/module.h"

namespace {

constexpr int kStringChars = 256;
constexpr size_t kTipUnits = kTipTextChars - 1;  // 79 and the terminator

bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// At most `units` bytes of UTF-8 text, never splitting a character.
size_t CutUtf8(const std::string& text, size_t units) {
  if (text.size() <= units) return text.size();
  // text[cut] is the first byte left out, so a continuation byte there means the cut falls inside
  // a character. With units 79 and a three-byte character at bytes 78 to 80, cut moves back to 78
  // and the whole character goes.
  size_t cut = units;
  while (cut > 0 && IsContinuation(static_cast<unsigned char>(text[cut]))) --cut;
  return cut;
}

// UTF-8 to UTF-16, at most `units` code units, never splitting a pair.
size_t ToUtf16(const std::string& text, char16_t* out, size_t units) {
  size_t n = 0;
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    char32_t code = c;
    size_t length = 1;
    if (c >= 0xF0)
      code = c & 0x07, length = 4;
    else if (c >= 0xE0)
      code = c & 0x0F, length = 3;
    else if (c >= 0xC0)
      code = c & 0x1F, length = 2;
    for (size_t k = 1; k < length && i + k < text.size(); ++k) code = (code << 6) | (text[i + k] & 0x3F);
    i += length;
    if (code >= 0x10000) {
      // Both halves must fit. U+1F600 less 0x10000 is 0xF600, which gives 0xD83D and 0xDE00.
      if (n + 2 > units) break;
      code -= 0x10000;
      out[n++] = static_cast<char16_t>(0xD800 + (code >> 10));
      out[n++] = static_cast<char16_t>(0xDC00 + (code & 0x3FF));
    } else {
      if (n + 1 > units) break;
      out[n++] = static_cast<char16_t>(code);
    }
  }
  // n can equal units, so the buffer needs units + 1 places: 79 and the terminator fill the 80.
  out[n] = u'\0';
  return n;
}

}  // namespace

const char* TipPartOf(const char* text) {
  const char* newline = text ? strchr(text, '\n') : nullptr;
  return newline ? newline + 1 : "";
}

BOOL FrameworkToolTipText(NMHDR* header, LRESULT* result) {
  const int code = static_cast<int>(header->code);
  if (code != TTN_NEEDTEXTA && code != TTN_NEEDTEXTW) return FALSE;
  // Both structures start alike up to the flags, which sit after the buffer.
  const UINT flags = code == TTN_NEEDTEXTA ? reinterpret_cast<NMTTDISPINFOA*>(header)->uFlags
                                           : reinterpret_cast<NMTTDISPINFOW*>(header)->uFlags;
  UINT_PTR id = header->idFrom;
  // With this flag idFrom holds a window handle, not an id, and must be turned into the control's
  // id first.
  if (flags & TTF_IDISHWND) id = static_cast<UINT>(::GetDlgCtrlID(reinterpret_cast<HWND>(id))) & 0xFFFF;
  if (id == 0) return FALSE;
  char text[kStringChars] = {};
  if (ClModule::LoadString(static_cast<UINT>(id), text, sizeof text) <= 0) return FALSE;
  // A string without a newline gives an empty tip, and the request still counts as answered.
  const std::string tip = TipPartOf(text);
  if (code == TTN_NEEDTEXTA) {
    auto* info = reinterpret_cast<NMTTDISPINFOA*>(header);
    const size_t n = CutUtf8(tip, kTipUnits);
    memcpy(info->szText, tip.data(), n);
    info->szText[n] = '\0';
    info->lpszText = info->szText;
  } else {
    auto* info = reinterpret_cast<NMTTDISPINFOW*>(header);
    ToUtf16(tip, info->szText, kTipUnits);
    info->lpszText = info->szText;
  }
  *result = 0;
  ::SetWindowPos(header->hwndFrom, HWND_TOP, 0, 0, 0, 0, SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE);
  return TRUE;
}
