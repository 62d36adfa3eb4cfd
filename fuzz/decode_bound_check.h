// The property of the picture targets: a picture decoded from a file of a
// format read in the program costs no more than that format's bound for
// the file's size, whatever its header claims (imaging/decode_bounds.h).
// A picture beyond it stops the run.
#pragma once

#include <cstdint>
#include <cstdlib>

#include "imaging/decode_bounds.h"
#include "imaging/picture_signature.h"

namespace fuzz {

// `format` as the load was told it (unknown: by the content).
inline void CheckDecodeBound(int format, const uint8_t* file, size_t size, int width, int height) {
  if (format == FIF_UNKNOWN) format = PictureFormatFromSignature(file, size);
  if (!HasDecodeCost(format)) return;
  if (uint64_t(width) * uint64_t(height) > MostPixelsHeldBy(format, size)) abort();
}

}  // namespace fuzz
