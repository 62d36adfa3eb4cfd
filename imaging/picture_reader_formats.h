// Every format the program takes from outside, as the picture reader
// decodes it. JPEG, PNG, BMP and TIFF have header reads of their own
// (imaging/decode_bounds.h); the others are read as their FreeImage readers
// read them, after our checks of their headers. Photo CD pictures are not
// served: FreeImage's reader gives them upside down.
#pragma once

#include "imaging/free_image.h"

constexpr FREE_IMAGE_FORMAT kPictureReaderFormats[] = {FIF_JPEG, FIF_PNG,   FIF_BMP,  FIF_TIFF, FIF_TARGA,
                                                       FIF_PSD,  FIF_CUT,   FIF_WBMP, FIF_PCX,  FIF_RAS,
                                                       FIF_IFF,  FIF_KOALA, FIF_MNG,  FIF_JNG};
