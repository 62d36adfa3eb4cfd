// The five entry points of TseBmp, the only symbols the shared object
// exports. The compositor binds them at run time by name; their types are
// the TseBmp...Fn types of the shared record header.
#pragma once

#include <cstdint>

#include "plugin_api/compositor_bitmap_record.h"

#define TSEBMP_EXPORT extern "C" __attribute__((visibility("default")))

// A zeroed whole-frame surface of width × height pixels of kind 0 to 3; the
// flags (the compositor's library flags) do not change it. Null on failure.
TSEBMP_EXPORT ClCompositorBitmapRecord* _bmp_create(int32_t width, int32_t height, int32_t kind, int32_t flags);
// Frees a surface made by _bmp_create; null is ignored.
TSEBMP_EXPORT void _bmp_destroy(ClCompositorBitmapRecord* surface);
// Fills the surface's rows with the low byte of value.
TSEBMP_EXPORT void _bmp_clear(ClCompositorBitmapRecord* surface, uint32_t value);
// Copies source into dest at (x, y), clipped; flags are reserved.
TSEBMP_EXPORT void _bmp_compose(ClCompositorBitmapRecord* dest, const ClCompositorBitmapRecord* source, int32_t x,
                                int32_t y, int32_t flags);
// Maps a convex textured polygon into dest (see polygon_mapper.h); coverage
// (the compositor's extra surface), when given, gets the coverage of the
// drawn pixels. With flag kTseBmpDestinationHasCoverage dest is a
// TseBmpDestination and its coverage surface gets it too. The two reserved
// words and the other flags are not read: the target's field mode decides
// which rows are drawn.
TSEBMP_EXPORT void _bmp_map_polygon(ClCompositorBitmapRecord* dest, int32_t reserved1,
                                    ClCompositorBitmapRecord* coverage, const ClCompositorBitmapRecord* texture,
                                    int32_t reserved2, const float* vertices, int32_t count, int32_t flags);
