/*
 * Forwards the library's C entry points to the C++ functions in the tsebmp namespace and drops the
 * arguments those do not take. The only decision made here is whether a polygon's destination
 * brings a coverage surface of its own. The assertions at the end stop the build when a signature
 * no longer fits the type the compositor calls it through.
 */
#include "libs/tsebmp/tsebmp_exports.h"

#include <cstddef>
#include <cstring>
#include <type_traits>

#include "libs/tsebmp/polygon_mapper.h"
#include "libs/tsebmp/surface.h"

ClCompositorBitmapRecord* _bmp_create(int32_t width, int32_t height, int32_t kind, int32_t) {
  return tsebmp::CreateSurface(width, height, kind);
}

void _bmp_destroy(ClCompositorBitmapRecord* surface) { tsebmp::DestroySurface(surface); }

void _bmp_clear(ClCompositorBitmapRecord* surface, uint32_t value) {
  tsebmp::ClearSurface(surface, uint8_t(value & 0xFF));
}

void _bmp_compose(ClCompositorBitmapRecord* dest, const ClCompositorBitmapRecord* source, int32_t x, int32_t y,
                  int32_t) {
  tsebmp::ComposeSurface(dest, source, x, y);
}

void _bmp_map_polygon(ClCompositorBitmapRecord* dest, int32_t, ClCompositorBitmapRecord* coverage,
                      const ClCompositorBitmapRecord* texture, int32_t, const float* vertices, int32_t count,
                      int32_t flags) {
  ClCompositorBitmapRecord* destinationCoverage = nullptr;
  // Only the flag tells that dest is a TseBmpDestination, so its coverage field is not touched
  // without it. The pointer is copied out as bytes, which avoids reading the record through
  // another type.
  if (dest != nullptr && (flags & kTseBmpDestinationHasCoverage)) {
    const char* slot = reinterpret_cast<const char*>(dest) + offsetof(TseBmpDestination, coverage);
    std::memcpy(&destinationCoverage, slot, sizeof destinationCoverage);
  }
  tsebmp::MapPolygon(dest, destinationCoverage, coverage, texture, vertices, count);
}

// Each entry point has the type the compositor binds it as.
static_assert(std::is_same_v<decltype(&_bmp_create), TseBmpCreateFn>);
static_assert(std::is_same_v<decltype(&_bmp_destroy), TseBmpDestroyFn>);
static_assert(std::is_same_v<decltype(&_bmp_clear), TseBmpClearFn>);
static_assert(std::is_same_v<decltype(&_bmp_compose), TseBmpComposeFn>);
static_assert(std::is_same_v<decltype(&_bmp_map_polygon), TseBmpMapPolygonFn>);
