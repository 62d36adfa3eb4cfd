// Our own reader of TIFF grey pictures with an extra sample, 8 or 16 bits a
// sample, in strips, the two samples of a pixel together or in two planes
// (the picture library's TIFF reader takes the 16-bit ones for 8-bit
// colour samples, a picture of noise, and drops the alpha of the 8-bit
// ones). The TIFF library decodes the rows, in any coding it knows, over
// the picture library's read procedures. A 16-bit sample gives its high
// byte, as viewers show it; white-is-zero grey is turned round. The extra
// sample is alpha when the file names it so (associated alpha divided out
// of the grey), else the picture is opaque.
// FreeImage and the TIFF library only, for the picture reader.
#pragma once

#include <cstdint>

#include "imaging/free_image.h"
#include "imaging/tiff_layout.h"

// Whether the layout is a picture of that kind.
bool IsTiffGreyAlpha(const ClTiffLayout& layout);

// The picture of that kind the handle holds (from its first byte) as a
// 32-bit bitmap (B,G,R,A); null when it is not of that kind, claims more
// than `maxPixels`, a row cannot be decoded or the picture cannot be
// allocated. The position is left anywhere.
FIBITMAP* DecodeTiffGreyAlpha(FreeImageIO& io, fi_handle handle, uint64_t maxPixels);
