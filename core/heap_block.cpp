#include "core/heap_block.h"

#include <cstdlib>

#include "core/array.h"

void* ClHeapBlock::Allocate(size_t size) {
  Free();
  // A zero size still gets a block of its own.
  m_block = std::malloc(size ? size : 1);
  if (!m_block) ClThrowOutOfMemory();
  return m_block;
}

void ClHeapBlock::Free() {
  std::free(m_block);
  m_block = nullptr;
}
