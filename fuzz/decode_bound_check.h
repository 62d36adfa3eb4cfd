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
#include "imaging/tiff_layout.h"
#include "platform/bound_math.h"

namespace fuzz {

// The format's bound for the file: a JPEG's or TIFF's by the coding its
// header names (Huffman coding's bytes bound its pixels, arithmetic
// coding's do not; each TIFF coding's bytes do).
inline uint64_t MostPixelsHeldByFile(int format, const uint8_t* file, size_t size) {
  ClBitmapMemoryHandle handle(file, static_cast<uint32_t>(size), nullptr);
  FreeImageIO io = ClBitmapMemoryHandle::Procs();
  if (format == FIF_JPEG) {
    ClJpegHeader header;
    if (!ReadJpegHeader(io, &handle, &header) || !header.arithmetic)
      return SaturatingProduct(size, kJpegPixelsPerScanByte);
  }
  if (format == FIF_TIFF) {
    ClTiffLayout layout;
    if (ReadTiffLayout(io, &handle, &layout)) return TiffPixelsHeldBy(layout.compression, size);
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
