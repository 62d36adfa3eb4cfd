// Reading binary dialog templates: the classic DLGTEMPLATE layout and the
// extended one (signature 0xFFFF), with their items.
#pragma once

#include <string>
#include <vector>

#include "platform/win/dialog.h"

namespace vrwin {

// A name given either as text or as a number (class, menu, title or image).
struct NameOrOrdinal {
  std::string text;
  int ordinal = -1;  // >= 0 when given by number
  bool empty() const { return ordinal < 0 && text.empty(); }
};

struct DialogItemTemplate {
  DWORD style = 0;
  DWORD exStyle = 0;
  DWORD helpId = 0;
  short x = 0, y = 0, cx = 0, cy = 0;
  DWORD id = 0;
  std::string className;  // predefined classes by their names
  NameOrOrdinal title;
  std::vector<unsigned char> creationData;
};

struct DialogTemplate {
  bool extended = false;
  DWORD style = 0;
  DWORD exStyle = 0;
  DWORD helpId = 0;
  short x = 0, y = 0, cx = 0, cy = 0;
  NameOrOrdinal menu;
  NameOrOrdinal className;
  std::string title;
  bool hasFont = false;
  WORD pointSize = 0;
  WORD weight = 400;
  BYTE italic = 0;
  BYTE charset = 1;
  std::string face;
  std::vector<DialogItemTemplate> items;
};

// A template from memory, read up to the terminators it holds.
bool ParseDialogTemplate(const void* data, DialogTemplate* out);
// A template of `size` bytes; false when it ends before its last item.
bool ParseDialogTemplate(const void* data, size_t size, DialogTemplate* out);

}  // namespace vrwin
