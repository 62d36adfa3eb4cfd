// A picture file as its decoder is shown it: the bytes read through
// another FreeImage handle, with a few of them changed. The header reads
// (imaging/decode_bounds.h) name the bytes that make the picture library
// decode more than the picture the program uses (a JPEG's Exif block with
// its thumbnail, a TIFF's sub-directories and Photoshop resources); the
// decoder reads the file with those blocks renamed to ones it skips.
// Plain FreeImage and the standard library only, for the picture reader.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "imaging/free_image.h"

// One byte of the file, at its position as the handle tells it, and what
// the decoder reads there instead.
struct ClByteEdit {
  uint64_t offset;
  uint8_t value;
};

class ClMaskedStream {
 public:
  // The handle stays the caller's and is read from where it is.
  ClMaskedStream(FreeImageIO& io, fi_handle handle, std::vector<ClByteEdit> edits)
      : m_io(io), m_handle(handle), m_edits(std::move(edits)), m_position(io.tell_proc(handle)) {
    std::sort(m_edits.begin(), m_edits.end(),
              [](const ClByteEdit& a, const ClByteEdit& b) { return a.offset < b.offset; });
  }

  static FreeImageIO Io() { return FreeImageIO{Read, Write, Seek, Tell}; }

 private:
  static unsigned Read(void* buffer, unsigned size, unsigned count, fi_handle handle) {
    auto* self = static_cast<ClMaskedStream*>(handle);
    const long at = self->m_position;
    const unsigned read = self->m_io.read_proc(buffer, size, count, self->m_handle);
    const uint64_t bytes = uint64_t{read} * size;
    // A read cut short may have moved the handle by part of an element.
    self->m_position = read < count || at < 0 ? self->m_io.tell_proc(self->m_handle) : at + static_cast<long>(bytes);
    if (at < 0) return read;
    const uint64_t start = static_cast<uint64_t>(at);
    auto edit = std::lower_bound(self->m_edits.begin(), self->m_edits.end(), start,
                                 [](const ClByteEdit& e, uint64_t offset) { return e.offset < offset; });
    for (; edit != self->m_edits.end() && edit->offset < start + bytes; ++edit)
      static_cast<uint8_t*>(buffer)[edit->offset - start] = edit->value;
    return read;
  }
  static unsigned Write(void*, unsigned, unsigned, fi_handle) { return 0; }
  static int Seek(fi_handle handle, long offset, int origin) {
    auto* self = static_cast<ClMaskedStream*>(handle);
    const int result = self->m_io.seek_proc(self->m_handle, offset, origin);
    self->m_position = self->m_io.tell_proc(self->m_handle);
    return result;
  }
  static long Tell(fi_handle handle) {
    return static_cast<ClMaskedStream*>(handle)->m_io.tell_proc(static_cast<ClMaskedStream*>(handle)->m_handle);
  }

  FreeImageIO& m_io;
  fi_handle m_handle;
  std::vector<ClByteEdit> m_edits;
  long m_position;  // where the next read starts; negative when unknown
};
