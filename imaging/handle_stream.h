// Sequential reads over FreeImage's handle or over bytes in memory, bounded
// by the stream's end: the checks that read a picture's header before
// FreeImage's reader does.
// Every read or skip past the end fails, and the stream stays failed.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "imaging/free_image.h"

class ClHandleStream {
 public:
  ClHandleStream(FreeImageIO* io, fi_handle handle) : m_io(io), m_handle(handle) {
    const long start = io->tell_proc(handle);
    if (start < 0 || io->seek_proc(handle, 0, SEEK_END) != 0) return;
    const long end = io->tell_proc(handle);
    if (end < start || io->seek_proc(handle, start, SEEK_SET) != 0) return;
    m_position = static_cast<uint64_t>(start);
    m_end = static_cast<uint64_t>(end);
    m_ok = true;
  }
  // Over bytes a check already holds.
  ClHandleStream(const uint8_t* bytes, uint64_t size) : m_bytes(bytes), m_end(size), m_ok(true) {}

  bool ok() const { return m_ok; }
  uint64_t position() const { return m_position; }
  uint64_t left() const { return m_end - m_position; }

  bool Read(void* out, uint32_t bytes) {
    if (!m_ok || bytes > left()) return m_ok = false;
    if (!m_io) {
      if (bytes > 0) memcpy(out, m_bytes + m_position, bytes);
    } else if (m_io->read_proc(out, 1, bytes, m_handle) != bytes) {
      return m_ok = false;
    }
    m_position += bytes;
    return true;
  }
  bool Skip(uint64_t bytes) {
    if (!m_ok || bytes > left()) return m_ok = false;
    m_position += bytes;
    if (m_io && m_io->seek_proc(m_handle, static_cast<long>(m_position), SEEK_SET) != 0) return m_ok = false;
    return true;
  }
  uint16_t Be16() {
    uint8_t b[2] = {};
    Read(b, 2);
    return static_cast<uint16_t>(b[0] << 8 | b[1]);
  }
  uint32_t Be32() {
    uint8_t b[4] = {};
    Read(b, 4);
    return static_cast<uint32_t>(b[0]) << 24 | static_cast<uint32_t>(b[1]) << 16 | static_cast<uint32_t>(b[2]) << 8 |
           b[3];
  }
  uint64_t Be64() {
    const uint64_t high = Be32();
    return high << 32 | Be32();
  }

 private:
  FreeImageIO* m_io = nullptr;  // none over bytes in memory
  fi_handle m_handle = nullptr;
  const uint8_t* m_bytes = nullptr;
  uint64_t m_position = 0;
  uint64_t m_end = 0;
  bool m_ok = false;
};
