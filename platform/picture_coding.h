// The most pixels the codings of bitmap files put in their bytes, for the
// bounds that refuse a picture claiming more than its bytes can code (the
// layer's bitmaps from files, and the program's picture loads in
// imaging/decode_bounds.h).
#pragma once

#include <cstdint>

// A run-length BMP codes up to 255 pixels in a count and a value.
constexpr uint64_t kBmpRunPixels = 255;
constexpr uint64_t kBmpRunBytes = 2;
// Deflate codes a match of 258 bytes in two bits at best; a stream's
// headers and its last block may add a match's worth.
constexpr uint64_t kDeflateBytesPerByte = 1032;
constexpr uint64_t kDeflateSlackBytes = 258;
