// A window of decoded PCM bytes that an audio resource reads through: the
// bytes of the decoded stream from a start position on, as many as the
// capacity holds. Positions and sizes are 64-bit (long files).
#pragma once

#include <cstdint>
#include <memory>

class ClSampleCache {
 public:
  ClSampleCache() = default;
  ClSampleCache(const ClSampleCache&) = delete;
  ClSampleCache& operator=(const ClSampleCache&) = delete;
  virtual ~ClSampleCache() = default;

  // True when the capacity is at least size; otherwise a new, stale buffer
  // of size bytes (false, with capacity 0, when it cannot be had).
  bool Reserve(int64_t size);
  // Takes length bytes as the window starting at the position; false when
  // they do not fit.
  bool Fill(const void* source, int64_t length, int64_t start);
  // Copies length bytes from the offset in the window; nothing when the
  // range lies outside the buffer.
  void CopyOut(void* destination, int64_t length, int64_t offset) const;
  // Silences the whole buffer (once until it is filled again).
  void Clear();

  int64_t GetStart() const { return m_start; }
  int64_t GetCapacity() const { return m_capacity; }
  bool IsStale() const { return m_stale != 0; }
  void SetStale() { m_stale = 1; }
  bool IsZeroed() const { return m_zeroed != 0; }

 private:
  std::unique_ptr<uint8_t[]> m_buffer;
  int64_t m_start = 0;
  int64_t m_capacity = 0;
  int32_t m_stale = 1;
  int32_t m_zeroed = 0;
};
