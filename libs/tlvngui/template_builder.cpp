/*
 * Writes a dialog template byte by byte into one growing buffer: the constructor lays down the
 * header, class, title and font, and the controls follow in the order they are added. The count in
 * the header rises with each control, so the template is complete after every call. Adding a
 * control can move the buffer, so a pointer from Get must be fetched again afterwards.
 */
#include "libs/tlvngui/template_builder.h"

#include <cstring>

#include "libs/tlvngui/skinned_controls.h"
#include "platform/utf16.h"

namespace tlvn {

DialogTemplateBuilder::DialogTemplateBuilder(DWORD style, short width, short height, const char* title, WORD pointSize,
                                             const char* font) {
  m_bytes.reserve(kTemplateFirstCapacity);
  DLGTEMPLATE header{};
  header.style = style | DS_SETFONT;
  header.cx = width;
  header.cy = height;
  Append(&header, sizeof header);
  m_countOffset = offsetof(DLGTEMPLATE, cdit);
  const WORD none = 0;
  Append(&none, 2);  // menu
  AppendTemplateText(m_bytes, kSkinnedDialogClass);
  AppendTemplateText(m_bytes, title);
  Append(&pointSize, 2);
  AppendTemplateText(m_bytes, font);
}

void DialogTemplateBuilder::AddItem(const char* className, const char* text, DWORD style, short x, short y, short width,
                                    short height, WORD id) {
  // The platform expects each item on a 4-byte boundary, while the strings before it can end at
  // any even offset.
  Align();
  DLGITEMTEMPLATE item{};
  item.style = style | WS_CHILD | WS_VISIBLE;
  item.x = x;
  item.y = y;
  item.cx = width;
  item.cy = height;
  item.id = id;
  Append(&item, sizeof item);
  AppendTemplateText(m_bytes, className);
  AppendTemplateText(m_bytes, text);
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

void AppendTemplateText(std::vector<uint8_t>& bytes, const char* text) {
  for (const char16_t unit : VrUtf8ToUtf16(text)) {
    // Low byte first, as the platform reads it: U+20AC becomes AC 20.
    bytes.push_back(static_cast<uint8_t>(unit));
    bytes.push_back(static_cast<uint8_t>(unit >> 8));
  }
  bytes.push_back(0);
  bytes.push_back(0);
}

// Rounds the size up to a multiple of 4 with zero bytes: 46 becomes 48, and 48 stays.
void DialogTemplateBuilder::Align() { m_bytes.resize((m_bytes.size() + 3) & ~size_t{3}, 0); }

}  // namespace tlvn
