// Alpha blending and gradient fills.
#include <QLinearGradient>

#include <cstring>

#include "platform/win/gdi_objects.h"

using namespace vrwin;

namespace {

// The source pixels with their alpha: a 32-bit DIB section keeps it in the
// fourth byte (premultiplied); anything else is opaque.
QImage SourceWithAlpha(DeviceContext& s, QPoint* offset) {
  // Alpha is copied byte for byte only for a 32-bit BI_RGB section in a memory DC; the rest goes
  // through ReadPixels below.
  BitmapObject* b = AsObject<BitmapObject>(s.state.bitmap, GdiKind::Bitmap);
  if (s.kind == DeviceContext::MemoryDc && b && b->dibSection && b->header.biBitCount == 32 &&
      b->header.biCompression == BI_RGB) {
    const int width = b->GetWidth(), height = b->GetHeight();
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < height; ++y) {
      // QImage rows run top-down, while a positive biHeight stores the bottom row first: with a
      // height of 100, y = 0 reads row 99.
      const int row = b->header.biHeight > 0 ? height - 1 - y : y;
      std::memcpy(image.scanLine(y), b->bits + row * b->stride, static_cast<size_t>(width) * 4);
    }
    *offset = QPoint(s.state.viewport.x, s.state.viewport.y);
    return image;
  }
  QImage image;
  if (!ReadPixels(s, &image, offset)) return QImage();
  return image;
}

}  // namespace

BOOL AlphaBlend(HDC dst, int x, int y, int width, int height, HDC src, int srcX, int srcY, int srcWidth, int srcHeight,
                BLENDFUNCTION blend) {
  DeviceContext* d = FindDc(dst);
  DeviceContext* s = FindDc(src);
  if (!d || !s || width < 0 || height < 0 || srcWidth < 0 || srcHeight < 0 || blend.BlendOp != AC_SRC_OVER)
    return FALSE;
  QPoint offset;
  QImage image = (blend.AlphaFormat & AC_SRC_ALPHA) ? SourceWithAlpha(*s, &offset) : QImage();
  // Also reached when SourceWithAlpha gave a null image, so a failed alpha read gets one more
  // plain ReadPixels.
  if (image.isNull() && !ReadPixels(*s, &image, &offset)) return FALSE;
  // Without AC_SRC_ALPHA the fourth byte must not count; as RGB32 the source is opaque and only
  // SourceConstantAlpha fades it.
  if (!(blend.AlphaFormat & AC_SRC_ALPHA)) image = image.convertToFormat(QImage::Format_RGB32);
  // The offset turns DC coordinates into image coordinates, and cutting before scaling keeps
  // pixels outside the source rectangle from blending in at the edges.
  QImage part = image.copy(srcX + offset.x(), srcY + offset.y(), srcWidth, srcHeight);
  if (part.size() != QSize(width, height))
    part = part.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  return PaintOn(*d, [&](QPainter& p) {
    // The constant alpha multiplies any per-pixel alpha: 255 leaves it as it is, 51 gives 0.2.
    p.setOpacity(blend.SourceConstantAlpha / 255.0);
    p.drawImage(QPoint(x, y), part);
  });
}

BOOL GradientFill(HDC dc, const TRIVERTEX* vertices, ULONG vertexCount, const void* mesh, ULONG meshCount, ULONG mode) {
  DeviceContext* d = FindDc(dc);
  // Only the two rectangle modes pass, because the mesh is read as GRADIENT_RECT entries below.
  if (!d || !vertices || !mesh || mode > GRADIENT_FILL_RECT_V) return FALSE;
  const auto* rects = static_cast<const GRADIENT_RECT*>(mesh);
  // TRIVERTEX channels hold 16 bits, so the high byte is the colour: 0xFF00 becomes 255.
  auto color = [](const TRIVERTEX& v) { return QColor(v.Red >> 8, v.Green >> 8, v.Blue >> 8); };
  for (ULONG i = 0; i < meshCount; ++i) {
    // Indexes are checked per entry, so rectangles before a bad one are already painted when FALSE
    // is returned.
    if (rects[i].UpperLeft >= vertexCount || rects[i].LowerRight >= vertexCount) return FALSE;
    const TRIVERTEX& a = vertices[rects[i].UpperLeft];
    const TRIVERTEX& b = vertices[rects[i].LowerRight];
    // The lower right vertex is exclusive: x from 0 to 100 covers pixels 0 to 99.
    const QRect area = QRect(QPoint(a.x, a.y), QPoint(b.x - 1, b.y - 1)).normalized();
    // Colours sit at pixel centres, from the first pixel to the last.
    QLinearGradient gradient = mode == GRADIENT_FILL_RECT_H
                                   ? QLinearGradient(area.left() + 0.5, 0, area.right() + 0.5, 0)
                                   : QLinearGradient(0, area.top() + 0.5, 0, area.bottom() + 0.5);
    gradient.setColorAt(0, color(a));
    gradient.setColorAt(1, color(b));
    PaintOn(*d, [&](QPainter& p) { p.fillRect(area, gradient); });
  }
  return TRUE;
}
