// The B,G,R,A span loop eight pixels at a time with AVX2, on processors that
// have it. It computes exactly what the four-pixel loop computes.
#pragma once

#include <cstdint>

#include "libs/tsebmp/span_fill.h"

namespace tsebmp {

// True when the processor has AVX2 and every texel offset of the texture
// fits 32 bits.
bool CanFillBgraEightAtATime(const TextureView& texture);

// The B,G,R,A span filler for those processors and textures.
void FillBgraEightAtATime(uint8_t* row, const Span& span, const TextureView& texture);

}  // namespace tsebmp
