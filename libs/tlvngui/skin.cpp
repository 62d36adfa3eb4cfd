/*
 * Maps colour indices to the skin's fixed colours and fills plain or rounded areas, with GDI
 * objects that live only for one call.
 */
#include "libs/tlvngui/skin.h"

namespace tlvn {

COLORREF SkinColor(int index) {
  switch (index) {
    case 0:
      return kBackground;
    case 1:
      return RGB(0xFF, 0xFF, 0xFF);
    case 2:
      return RGB(0xC8, 0xCE, 0xD6);
    case 3:
      return RGB(0xE9, 0xEE, 0xF5);
    case 7:
      return kText;
    case 15:
      return kFace;
    case 20:
      return RGB(0xFF, 0xFF, 0xFF);
    case 21:
      return RGB(0xE4, 0xEA, 0xF2);
    case 32:
      return kAccent;
    default:
      // The mask clears the top byte, so -1 becomes white, 0x00FFFFFF.
      if (index < 0 || index >= 64) return static_cast<COLORREF>(index) & 0x00FFFFFF;
      return GetSysColor(index);
  }
}

void FillSolid(HDC dc, const RECT& r, COLORREF color) {
  HBRUSH brush = CreateSolidBrush(color);
  FillRect(dc, &r, brush);
  DeleteObject(brush);
}

void DrawFace(HDC dc, const RECT& r, COLORREF fill, COLORREF border, int borderWidth) {
  HBRUSH brush = CreateSolidBrush(fill);
  HPEN pen = CreatePen(PS_SOLID, borderWidth, border);
  HGDIOBJ oldBrush = SelectObject(dc, brush);
  HGDIOBJ oldPen = SelectObject(dc, pen);
  // The pen straddles the outline, so moving in by half its width keeps a 2-pixel border inside r;
  // width 1 gives 0.
  const int inset = borderWidth / 2;
  RoundRect(dc, r.left + inset, r.top + inset, r.right - inset, r.bottom - inset, 5, 5);
  // GDI objects must leave the DC before they are deleted.
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
  DeleteObject(brush);
  DeleteObject(pen);
}

}  // namespace tlvn
