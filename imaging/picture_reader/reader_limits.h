// The picture reader's own limits on memory and processor time, so that no
// picture, whatever its header says and however its reader errs, takes the
// machine's memory or runs on for ever. Set from the most pixels a picture
// may have at the start, and lowered once the header says how many this
// one has.
#pragma once

#include <cstdint>

// Limits the process to what decoding a picture of `pixels` pixels held
// in `dataBytes` bytes needs, with room for the reader's copies; never
// raises a limit already set. No core files either.
void LimitReader(uint64_t pixels, uint64_t dataBytes);
