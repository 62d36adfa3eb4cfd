// Builds classic dialog templates in memory, for the library's own dialogs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/win/dialog.h"

namespace tlvn {

// Bytes a template's buffer holds before it first grows: a header and a few
// controls. Room from the start also keeps GCC 12's bounds checks from
// taking the first write into an empty vector for a write past its end.
constexpr size_t kTemplateFirstCapacity = 512;

// Appends text as a terminated UTF-16 string, as templates hold it.
void AppendTemplateText(std::vector<uint8_t>& bytes, const char* text);

class DialogTemplateBuilder {
 public:
  // A dialog of the skin's class with the style (DS_SETFONT is added), its
  // size in dialog units, title and font.
  DialogTemplateBuilder(DWORD style, short width, short height, const char* title, WORD pointSize, const char* font);
  // A control of a class given by name.
  void AddItem(const char* className, const char* text, DWORD style, short x, short y, short width, short height,
               WORD id);
  const DLGTEMPLATE* Get() const { return reinterpret_cast<const DLGTEMPLATE*>(m_bytes.data()); }

 private:
  void Append(const void* data, size_t size);
  void Align();

  std::vector<uint8_t> m_bytes;
  size_t m_countOffset = 0;
};

}  // namespace tlvn
