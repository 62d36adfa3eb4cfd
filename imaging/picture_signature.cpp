/*
 * Matches a picture's first bytes against one signature table, for a block directly and for a
 * handle through a small buffer.
 */
#include "imaging/picture_signature.h"

#include <cstdio>
#include <cstring>

namespace {

struct Signature {
  uint8_t bytes[kPictureSignatureBytes];
  size_t size;
  int format;
};

constexpr Signature kSignatures[] = {
    {{0xFF, 0xD8, 0xFF}, 3, FIF_JPEG},
    {{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}, 8, FIF_PNG},
    {{'B', 'M'}, 2, FIF_BMP},
    {{'I', 'I', 0x2A, 0x00}, 4, FIF_TIFF},
    {{'M', 'M', 0x00, 0x2A}, 4, FIF_TIFF},
    // BigTIFF, read by the same reader.
    {{'I', 'I', 0x2B, 0x00}, 4, FIF_TIFF},
    {{'M', 'M', 0x00, 0x2B}, 4, FIF_TIFF},
    {{'8', 'B', 'P', 'S'}, 4, FIF_PSD},
};

}  // namespace

int PictureFormatFromSignature(const uint8_t* bytes, size_t size) {
  if (!bytes) return FIF_UNKNOWN;
  for (const Signature& s : kSignatures) {
    // The size test comes first, so memcmp never reads past a short input.
    if (size >= s.size && memcmp(bytes, s.bytes, s.size) == 0) return s.format;
  }
  return FIF_UNKNOWN;
}

int PictureFormatFromHandle(FreeImageIO& io, fi_handle handle) {
  const long start = io.tell_proc(handle);
  if (start < 0) return FIF_UNKNOWN;
  uint8_t head[kPictureSignatureBytes] = {};
  const unsigned read = io.read_proc(head, 1, sizeof head, handle);
  if (io.seek_proc(handle, start, SEEK_SET) != 0) return FIF_UNKNOWN;
  // Passing the count read keeps the buffer's zero fill from matching: a file of only 'I', 'I',
  // 0x2A gives 3, below TIFF's 4.
  return PictureFormatFromSignature(head, read);
}
