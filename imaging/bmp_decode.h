// Our own reader of BMP files, for every form that programs write (the
// picture library's BMP reader refuses the 108- and 124-byte headers that
// image editors and converters write by default, and run-length 8-bit
// data): the 12-byte core header and info headers of 40 to 124 bytes,
// 1, 4 and 8 bits a pixel through a palette, run-length coded 8- and
// 4-bit data, 16 and 32 bits by bit-field masks (after a 40-byte header
// or inside a longer one; 5-5-5 and 8-8-8 when none are given), 24 bits,
// rows bottom up or top down.
// Every field is held to what the format allows, the picture to
// `maxPixels`, the data to what the file holds: a file cut short, a run
// that runs past the data or a mask that is not one run of bits gives no
// picture. Pixels that run-length data skip take the palette's first
// colour; runs past a row's end are dropped. The alpha mask of the
// bit-field forms gives alpha, unless every pixel has alpha 0 (the
// common writers leave it so), when the picture is opaque.
// FreeImage and the standard library only, for the picture reader.
#pragma once

#include <cstdint>

#include "imaging/free_image.h"

// The picture at the handle's position as a 24-bit bitmap (B,G,R), or a
// 32-bit one (B,G,R,A) when its alpha mask gives alpha; null when the file
// is damaged, claims more than `maxPixels` or cannot be allocated. The
// position is left anywhere.
FIBITMAP* DecodeBmp(FreeImageIO& io, fi_handle handle, uint64_t maxPixels);
