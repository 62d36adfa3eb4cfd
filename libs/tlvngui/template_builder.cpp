#include "libs/tlvngui/template_builder.h"

#include <cstring>

#include "libs/tlvngui/skinned_controls.h"

namespace tlvn {

DialogTemplateBuilder::DialogTemplateBuilder(DWORD style, short width, short height, const char* title, WORD pointSize,
                                             const char* font) {
  DLGTEMPLATE header{};
  header.style = style | DS_SETFONT;
  header.cx = width;
  header.cy = height;
  Append(&header, sizeof header);
  m_countOffset = offsetof(DLGTEMPLATE, cdit);
  const WORD none = 0;
  Append(&none, 2);  // menu
  AppendText(kSkinnedDialogClass);
  AppendText(title);
  Append(&pointSize, 2);
  AppendText(font);
}

void DialogTemplateBuilder::AddItem(const char* className, const char* text, DWORD style, short x, short y, short width,
                                    short height, WORD id) {
  Align();
  DLGITEMTEMPLATE item{};
  item.style = style | WS_CHILD | WS_VISIBLE;
  item.x = x;
  item.y = y;
  item.cx = width;
  item.cy = height;
  item.id = id;
  Append(&item, sizeof item);
  AppendText(className);
  AppendText(text);
  const WORD noExtraData = 0;
  Append(&noExtraData, 2);
  WORD count;
  std::memcpy(&count, m_bytes.data() + m_countOffset, 2);
  ++count;
  std::memcpy(m_bytes.data() + m_countOffset, &count, 2);
}

void DialogTemplateBuilder::Append(const void* data, size_t size) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  m_bytes.insert(m_bytes.end(), bytes, bytes + size);
}

// The library's own texts are ASCII: each character is one UTF-16 unit.
void DialogTemplateBuilder::AppendText(const char* text) {
  for (const char* c = text;; ++c) {
    const WORD unit = static_cast<uint8_t>(*c);
    Append(&unit, 2);
    if (!*c) break;
  }
}

void DialogTemplateBuilder::Align() { m_bytes.resize((m_bytes.size() + 3) & ~size_t{3}, 0); }

}  // namespace tlvn
