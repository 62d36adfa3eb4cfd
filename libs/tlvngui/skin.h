// The library's one skin: a clean light look. Colours by the indices that
// callers pass, and the drawing of skinned faces.
#pragma once

#include "platform/win/gdi.h"
#include "ui/tui/tui_api.h"

namespace tlvn {

// Colour indices the program passes: 0 backgrounds, 1 and 2 light and dark
// shades, 3 side panels, 7 text and lines, 15 button faces, 20 and 21
// gradient ends, 32 the tint of picture frames. Any other value below 64 is
// taken as a system colour index; a larger one is a colour itself.
COLORREF SkinColor(int index);

// The background of dialogs, boxes and panels.
constexpr COLORREF kBackground = RGB(0xEE, 0xF1, 0xF5);
// The accent of focused, default and filled parts.
constexpr COLORREF kAccent = RGB(0x2F, 0x6F, 0xC4);
constexpr COLORREF kBorder = RGB(0xA9, 0xB1, 0xBC);
constexpr COLORREF kFace = RGB(0xFB, 0xFB, 0xFC);
constexpr COLORREF kFacePressed = RGB(0xDD, 0xE6, 0xF2);
constexpr COLORREF kText = RGB(0x20, 0x24, 0x2A);
constexpr COLORREF kTextDisabled = RGB(0x9A, 0xA0, 0xA8);

// A rounded face with a one-pixel border.
void DrawFace(HDC dc, const RECT& r, COLORREF fill, COLORREF border, int borderWidth);
void FillSolid(HDC dc, const RECT& r, COLORREF color);

}  // namespace tlvn
