// A JPEG decoded at a reduced size: the decoder's DCT scaling gives a
// picture at least a given side long in a fraction of a full decode's time.
// The storyboard uses it for thumbnails of pictures that are not loaded.
#pragma once

#include <cstdint>

#include "imaging/bitmap.h"

// Decodes into a new 32-bit B,G,R,A picture no smaller than minSide on its
// longer side (unless the picture is smaller); the full size of the file's
// picture comes back in fullWidth and fullHeight. False when the file or
// block is not a JPEG or cannot be decoded; `failure` (when given) says why
// a JPEG gave no picture, and is left as it is for bytes that are no JPEG.
bool DecodeReducedJpegFile(const char* path, int minSide, ClBitmap& out, int* fullWidth, int* fullHeight,
                           ClPictureFailure* failure = nullptr);
bool DecodeReducedJpegMemory(const void* data, uint32_t size, int minSide, ClBitmap& out, int* fullWidth,
                             int* fullHeight, ClPictureFailure* failure = nullptr);
