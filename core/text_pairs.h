// A list of pairs of texts, each a heap copy, in order of addition (the
// alias table, the relocation rules).
#pragma once

#include "core/array.h"

class ClTextPairs {
 public:
  struct Pair {
    char* first;
    char* second;
  };

  ClTextPairs() = default;
  ClTextPairs(const ClTextPairs&) = delete;
  ClTextPairs& operator=(const ClTextPairs&) = delete;
  ~ClTextPairs() { RemoveAll(); }

  // Appends copies of both texts; returns the new pair's index. Throws
  // ClErrOutOfMemory with the list unchanged when memory runs out.
  int Add(const char* first, const char* second);
  void RemoveAt(UINT index);
  void RemoveAll();

  UINT GetCount() const { return m_pairs.GetCount(); }
  const Pair& operator[](UINT index) const { return m_pairs[index]; }

 private:
  ClArray<Pair> m_pairs{10};
};
