// Quad shading: a one-dimensional ramp painted across a convex
// quadrilateral of the compositor's target. Each pixel inside is brightened
// (mode 0: the ramp value added with saturation) or darkened (mode 1: the
// pixel times the ramp value, / 256) by the ramp entry found by
// interpolating the quad's u (0 at the ramp's first entry, 1 at its last).
// Only the colour bytes change: B, G, R of a 32-bit pixel, the first byte of
// any other (the luma of YUY2). In field mode only the field's rows change.
#pragma once

#include <cstdint>

#include "imaging/compositor/compositor_vertex.h"
#include "plugin_api/compositor_bitmap_record.h"

// vertices: four corners in order around the quad; ramp: rampLength 32-bit
// entries of which the low byte is the shading value.
void MapQuad(const ClCompositorBitmapRecord& target, const ClCompositorVertex* vertices, const uint32_t* ramp,
             int rampLength, int mode);
