/*
 * Builds the halftone palette, copies palette entries out to callers and records in each device
 * context which palette is selected. Handles are checked on every use, and a wrong one yields 0,
 * null or the failure value.
 */
#include "platform/win/palette.h"

#include <algorithm>
#include <memory>

#include "platform/win/gdi.h"
#include "platform/win/gdi_objects.h"

using namespace vrwin;

namespace {

constexpr int kHalftoneSize = 256;
constexpr int kCubeSteps = 6;
constexpr int kCubeStep = 51;  // 0, 51, ... 255
constexpr UINT kRealizeFailed = 0xFFFFFFFF;

}  // namespace

HPALETTE CreateHalftonePalette(HDC) {
  auto palette = std::make_unique<PaletteObject>();
  for (int r = 0; r < kCubeSteps; ++r)
    for (int g = 0; g < kCubeSteps; ++g)
      for (int b = 0; b < kCubeSteps; ++b)
        palette->entries.push_back(PALETTEENTRY{static_cast<BYTE>(r * kCubeStep), static_cast<BYTE>(g * kCubeStep),
                                                static_cast<BYTE>(b * kCubeStep), 0});
  // The rest: greys between the cube's own.
  const int greys = kHalftoneSize - static_cast<int>(palette->entries.size());
  // The cube leaves 256 - 216 = 40 greys. Dividing by 41 keeps them clear of the black and white
  // the cube already has: the first is 255 / 41 = 6 and the last 40 * 255 / 41 = 248.
  for (int i = 0; i < greys; ++i) {
    const BYTE level = static_cast<BYTE>((i + 1) * 255 / (greys + 1));
    palette->entries.push_back(PALETTEENTRY{level, level, level, 0});
  }
  return static_cast<HPALETTE>(AddObject(std::move(palette)));
}

UINT GetPaletteEntries(HPALETTE palette, UINT start, UINT count, PALETTEENTRY* entries) {
  auto* p = AsObject<PaletteObject>(palette, GdiKind::Palette);
  if (!p) return 0;
  const UINT size = static_cast<UINT>(p->entries.size());
  // Without a buffer the call asks for the size, whatever `start` is.
  if (!entries) return size;
  if (start >= size) return 0;
  // Subtracting cannot wrap, as `start` is below `size` here; `start + count` could.
  const UINT n = std::min(count, size - start);
  std::copy_n(p->entries.begin() + start, n, entries);
  return n;
}

HPALETTE SelectPalette(HDC dc, HPALETTE palette, BOOL) {
  DeviceContext* d = FindDc(dc);
  if (!d || !AsObject<PaletteObject>(palette, GdiKind::Palette)) return nullptr;
  HPALETTE old = d->state.palette ? d->state.palette : static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE));
  d->state.palette = palette;
  return old;
}

// Nothing to map in true colour; an unknown context is an error.
UINT RealizePalette(HDC dc) { return FindDc(dc) ? 0 : kRealizeFailed; }
