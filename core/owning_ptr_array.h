// A pointer array that owns what it points to: removing elements deletes
// them (through their virtual destructors), and so does destroying the array.
#pragma once

#include <type_traits>

#include "core/array.h"

template <typename T>
class ClOwningPtrArray : public ClArray<T*> {
  static_assert(std::has_virtual_destructor_v<T>, "elements are deleted through their base");

 public:
  explicit ClOwningPtrArray(UINT growBy = 10) : ClArray<T*>(growBy) {}
  // The base destructor cannot reach this class's hook: empty the array here.
  ~ClOwningPtrArray() override { this->RemoveAll(); }

 protected:
  void DestroyElements(T** elements, UINT n) override {
    for (UINT i = 0; i < n; ++i) delete elements[i];
  }
};
