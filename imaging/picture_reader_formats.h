// The formats the picture reader (imaging/picture_reader) serves, and what
// an input's bytes can hold in them: the program sets the reader's first
// limits of a request from it before the reader reads a byte.
#pragma once

#include <cstdint>

#include "imaging/free_image.h"

// Every format the program takes from outside, as the picture reader
// decodes it. JPEG, PNG, BMP and TIFF have header reads of their own
// (imaging/decode_bounds.h); the others are read as their FreeImage readers
// read them, after our checks of their headers. Photo CD pictures are not
// served: FreeImage's reader gives them upside down.
constexpr FREE_IMAGE_FORMAT kPictureReaderFormats[] = {FIF_JPEG, FIF_PNG,   FIF_BMP,  FIF_TIFF, FIF_TARGA,
                                                       FIF_PSD,  FIF_CUT,   FIF_WBMP, FIF_PCX,  FIF_RAS,
                                                       FIF_IFF,  FIF_KOALA, FIF_MNG,  FIF_JNG};

// Whether the reader decodes pictures of this FreeImage format.
bool IsReaderFormat(int format);

// The most pixels `length` bytes can decode to in the format (in any format
// the reader serves, for -1: the reader tells it by the content), at most
// `maxPixels`.
uint64_t MostPixelsOfInput(int format, uint64_t length, uint64_t maxPixels);
