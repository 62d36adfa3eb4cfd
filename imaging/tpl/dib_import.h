// Reading a DIB section's pixels into an image.
#pragma once

#include "imaging/tpl/image.h"
#include "platform/dib.h"

namespace tpl {

// The work of TPLImageFromBitmap once the section's record and, for palette
// depths, its colour table (colorCount entries, fewer than the depth allows
// reading as black) are known. An image without pixels gets a buffer of the
// DIB's size in the format it holds; otherwise the DIB is converted and
// scaled into it. Palette pixels are opaque. On failure a buffer allocated
// here is freed again.
[[nodiscard]] int ImageFromDibSection(TPLImage* image, const DIBSECTION& dib, const RGBQUAD* colors,
                                      unsigned colorCount);

}  // namespace tpl
