// The bitmap record that the compositor and the compositing library TseBmp
// exchange, and the entry points of that library. Both sides include this one
// declaration, so the field order cannot drift between them. The library reads
// only plain data from it; the operations on the record live in
// ClCompositorBitmap (imaging/compositor/compositor_bitmap.h).
#pragma once

#include <cstdint>

#include "platform/dib.h"
#include "plugin_api/picture.h"

// Pixel kinds of a record.
enum : int32_t {
  kCompositorKindYuy2 = 0,  // packed Y0, U, Y1, V per pair of pixels
  kCompositorKindBgra = 1,  // B, G, R, A
  kCompositorKindByte = 2,  // one byte per pixel (luma, grey or coverage)
  kCompositorKindMask = 3,  // library surface: one coverage byte per pixel
};

// Field modes of a record: which frame rows belong to the picture.
enum : int32_t {
  kCompositorWholeFrame = 0,
  kCompositorEvenRows = 2,  // rows 0, 2, 4 ...
  kCompositorOddRows = 3,   // rows 1, 3, 5 ...
};

// True for the field modes that draw one row in two.
inline bool IsCompositorField(int32_t fieldMode) {
  return fieldMode == kCompositorEvenRows || fieldMode == kCompositorOddRows;
}

// The top three bits of the bytes-per-pixel word are not part of the count.
inline constexpr int32_t kCompositorBytesPerPixelMask = 0x1FFFFFFF;

struct ClCompositorBitmapRecord {
  int32_t width;          // pixels per row
  int32_t height;         // rows of the whole frame
  int32_t stride;         // bytes from one frame row to the next (signed)
  int32_t windowBits;     // set to 32 by the scene's texture windows; not read here
  uint8_t* pixels;        // first row of the frame description
  int32_t zero;           // always 0
  int32_t unused[3];      // not set by the program
  int32_t bytesPerPixel;  // read through kCompositorBytesPerPixelMask
  int32_t fieldMode;      // kCompositorWholeFrame, kCompositorEvenRows or kCompositorOddRows
  int32_t kind;           // kCompositorKind...
  HBITMAP bitmap;         // bitmap owned by the record, deleted on release, or null
  TPLImage converted;     // converted copy owned by the record, its pixels freed on release
};

// Library flag of the compositor's polygon maps: the destination is not a
// bare record but the compositor itself, whose target record is directly
// followed by its coverage surface (TseBmpDestination). The library writes
// the coverage of what it draws into that surface.
inline constexpr int32_t kTseBmpDestinationHasCoverage = 0x20;

struct TseBmpDestination {
  ClCompositorBitmapRecord target;
  ClCompositorBitmapRecord* coverage;  // 8-bit surface made by _bmp_create, or null
};

// Entry points of TseBmp. The binder finds them under their decorated names
// ("_bmp_create@16"); the shared object exports them undecorated.
using TseBmpCreateFn = ClCompositorBitmapRecord* (*)(int32_t width, int32_t height, int32_t kind, int32_t flags);
using TseBmpDestroyFn = void (*)(ClCompositorBitmapRecord* surface);
using TseBmpClearFn = void (*)(ClCompositorBitmapRecord* surface, uint32_t value);
using TseBmpComposeFn = void (*)(ClCompositorBitmapRecord* dest, const ClCompositorBitmapRecord* source, int32_t x,
                                 int32_t y, int32_t flags);
// vertices: count × (u, v, w, x, y) floats, w = 1 / (distance + z).
using TseBmpMapPolygonFn = void (*)(ClCompositorBitmapRecord* dest, int32_t reserved1,
                                    ClCompositorBitmapRecord* coverage, const ClCompositorBitmapRecord* texture,
                                    int32_t reserved2, const float* vertices, int32_t count, int32_t flags);
