// What the first directory of a TIFF file says about its picture: the size,
// the bits of a pixel and how many of the file's bytes its strips or tiles
// really hold (each one's byte count, cut at the file's end). Classic TIFF
// only; the first picture is the one decoded.
// Plain FreeImage and the standard library only, for the picture reader.
#pragma once

#include <cstdint>

#include "imaging/free_image.h"

struct ClTiffLayout {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t samplesPerPixel = 1;
  uint32_t bitsPerSample = 1;  // the largest of the samples'
  uint32_t compression = 1;
  // The coded bytes of the strips or tiles present in the file; all the
  // bytes after the header when the directory gives no byte counts.
  uint64_t codedBytes = 0;
};

// Reads the layout of the TIFF at the handle's position. False when it
// holds no classic TIFF or its first directory no size. The position is
// left anywhere.
bool ReadTiffLayout(FreeImageIO& io, fi_handle handle, ClTiffLayout* layout);
