// Perspective-correct mapping of a convex textured polygon into a target.
#pragma once

#include <cstdint>

#include "plugin_api/compositor_bitmap_record.h"

namespace tsebmp {

// Vertices are `count` groups of five floats: texture u, texture v (texture
// pixels), w = 1 / (distance + z), screen x, screen y (target pixels). A
// pixel is drawn when its centre lies inside the polygon; pixels on an edge
// belong to the polygon on its right or below it, so polygons that share
// edges cover every pixel exactly once. Only the target's own rows are
// written in field mode. Drawn pixels get coverage 128 in each of
// `coverage` and `extra` that is given, which hold one row per row of the
// target's picture (for a field target, field row k is coverage row k).
// Polygons with non-finite values or w <= 0 draw nothing, and so does a
// texture of another kind than the target.
void MapPolygon(ClCompositorBitmapRecord* target, ClCompositorBitmapRecord* coverage, ClCompositorBitmapRecord* extra,
                const ClCompositorBitmapRecord* texture, const float* vertices, int32_t count);

}  // namespace tsebmp
