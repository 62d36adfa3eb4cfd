// One plain heap block, freed when the holder goes.
#pragma once

#include <cstddef>

class ClHeapBlock {
 public:
  ClHeapBlock() = default;
  ClHeapBlock(const ClHeapBlock&) = delete;
  ClHeapBlock& operator=(const ClHeapBlock&) = delete;
  ~ClHeapBlock() { Free(); }

  // Frees the held block and allocates one of the size; throws
  // ClErrOutOfMemory when that fails.
  void* Allocate(size_t size);
  void Free();
  void* Get() const { return m_block; }

 private:
  void* m_block = nullptr;
};
