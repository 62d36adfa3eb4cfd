// Drawing helpers of the framework: two-colour gradients and per-pixel
// alpha blending on the class library's device contexts.
#pragma once

#include "platform/win/win.h"
#include "plugin_api/picture.h"

class CDC;

// Fills `rect` from `from` at the left (top) edge to `to` at the right
// (bottom) edge; `horizontal` 0 runs top to bottom. Fails without a context.
BOOL GradientFillRect(CDC* dc, const RECT& rect, COLORREF from, COLORREF to, BOOL horizontal);
// Draws the source over the destination, the source's own alpha deciding.
BOOL AlphaBlendDC(CDC* dst, int x, int y, int width, int height, CDC* src, int srcX, int srcY, int srcWidth,
                  int srcHeight);
// Stretches a 24- or 32-bit picture into `target` (half-tone); rows run
// bottom-up in memory when its stride is negative.
BOOL StretchPicture(HDC dc, const TPLImage& picture, const RECT& target);
// The largest rectangle of the picture's shape that fits in `box`, centred.
RECT FittedRect(int width, int height, const RECT& box);
