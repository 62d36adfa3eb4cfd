// The inner loops of the polygon mapper: one row span of the target filled
// with bilinear samples of the texture, one routine per pixel kind.
#pragma once

#include <cstdint>

#include "libs/tsebmp/texture_view.h"

namespace tsebmp {

// A run of target pixels on one row with the perspective terms at the centre
// of its first pixel; u·w, v·w and w change linearly along the row.
struct Span {
  int32_t first;  // column of the first pixel
  int32_t count;
  float w, uw, vw;
  float dw, duw, dvw;  // change per pixel
};

// Writes span.count pixels into `row` (the target's frame row) from the
// texture, which has the target's kind.
using SpanFiller = void (*)(uint8_t* row, const Span& span, const TextureView& texture);

// The B,G,R,A filler for textures at least two pixels wide that needs
// nothing beyond SSE2; on processors with AVX2 SpanFillerFor gives one that
// writes the same bytes eight pixels at a time.
void FillBgraFourAtATime(uint8_t* row, const Span& span, const TextureView& texture);

// The filler for a pixel kind and texture, or null when the kind has none.
SpanFiller SpanFillerFor(int32_t kind, const TextureView& texture);

}  // namespace tsebmp
