// Logical palettes. Drawing is in true colour, so a palette only matters to
// code that reads its colours back; selecting and realising one change no
// pixel.
#pragma once

#include "platform/win/win_types.h"

struct PALETTEENTRY {
  BYTE peRed;
  BYTE peGreen;
  BYTE peBlue;
  BYTE peFlags;
};

// The 256 colours of a halftone palette: the 216 of a 6-by-6-by-6 colour
// cube, then greys.
HPALETTE CreateHalftonePalette(HDC dc);
UINT GetPaletteEntries(HPALETTE palette, UINT start, UINT count, PALETTEENTRY* entries);
// Returns the palette selected before (the default one at first).
HPALETTE SelectPalette(HDC dc, HPALETTE palette, BOOL forceBackground);
// The number of entries mapped into the system palette: none here.
UINT RealizePalette(HDC dc);
