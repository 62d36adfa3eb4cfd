// The largest picture a file may give, in pixels: above the largest a camera
// makes (about 200 million). A file that claims more is refused before its
// pixels are decoded, where the format's header says its size, and in any
// case before it is converted.
#pragma once

#include <cstdint>

constexpr uint64_t kMaxBitmapPixels = uint64_t{256} << 20;
