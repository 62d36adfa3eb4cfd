// Tinting the pictures the program shows on skinned surfaces.
#pragma once

#include "platform/dib.h"
#include "platform/types.h"

namespace tlvn {

// The key colour of the program's pictures: pixels of pure magenta are the
// picture's background and take the colour of the surface behind it.
constexpr COLORREF kTintKey = 0x00FF00FF;

// Replaces the key colour of a 24- or 32-bit DIB section with the colour,
// in place; false for any other bitmap.
bool TintBitmap(HBITMAP bitmap, COLORREF color);

}  // namespace tlvn
