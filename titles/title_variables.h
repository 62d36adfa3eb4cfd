// The caption's table of named integer variables (lines, words, characters,
// colour, vertical face) that title conditions read.
#pragma once

#include "core/array.h"

struct ClTitleVariable {
  char* name;  // heap copy, owned by the table
  int value;
};

class ClTitleVariables : public ClArray<ClTitleVariable> {
 public:
  explicit ClTitleVariables(UINT growBy = 10, UINT initialCount = 0) : ClArray(growBy, initialCount) {}
  ~ClTitleVariables() override;

  // Index of the last entry with that name (ASCII case-insensitive), or -1.
  int Find(const char* name) const;
  // Sets an existing entry or appends a new one; false for a null name or
  // when the name cannot be copied.
  BOOL Set(const char* name, int value);
  BOOL SetAt(UINT index, int value);
  // Frees the removed names; false when the position is past the end.
  BOOL RemoveAt(UINT position, UINT n);
  void Remove(const char* name);
  int GetValue(UINT index) const { return index < m_count ? m_data[index].value : 0; }

 protected:
  void DestroyElements(ClTitleVariable* elements, UINT n) override;
};
