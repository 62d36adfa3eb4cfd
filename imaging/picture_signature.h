// The picture formats the program tells by their first bytes. Only the
// formats whose readers run in the program (and Photoshop files, which the
// program checks itself before the picture reader process sees them) are
// told here; the type of any other content is left to the picture reader
// process, so that no FreeImage type check parses outside bytes in the
// program.
#pragma once

#include <cstddef>
#include <cstdint>

#include "imaging/free_image.h"

// The longest signature told (PNG's).
constexpr size_t kPictureSignatureBytes = 8;

// FIF_JPEG, FIF_PNG, FIF_BMP, FIF_TIFF or FIF_PSD when the bytes start
// with that format's signature; FIF_UNKNOWN for anything else.
int PictureFormatFromSignature(const uint8_t* bytes, size_t size);

// The same for the bytes at the handle's position, read through it; the
// handle is back at its position afterwards. FIF_UNKNOWN also when nothing
// could be read or the handle could not go back.
int PictureFormatFromHandle(FreeImageIO& io, fi_handle handle);
