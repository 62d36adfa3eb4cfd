/*
 * Holds one owned byte buffer that Reserve enlarges, Fill overwrites and CopyOut reads, with two
 * flags that tell whether its bytes are stale or zeroed.
 */
#include "media/sample_cache.h"

#include <cstring>
#include <new>

bool ClSampleCache::Reserve(int64_t size) {
  if (m_capacity >= size) return true;
  // Freed before the new allocation, so the two buffers do not exist together; the old bytes are
  // not carried over.
  m_buffer.reset();
  m_capacity = 0;
  if (size <= 0) return false;
  m_buffer.reset(new (std::nothrow) uint8_t[static_cast<size_t>(size)]);
  if (!m_buffer) return false;
  m_capacity = size;
  m_stale = 1;
  m_zeroed = 0;
  return true;
}

bool ClSampleCache::Fill(const void* source, int64_t length, int64_t start) {
  if (length > m_capacity || length < 0) return false;
  std::memcpy(m_buffer.get(), source, static_cast<size_t>(length));
  m_start = start;
  m_stale = 0;
  m_zeroed = 0;
  return true;
}

void ClSampleCache::CopyOut(void* destination, int64_t length, int64_t offset) const {
  if (length < 0 || offset < 0 || offset + length > m_capacity) return;
  std::memcpy(destination, m_buffer.get() + offset, static_cast<size_t>(length));
}

void ClSampleCache::Clear() {
  if (m_zeroed || !m_buffer) return;
  std::memset(m_buffer.get(), 0, static_cast<size_t>(m_capacity));
  m_zeroed = 1;
}
