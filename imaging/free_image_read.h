// Reading pictures through FreeImage's handle interface: what the program
// and its picture reader process (imaging/picture_reader) share. Plain
// FreeImage and the standard library only, so that the reader process
// links nothing else.
#pragma once

#include <cstdint>

#include "imaging/free_image.h"

// Load flags of a format: JPEG files are decoded accurately, everything
// else by default.
int PictureLoadFlags(int format);

// Whether the picture's size, read from its header where the format's
// reader can read one without the pixels, is at most `maxPixels`. The
// handle is back at its position afterwards.
bool PictureHeaderWithinBound(FreeImageIO& io, fi_handle handle, int format, uint64_t maxPixels);

// Any picture FreeImage makes as a 32-bit bitmap; the source is released.
// Null when FreeImage cannot convert it.
FIBITMAP* PictureTo32Bits(FIBITMAP* bitmap);
