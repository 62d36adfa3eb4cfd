/*
 * Keeps a small table searched linearly by name, in which each name is a heap copy made by Set and
 * freed by DestroyElements.
 */
#include "titles/title_variables.h"

#include <cstdlib>
#include <cstring>

#include "core/ascii.h"

namespace {

bool SameName(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b)
    if (AsciiToLower(*a) != AsciiToLower(*b)) return false;
  // Equal only when both strings end together: "word" against "words" stops at NUL and 's' and
  // fails.
  return *a == *b;
}

}  // namespace

ClTitleVariables::~ClTitleVariables() { RemoveAll(); }

void ClTitleVariables::DestroyElements(ClTitleVariable* elements, UINT n) {
  for (UINT i = 0; i < n; ++i) {
    std::free(elements[i].name);
    elements[i].name = nullptr;
  }
}

int ClTitleVariables::Find(const char* name) const {
  if (!name) return -1;
  // Testing before the decrement lets the unsigned index stop after 0 without wrapping.
  for (UINT i = m_count; i-- > 0;)
    if (m_data[i].name && SameName(m_data[i].name, name)) return static_cast<int>(i);
  return -1;
}

BOOL ClTitleVariables::Set(const char* name, int value) {
  if (!name) return 0;
  const int index = Find(name);
  if (index >= 0) {
    m_data[index].value = value;
    return 1;
  }
  char* copy = strdup(name);
  if (!copy) return 0;
  try {
    // The table owns the copy only once Add has succeeded, so a throw must free it here.
    Add(ClTitleVariable{copy, value});
  } catch (...) {
    std::free(copy);
    throw;
  }
  return 1;
}

BOOL ClTitleVariables::SetAt(UINT index, int value) {
  if (index >= m_count) return 0;
  m_data[index].value = value;
  return 1;
}

BOOL ClTitleVariables::RemoveAt(UINT position, UINT n) { return ClArray::RemoveAt(position, n); }

void ClTitleVariables::Remove(const char* name) {
  const int index = Find(name);
  if (index >= 0) RemoveAt(static_cast<UINT>(index), 1);
}
