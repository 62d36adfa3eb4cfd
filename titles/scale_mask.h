// Area-averaged downscaling of a glyph mask with sub-pixel placement.
#pragma once

#include "plugin_api/picture.h"

// Scales the source rectangle (x0, y0)-(x1, y1) of an 8-bit mask onto the
// whole 8-bit destination: each destination pixel is the exact area mean of
// its cell (parts outside the source count as 0), passed through a sine
// curve that thickens anti-aliased edges. A rectangle of more than 2^23
// cell units scales the whole source onto the destination instead. False
// when an argument is unusable.
bool ScaleMask(TPLImage* dst, const TPLImage* src, int x0, int y0, int x1, int y1);

// The same for the part of a full destination of fullWidth x fullHeight
// pixels that starts at (partX, partY) and has the size of `dst`: the
// pixels are those the whole destination would have there.
bool ScaleMaskPart(TPLImage* dst, const TPLImage* src, int x0, int y0, int x1, int y1, int fullWidth, int fullHeight,
                   int partX, int partY);
