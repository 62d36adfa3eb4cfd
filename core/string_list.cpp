/*
 * Owns the buffers behind its pointer array: Add allocates with new[], the destructor frees them,
 * and GetAt lends pointers that last as long as the list.
 */
#include "core/string_list.h"

#include <cstring>
#include <new>

ClStringList::ClStringList() : m_strings(10) {}

ClStringList::~ClStringList() {
  for (UINT i = m_strings.GetCount(); i-- > 0;) delete[] m_strings[i];
}

UINT ClStringList::GetCount() const { return m_strings.GetCount(); }

const char* ClStringList::GetAt(UINT index) const { return index < m_strings.GetCount() ? m_strings[index] : nullptr; }

void ClStringList::AddString(const char* text) { Add(text); }

void ClStringList::Add(const char* text) {
  if (!text) return;
  const size_t size = std::strlen(text) + 1;
  char* copy = new (std::nothrow) char[size];
  if (!copy) ClThrowOutOfMemory();
  std::memcpy(copy, text, size);
  // The copy has no owner until the array holds it, so a throwing append must free it.
  try {
    m_strings.Add(copy);
  } catch (...) {
    delete[] copy;
    throw;
  }
}
