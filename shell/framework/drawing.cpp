#include "shell/framework/drawing.h"

#include "ui/classlib/dc.h"

namespace {

constexpr int kChannelShift = 8;  // 8-bit channels become the high byte of 16
constexpr COLOR16 kOpaque = 0xFF00;
constexpr BYTE kFullAlpha = 255;

TRIVERTEX Vertex(LONG x, LONG y, COLORREF color) {
  return TRIVERTEX{x,
                   y,
                   static_cast<COLOR16>(GetRValue(color) << kChannelShift),
                   static_cast<COLOR16>(GetGValue(color) << kChannelShift),
                   static_cast<COLOR16>(GetBValue(color) << kChannelShift),
                   kOpaque};
}

}  // namespace

BOOL GradientFillRect(CDC* dc, const RECT& rect, COLORREF from, COLORREF to, BOOL horizontal) {
  const TRIVERTEX vertices[2] = {Vertex(rect.left, rect.top, from), Vertex(rect.right, rect.bottom, to)};
  const GRADIENT_RECT mesh{0, 1};
  return GradientFill(dc ? dc->GetSafeHdc() : nullptr, vertices, 2, &mesh, 1,
                      horizontal ? GRADIENT_FILL_RECT_H : GRADIENT_FILL_RECT_V);
}

BOOL AlphaBlendDC(CDC* dst, int x, int y, int width, int height, CDC* src, int srcX, int srcY, int srcWidth,
                  int srcHeight) {
  const BLENDFUNCTION blend{AC_SRC_OVER, 0, kFullAlpha, AC_SRC_ALPHA};
  return AlphaBlend(dst ? dst->GetSafeHdc() : nullptr, x, y, width, height, src ? src->GetSafeHdc() : nullptr, srcX,
                    srcY, srcWidth, srcHeight, blend);
}
