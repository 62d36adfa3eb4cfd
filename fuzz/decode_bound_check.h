// The property of the picture targets: a picture decoded from a file of a
// format read in the program costs no more than that format's bound for
// the file's size, whatever its header claims (imaging/decode_bounds.h).
// A picture beyond it stops the run.
#pragma once

#include <cstdint>
#include <cstdlib>

#include "imaging/bitmap_io.h"
#include "imaging/decode_bounds.h"
#include "imaging/jpeg_header.h"
#include "imaging/picture_signature.h"
#include "platform/bound_math.h"

namespace fuzz {

// The format's bound for the file: a JPEG's by the coding its header
// names (Huffman coding's bytes bound its pixels, arithmetic coding's do
// not).
inline uint64_t MostPixelsHeldByFile(int format, const uint8_t* file, size_t size) {
  if (format == FIF_JPEG) {
    ClBitmapMemoryHandle handle(file, static_cast<uint32_t>(size), nullptr);
    FreeImageIO io = ClBitmapMemoryHandle::Procs();
    ClJpegHeader header;
    if (!ReadJpegHeader(io, &handle, &header) || !header.arithmetic)
      return SaturatingProduct(size, kJpegPixelsPerScanByte);
  }
  return MostPixelsHeldBy(format, size);
}

// `format` as the load was told it (unknown: by the content).
inline void CheckDecodeBound(int format, const uint8_t* file, size_t size, int width, int height) {
  if (format == FIF_UNKNOWN) format = PictureFormatFromSignature(file, size);
  if (!HasDecodeCost(format)) return;
  if (uint64_t(width) * uint64_t(height) > MostPixelsHeldByFile(format, file, size)) abort();
}

}  // namespace fuzz
