// Reading pictures through FreeImage's handle interface: what the program
// and its picture reader process (imaging/picture_reader) share. FreeImage
// and the libraries it decodes with only, so that the reader process
// links nothing else.
#pragma once

#include <cstdint>

#include "imaging/decode_bounds.h"
#include "imaging/free_image.h"

// Load flags of a format: JPEG files are decoded accurately, PNG files
// without their gamma applied, everything else by default.
int PictureLoadFlags(int format);

// The pixels the picture's header at the handle's position claims, read
// without decoding the pixels: by our own checks for the formats whose
// readers read no header alone (imaging/picture_header.h) and for those
// read in the program (imaging/decode_bounds.h), else by the format's
// reader without pixels. False when no header could be read or
// the file is damaged so that its reader must not see it. The handle is
// back at its position afterwards.
bool PictureHeaderPixels(FreeImageIO& io, fi_handle handle, int format, uint64_t* pixels);

// The picture of JPEG, PNG, BMP or TIFF at the handle's position, in two
// halves (the header read without progress reports: it may read the whole
// file): whether the picture is within the bounds of imaging/decode_bounds.h,
// its cost read; and the picture decoded with the flags and with what
// would make its reader decode more than the picture (thumbnails,
// Photoshop resources) hidden from the reader; BMP, and TIFF grey with
// alpha, by our own readers (imaging/bmp_decode.h,
// imaging/tiff_grey_alpha.h). The handle is back at its
// position after the first; the second gives null when the reader fails
// (an exception the library raises ends in null too).
bool ReadBoundedCost(FreeImageIO& io, fi_handle handle, int format, uint64_t maxPixels, ClDecodeCost* cost);
FIBITMAP* LoadCostedPicture(FreeImageIO& io, fi_handle handle, int format, int flags, ClDecodeCost* cost);

// Any picture FreeImage makes as a plain bitmap of 24 bits (B,G,R) or 32
// bits (B,G,R,A): 16-bit samples, grey or colour, by their high byte (their
// levels kept), other grey and floating-point samples scaled to 8 bits,
// palettes and fewer bits a pixel widened to 32. The source is released;
// null when FreeImage cannot convert it.
FIBITMAP* PictureToStandard(FIBITMAP* bitmap);
