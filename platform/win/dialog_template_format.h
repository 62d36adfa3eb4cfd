// Facts of the binary dialog template shared by the code that reads and
// writes templates: the mark of the extended layout, the mark of a field
// given by number, and the built-in control classes that items name by atom.
#pragma once

#include <cstdint>

namespace dialog_format {

// An extended template starts with the version 1 and this signature word.
inline constexpr uint16_t kExtendedVersion = 1;
inline constexpr uint16_t kExtendedSignature = 0xFFFF;

// A menu, class or title field whose first word is this holds a number in
// the word after it.
inline constexpr uint16_t kOrdinalMark = 0xFFFF;

enum : uint16_t { kButtonAtom = 0x80, kEditAtom, kStaticAtom, kListBoxAtom, kScrollBarAtom, kComboBoxAtom };

struct BuiltinClass {
  uint16_t atom;
  const char* name;
};

inline constexpr BuiltinClass kBuiltinClasses[] = {
    {kButtonAtom, "Button"},   {kEditAtom, "Edit"},           {kStaticAtom, "Static"},
    {kListBoxAtom, "ListBox"}, {kScrollBarAtom, "ScrollBar"}, {kComboBoxAtom, "ComboBox"},
};

// The class name of a built-in atom, or NULL for any other number.
inline const char* BuiltinClassName(int atom) {
  for (const BuiltinClass& entry : kBuiltinClasses)
    if (entry.atom == atom) return entry.name;
  return nullptr;
}

}  // namespace dialog_format
