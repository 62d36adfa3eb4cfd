// Library surfaces and the whole-surface operations: creation, clearing and
// copying one surface into another.
#pragma once

#include <cstdint>

#include "plugin_api/compositor_bitmap_record.h"

namespace tsebmp {

// A zeroed whole-frame surface of exactly width × height pixels of a kind
// (0 to 3); null for a bad size or kind or when memory runs out. The record
// and its pixels are one block, freed by DestroySurface.
ClCompositorBitmapRecord* CreateSurface(int32_t width, int32_t height, int32_t kind);
void DestroySurface(ClCompositorBitmapRecord* surface);

// Sets every byte of the surface's own rows to `value`.
void ClearSurface(ClCompositorBitmapRecord* surface, uint8_t value);

// Copies `source` into `dest` with its top-left pixel at (x, y), clipped to
// both; only rows that belong to both pictures are copied. Surfaces of
// different kinds are left alone. YUY2 copies keep pixel pairs together.
void ComposeSurface(ClCompositorBitmapRecord* dest, const ClCompositorBitmapRecord* source, int32_t x, int32_t y);

}  // namespace tsebmp
