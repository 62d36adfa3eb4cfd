// MaskBlt: a blit whose mask bitmap picks, per pixel, one of two raster
// operations (the foreground one where the mask bit is 1, the background
// one where it is 0). Each operation is a full ternary one of pattern,
// source and destination.
#include "platform/win/gdi_objects.h"

using namespace vrwin;

namespace {

constexpr int kForegroundShift = 16;
constexpr int kBackgroundShift = 24;
constexpr DWORD kRopIndexMask = 0xFF;
constexpr QRgb kOpaque = 0xFF000000;
constexpr QRgb kColourBits = 0x00FFFFFF;

// The ternary operation `index` on every bit of the three values: bit
// (P·4 + S·2 + D) of the index is the result for those inputs.
QRgb Ternary(DWORD index, QRgb p, QRgb s, QRgb d) {
  QRgb result = 0;
  for (int k = 0; k < 8; ++k) {
    if (!((index >> k) & 1)) continue;
    result |= ((k & 4) ? p : ~p) & ((k & 2) ? s : ~s) & ((k & 1) ? d : ~d);
  }
  return (result & kColourBits) | kOpaque;
}

QRgb ToRgb(COLORREF color) { return qRgb(GetRValue(color), GetGValue(color), GetBValue(color)); }

bool IsMonochromeSource(DeviceContext& dc) {
  if (dc.kind != DeviceContext::MemoryDc) return false;
  const BitmapObject* b = AsObject<BitmapObject>(dc.state.bitmap, GdiKind::Bitmap);
  return b && b->monochrome;
}

}  // namespace

BOOL MaskBlt(HDC dst, int x, int y, int width, int height, HDC src, int srcX, int srcY, HBITMAP mask, int maskX,
             int maskY, DWORD rop4) {
  DeviceContext* d = FindDc(dst);
  if (!d || width <= 0 || height <= 0) return FALSE;
  const DWORD foreground = (rop4 >> kForegroundShift) & kRopIndexMask;
  const DWORD background = mask ? (rop4 >> kBackgroundShift) & kRopIndexMask : foreground;

  QImage target;
  QPoint targetOffset;
  if (!ReadPixels(*d, &target, &targetOffset)) return FALSE;
  target = target.convertToFormat(QImage::Format_RGB32);

  QImage source;
  QPoint sourceOffset;
  bool monoSource = false;
  if (DeviceContext* s = src ? FindDc(src) : nullptr) {
    if (!ReadPixels(*s, &source, &sourceOffset)) return FALSE;
    source = source.convertToFormat(QImage::Format_RGB32);
    monoSource = IsMonochromeSource(*s) && !IsMonochromeSource(*d);
  }
  const BitmapObject* maskBitmap = mask ? AsObject<BitmapObject>(mask, GdiKind::Bitmap) : nullptr;
  if (mask && !maskBitmap) return FALSE;
  const QImage maskImage = maskBitmap ? maskBitmap->image.convertToFormat(QImage::Format_RGB32) : QImage();

  const QRgb pattern = ToRgb(FromQColor(BrushFor(*d, d->state.brush).color()));
  // A 1-bit source is coloured as GDI does: 0 the text colour, 1 the
  // background colour of the destination.
  const QRgb zeroColour = ToRgb(d->state.textColor);
  const QRgb oneColour = ToRgb(d->state.bkColor);

  QImage result(width, height, QImage::Format_RGB32);
  for (int row = 0; row < height; ++row) {
    auto* out = reinterpret_cast<QRgb*>(result.scanLine(row));
    const int ty = y + row + targetOffset.y();
    const int sy = srcY + row + sourceOffset.y();
    const int my = maskY + row;
    for (int col = 0; col < width; ++col) {
      const int tx = x + col + targetOffset.x();
      const QRgb dp = target.valid(tx, ty) ? target.pixel(tx, ty) : kOpaque;
      QRgb sp = kOpaque;
      const int sx = srcX + col + sourceOffset.x();
      if (source.valid(sx, sy)) {
        sp = source.pixel(sx, sy);
        if (monoSource) sp = (sp & kColourBits) ? oneColour : zeroColour;
      }
      bool maskBit = true;
      if (maskBitmap) {
        const int mx = maskX + col;
        maskBit = maskImage.valid(mx, my) && (maskImage.pixel(mx, my) & kColourBits) != 0;
      }
      out[col] = Ternary(maskBit ? foreground : background, pattern, sp, dp);
    }
  }
  return PaintOn(*d, [&](QPainter& p) {
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(QPoint(x, y), result);
  });
}
