// Argument checks shared by the library's image functions.
#pragma once

#include "imaging/tpl/image.h"

namespace tpl {

// 6 for a null image or pixel pointer, 4 for an unknown format, 5 for a
// negative size, a row too long or rows that overlap; else 0.
[[nodiscard]] int CheckImage(const TPLImage* image);
// CheckImage of both images, null pointers first.
[[nodiscard]] int CheckPair(const TPLImage* a, const TPLImage* b);

}  // namespace tpl
