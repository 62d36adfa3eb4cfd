// Shapes, pixels, blits and bitmaps.
#include <algorithm>
#include <climits>
#include <cstring>

#include "platform/win/dib_convert.h"
#include "platform/win/gdi_objects.h"
#include "platform/win/halftone_scale.h"
#include "platform/win/window.h"

using namespace vrwin;

namespace {

// RECT excludes its right and bottom edges while QRect::right() and bottom() name the last pixel
// inside, so a RECT from 0 to 10 gives width 10 and right() 9.
QRect ToQRect(const RECT& r) { return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top); }

// Maps a raster operation that reads the source to a painter mode. `supported` turns false for
// every other code, which callers take as the sign to try PatternOnly; the mode returned with it
// is only a filler.
QPainter::CompositionMode ModeForRop(DWORD rop, bool* supported) {
  *supported = true;
  switch (rop) {
    case SRCCOPY:
      return QPainter::CompositionMode_Source;
    case SRCAND:
      return QPainter::RasterOp_SourceAndDestination;
    case SRCPAINT:
      return QPainter::RasterOp_SourceOrDestination;
    case SRCINVERT:
      return QPainter::RasterOp_SourceXorDestination;
    case NOTSRCCOPY:
      return QPainter::RasterOp_NotSource;
    case SRCERASE:
      return QPainter::RasterOp_SourceAndNotDestination;
    // Inverting both sides and joining them with AND equals inverting their OR: source 0xF0 and
    // destination 0x3C give 0x03.
    case NOTSRCERASE:
      return QPainter::RasterOp_NotSourceAndNotDestination;
    case MERGEPAINT:
      return QPainter::RasterOp_NotSourceOrDestination;
    default:
      *supported = false;
      return QPainter::CompositionMode_Source;
  }
}

// Operations that use no source: fills with the brush, black, white or the
// inverted destination.
bool PatternOnly(DeviceContext& d, int x, int y, int width, int height, DWORD rop) {
  // Negative extents are turned round here, so the operations below can work on an ordinary
  // rectangle.
  const QRect area = QRect(x, y, width, height).normalized();
  switch (rop) {
    case PATCOPY: {
      // The brush is resolved before PaintOn, outside the painting callback.
      const QBrush brush = BrushFor(d, d.state.brush);
      return PaintOn(d, [&](QPainter& p) { p.fillRect(area, brush); });
    }
    case PATINVERT: {
      const QBrush brush = BrushFor(d, d.state.brush);
      return PaintOn(d, [&](QPainter& p) {
        // XOR with the same brush a second time restores the destination, so callers can use this
        // to draw and remove a mark.
        p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        p.fillRect(area, brush);
      });
    }
    case BLACKNESS:
      return PaintOn(d, [&](QPainter& p) { p.fillRect(area, Qt::black); });
    case WHITENESS:
      return PaintOn(d, [&](QPainter& p) { p.fillRect(area, Qt::white); });
    case DSTINVERT:
      return PaintOn(d, [&](QPainter& p) {
        // This mode inverts what is already there and ignores the source colour; the white fill
        // only says which pixels are covered.
        p.setCompositionMode(QPainter::RasterOp_NotDestination);
        p.fillRect(area, Qt::white);
      });
    default:
      // A code known neither here nor to ModeForRop ends as a failure with nothing painted.
      return false;
  }
}

// Only HALFTONE smooths; the other stretch modes take the nearest pixel, which keeps hard edges
// and adds no new colours.
Qt::TransformationMode ScalingFor(const DeviceContext& d) {
  return d.state.stretchMode == HALFTONE ? Qt::SmoothTransformation : Qt::FastTransformation;
}

// Draws `image` (its part `from`) into the destination rectangle; negative
// sizes mirror.
BOOL DrawImage(DeviceContext& d, int x, int y, int width, int height, const QImage& image, QRect from, DWORD rop) {
  bool supported;
  const QPainter::CompositionMode mode = ModeForRop(rop, &supported);
  // This test comes before the empty source check, since a pattern operation needs no source
  // rectangle at all.
  if (!supported) return PatternOnly(d, x, y, width, height, rop);
  // An empty rectangle on either side is a success with nothing to draw, and it keeps zero sizes
  // away from the scaling below.
  if (!width || !height || from.width() == 0 || from.height() == 0) return TRUE;
  // A plain copy at the same size draws straight from the source's pixels.
  if (width > 0 && height > 0 && from.width() == width && from.height() == height &&
      (image.format() == QImage::Format_RGB32 || mode != QPainter::CompositionMode_Source)) {
    // Reached only with positive, equal sizes, so neither mirroring nor scaling is needed. In
    // Source mode the image must also be RGB32, because that mode would carry an alpha channel
    // into the target.
    return PaintOn(d, [&](QPainter& p) {
      p.setCompositionMode(mode);
      p.drawImage(QPoint(x, y), image, from);
    });
  }
  // The cut is made on the normalized rectangle; the signs of the original sizes are still read
  // below to decide the mirroring.
  QImage part = image.copy(from.normalized());
  // Mirroring depends on the signs differing, not on either one alone: width -50 from 50 flips,
  // while -50 from -50 does not.
  const bool mirrorX = (width < 0) != (from.width() < 0);
  const bool mirrorY = (height < 0) != (from.height() < 0);
  if (mirrorX || mirrorY) part = part.mirrored(mirrorX, mirrorY);
  const QRect target = QRect(x, y, width, height).normalized();
  // Scaling follows the cut, so smoothing cannot pull in pixels from outside the source rectangle.
  if (part.size() != target.size()) part = part.scaled(target.size(), Qt::IgnoreAspectRatio, ScalingFor(d));
  if (part.format() != QImage::Format_RGB32 && mode == QPainter::CompositionMode_Source)
    part = part.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  return PaintOn(d, [&](QPainter& p) {
    p.setCompositionMode(mode);
    p.drawImage(target.topLeft(), part);
  });
}

}  // namespace

int FillRect(HDC dc, const RECT* rect, HBRUSH brush) {
  DeviceContext* d = FindDc(dc);
  // As in the other calls here, the handle and pointers are checked before anything is resolved or
  // painted.
  if (!d || !rect) return 0;
  const QBrush b = BrushFor(*d, brush);
  return PaintOn(*d, [&](QPainter& p) { p.fillRect(ToQRect(*rect), b); });
}

int FrameRect(HDC dc, const RECT* rect, HBRUSH brush) {
  DeviceContext* d = FindDc(dc);
  // An empty rectangle is refused up front, because the one-pixel strips below would otherwise
  // still mark pixels.
  if (!d || !rect || IsRectEmpty(rect)) return 0;
  const QBrush b = BrushFor(*d, brush);
  const QRect r = ToQRect(*rect);
  return PaintOn(*d, [&](QPainter& p) {
    // Four strips one pixel thick, all inside the rectangle: for 0 to 10 the top strip is row 0
    // and the bottom strip row 9. The inside is left as it was.
    p.fillRect(QRect(r.left(), r.top(), r.width(), 1), b);
    p.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), b);
    p.fillRect(QRect(r.left(), r.top(), 1, r.height()), b);
    p.fillRect(QRect(r.right(), r.top(), 1, r.height()), b);
  });
}

BOOL InvertRect(HDC dc, const RECT* rect) {
  DeviceContext* d = FindDc(dc);
  if (!d || !rect) return FALSE;
  // PatternOnly normalizes the extents, so a rectangle with swapped corners is inverted too, and a
  // second call restores the pixels.
  return PatternOnly(*d, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, DSTINVERT);
}

// Fills the inside and then builds a solid outline from four filled strips instead of a stroked
// path, which keeps pen widths exact to the pixel. A patterned one-pixel pen is the exception and
// is stroked by the painter.
BOOL Rectangle(HDC dc, int left, int top, int right, int bottom) {
  DeviceContext* d = FindDc(dc);
  if (!d) return FALSE;
  const QPen pen = PenFor(*d);
  const QBrush brush = BrushFor(*d, d->state.brush);
  // Drawn again in the XOR mode, a rectangle takes itself away: every pixel
  // is touched once, by the outline or by the fill.
  const bool xorPen = d->state.rop2 == R2_XORPEN || d->state.rop2 == R2_NOT;
  // The outline lies inside the rectangle; right and bottom are excluded.
  return PaintOn(*d, [&](QPainter& p) {
    // Both R2_XORPEN and R2_NOT are painted as source XOR destination, with the colour PenFor
    // supplies.
    if (xorPen) p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    const bool outline = pen.style() != Qt::NoPen;
    const int w = right - left, h = bottom - top;
    // A pen of width 0 still draws one pixel, so the outline is at least 1 thick; with no pen it
    // takes no room.
    const int pw = outline ? std::max(pen.width(), 1) : 0;
    // The fill has three extents. For a 10 by 10 call with a one-pixel pen, XOR fills only the
    // inner 8 by 8, so the outline is not combined twice; other modes fill all 10 by 10 and let
    // the outline cover the edge. Without a pen the fill is 9 by 9.
    if (brush.style() != Qt::NoBrush) {
      if (!outline)
        p.fillRect(QRect(left, top, w - 1, h - 1), brush);
      else if (xorPen)
        p.fillRect(QRect(left + pw, top + pw, w - 2 * pw, h - 2 * pw), brush);
      else
        p.fillRect(QRect(left, top, w, h), brush);
    }
    if (!outline || w <= 0 || h <= 0) return;
    if (pen.style() != Qt::SolidLine && pw == 1) {
      // A dotted or dashed outline keeps its pattern.
      p.setPen(pen);
      p.setBrush(Qt::NoBrush);
      // A one-pixel pen makes drawRect cover one more column and row than the size given, hence
      // the minus one.
      p.drawRect(QRect(left, top, w - 1, h - 1));
      return;
    }
    p.setPen(Qt::NoPen);
    const QBrush edge(pen.color());
    // Here the strips would meet or overlap, for example a height of 6 with a pen of 3. One fill
    // covers the area, so that XOR does not hit any pixel twice.
    if (w <= 2 * pw || h <= 2 * pw) {
      p.fillRect(QRect(left, top, w, h), edge);
      return;
    }
    p.fillRect(QRect(left, top, w, pw), edge);
    p.fillRect(QRect(left, bottom - pw, w, pw), edge);
    // The side strips leave out the rows of the top and bottom strips, so the corners are painted
    // once. With a size of 10 and a pen of 1 they run from row 1 to row 8.
    p.fillRect(QRect(left, top + pw, pw, h - 2 * pw), edge);
    p.fillRect(QRect(right - pw, top + pw, pw, h - 2 * pw), edge);
  });
}

BOOL RoundRect(HDC dc, int left, int top, int right, int bottom, int width, int height) {
  DeviceContext* d = FindDc(dc);
  if (!d) return FALSE;
  const QPen pen = PenFor(*d);
  const QBrush brush = BrushFor(*d, d->state.brush);
  return PaintOn(*d, [&](QPainter& p) {
    p.setPen(pen);
    p.setBrush(brush);
    // The caller gives the full width and height of the corner ellipse and Qt wants radii, hence
    // the halves: 8 becomes 4.0. One is taken off the size because the pen adds a pixel at right
    // and bottom.
    p.drawRoundedRect(QRect(left, top, right - left - 1, bottom - top - 1), width / 2.0, height / 2.0);
  });
}

BOOL Ellipse(HDC dc, int left, int top, int right, int bottom) {
  DeviceContext* d = FindDc(dc);
  if (!d) return FALSE;
  const QPen pen = PenFor(*d);
  const QBrush brush = BrushFor(*d, d->state.brush);
  return PaintOn(*d, [&](QPainter& p) {
    // Without antialiasing the curve is made of whole pixels in the pen and brush colours, with no
    // blended edge.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(pen);
    p.setBrush(brush);
    // As in RoundRect, the size is one less so that a one-pixel pen stays inside the excluded
    // right and bottom edges.
    p.drawEllipse(QRect(left, top, right - left - 1, bottom - top - 1));
  });
}

BOOL Polygon(HDC dc, const POINT* points, int count) {
  DeviceContext* d = FindDc(dc);
  if (!d || !points || count < 2) return FALSE;
  QPolygon polygon;
  for (int i = 0; i < count; ++i) polygon << QPoint(points[i].x, points[i].y);
  const QPen pen = PenFor(*d);
  const QBrush brush = BrushFor(*d, d->state.brush);
  return PaintOn(*d, [&](QPainter& p) {
    p.setPen(pen);
    p.setBrush(brush);
    // The painter closes the shape from the last point to the first, so callers need not repeat
    // the first point. The default odd-even rule leaves areas that are covered twice unfilled.
    p.drawPolygon(polygon);
  });
}

BOOL Polyline(HDC dc, const POINT* points, int count) {
  DeviceContext* d = FindDc(dc);
  if (!d || !points || count < 2) return FALSE;
  // Runs through the DC's current position: three points give the segments 0 to 1 and 1 to 2, each
  // with LineTo's pen and XOR handling.
  for (int i = 1; i < count; ++i) {
    MoveToEx(dc, points[i - 1].x, points[i - 1].y, nullptr);
    LineTo(dc, points[i].x, points[i].y);
  }
  return TRUE;
}

BOOL MoveToEx(HDC dc, int x, int y, LPPOINT old) {
  DeviceContext* d = FindDc(dc);
  if (!d) return FALSE;
  // The old position must be handed out before it is overwritten; callers that do not need it pass
  // null.
  if (old) *old = d->state.position;
  d->state.position = POINT{x, y};
  return TRUE;
}

BOOL LineTo(HDC dc, int x, int y) {
  DeviceContext* d = FindDc(dc);
  if (!d) return FALSE;
  const POINT from = d->state.position;
  // The position moves before the pen is looked at, so a line with no pen, or one that paints
  // nothing, still leaves the next LineTo starting at the right place. `from` has to be copied
  // first.
  d->state.position = POINT{x, y};
  const QPen pen = PenFor(*d);
  // Nothing to paint counts as success, and a line of zero length does not leave a dot.
  if (pen.style() == Qt::NoPen || (from.x == x && from.y == y)) return TRUE;
  // The raster engine leaves the end point out, as the design expects.
  const bool xorPen = d->state.rop2 == R2_XORPEN || d->state.rop2 == R2_NOT;
  return PaintOn(*d, [&](QPainter& p) {
    if (xorPen) p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    p.setPen(pen);
    p.drawLine(QPoint(from.x, from.y), QPoint(x, y));
  });
}

COLORREF SetPixel(HDC dc, int x, int y, COLORREF color) {
  DeviceContext* d = FindDc(dc);
  if (!d) return CLR_INVALID;
  // A one-pixel fill needs no pen, so the DC's selected pen plays no part.
  PaintOn(*d, [&](QPainter& p) { p.fillRect(QRect(x, y, 1, 1), ToQColor(color)); });
  return color;
}

COLORREF GetPixel(HDC dc, int x, int y) {
  DeviceContext* d = FindDc(dc);
  if (!d) return CLR_INVALID;
  QImage image;
  QPoint offset;
  if (!ReadPixels(*d, &image, &offset)) return CLR_INVALID;
  // ReadPixels may return an image with another origin than the DC, so the point is shifted before
  // it is compared or read.
  const QPoint at = QPoint(x, y) + offset;
  if (!image.rect().contains(at)) return CLR_INVALID;
  // The image of a window DC can hold pixels outside the area the DC may show; those are reported
  // as CLR_INVALID. The clip is tested with the shifted point, in the same coordinates as the
  // image.
  if (d->kind == DeviceContext::WindowDc && !d->systemClip.contains(at)) return CLR_INVALID;
  return FromQColor(QColor::fromRgb(image.pixel(at)));
}

BOOL PatBlt(HDC dc, int x, int y, int width, int height, DWORD rop) {
  DeviceContext* d = FindDc(dc);
  // Only operations without a source are accepted; SRCCOPY, for instance, falls to PatternOnly's
  // default and returns FALSE.
  return d && PatternOnly(*d, x, y, width, height, rop);
}

BOOL BitBlt(HDC dst, int x, int y, int width, int height, HDC src, int srcX, int srcY, DWORD rop) {
  // Passing the same extents on both sides means no scaling, and no mirroring either: a negative
  // width is negative for both, so DrawImage sees equal signs.
  return StretchBlt(dst, x, y, width, height, src, srcX, srcY, width, height, rop);
}

BOOL StretchBlt(HDC dst, int x, int y, int width, int height, HDC src, int srcX, int srcY, int srcWidth, int srcHeight,
                DWORD rop) {
  DeviceContext* d = FindDc(dst);
  if (!d) return FALSE;
  bool usesSource;
  // Only the flag matters here; DrawImage asks for the mode again when it paints.
  ModeForRop(rop, &usesSource);
  // Decided before the source handle is looked up, so BLACKNESS or PATCOPY work with a null source
  // DC.
  if (!usesSource) return PatternOnly(*d, x, y, width, height, rop);
  DeviceContext* s = FindDc(src);
  QImage image;
  QPoint offset;
  // The pixels are fetched before painting starts, and a failed read leaves the destination
  // untouched.
  if (!s || !ReadPixels(*s, &image, &offset)) return FALSE;
  return DrawImage(*d, x, y, width, height, image, QRect(srcX + offset.x(), srcY + offset.y(), srcWidth, srcHeight),
                   rop);
}

namespace {

// A 32-bit BI_RGB picture copied (SRCCOPY) is drawn straight from the
// caller's rows: the rows are viewed in place, in memory order, and any
// mirroring that the DIB's row order and the rectangles ask for is done by
// the painter's transform. This is the path of video frames; no copy of the
// picture is made on the way.
bool DrawRgb32Direct(DeviceContext& d, int x, int y, int width, int height, int srcX, int srcY, int srcWidth,
                     int srcHeight, const void* bits, const BITMAPINFOHEADER& h) {
  const int dibWidth = h.biWidth;
  const int dibHeight = std::abs(h.biHeight);
  const bool bottomUp = h.biHeight > 0;
  const qsizetype stride = static_cast<qsizetype>(dibWidth) * 4;
  // The memory rows viewed as they lie: row 0 is the first row in memory.
  const QImage rows(static_cast<const uchar*>(bits), dibWidth, dibHeight, stride, QImage::Format_RGB32);
  // The source rectangle counts rows from the DIB's origin, which is its
  // first row in memory (the bottom row of a bottom-up DIB), so it selects
  // memory rows directly. A negative extent runs back from its corner.
  const QRect from(std::min(srcX, srcX + srcWidth), std::min(srcY, srcY + srcHeight), std::abs(srcWidth),
                   std::abs(srcHeight));
  // A source rectangle wholly outside the picture is a success that paints nothing, so
  // StretchDIBits still reports its rows.
  if (!from.intersects(rows.rect())) return true;
  // A bottom-up DIB turns the memory rows over once; negative sizes once more each.
  const bool mirrorX = (width < 0) != (srcWidth < 0);
  // A bottom-up DIB with positive sizes needs one flip. If one of the two heights is negative as
  // well, the flips cancel and the rows are drawn in memory order.
  const bool mirrorY = ((height < 0) != (srcHeight < 0)) != bottomUp;
  const QRect target(std::min(x, x + width), std::min(y, y + height), std::abs(width), std::abs(height));
  return PaintOn(d, [&](QPainter& p) {
    p.setCompositionMode(QPainter::CompositionMode_Source);
    // Without HALFTONE the hint is off and scaling picks the nearest pixel, matching ScalingFor on
    // the other path.
    p.setRenderHint(QPainter::SmoothPixmapTransform, d.state.stretchMode == HALFTONE);
    if (mirrorX || mirrorY) {
      // The shift and the scale of -1 turn the target over in place. With left 10 and width 4,
      // right() is 13 and the shift is 24, so x becomes 24 - x and column 10 lands on column 13.
      // The target maps onto itself, so the same rectangle serves the picture and the black fill.
      p.translate(mirrorX ? target.left() + target.right() + 1 : 0, mirrorY ? target.top() + target.bottom() + 1 : 0);
      p.scale(mirrorX ? -1 : 1, mirrorY ? -1 : 1);
    }
    // Must come before the black fill: DestinationOver only adds beneath what is already in the
    // target.
    p.drawImage(target, rows, from);
    // The fourth byte of a BI_RGB pixel means nothing, but the toolkit copies
    // it as alpha: black under the copied pixels makes them opaque and keeps
    // their colour exactly.
    p.setCompositionMode(QPainter::CompositionMode_DestinationOver);
    // For a copied pixel 0x00102030 the black adds 255 to the alpha and 0 to each colour, which
    // gives 0xFF102030.
    p.fillRect(target, Qt::black);
  });
}

// HALFTONE copies of 24- and 32-bit BI_RGB rows scale on their own
// (halftone_scale.h) from the caller's rows straight into the target's
// pixels. The source rectangle counts rows from the first row in memory
// whichever way the DIB runs, as every other StretchDIBits path here does:
// the top row of a top-down DIB, the bottom row of a bottom-up one. A
// top-down picture's rectangle is therefore given as it is seen (y = its
// top row); a negative extent runs back from its corner.
bool DrawHalftone(DeviceContext& d, int x, int y, int width, int height, int srcX, int srcY, int srcWidth,
                  int srcHeight, const void* bits, const BITMAPINFOHEADER& h) {
  // 3 or 4, since StretchDIBits lets only 24 and 32 bits through to here.
  const int bytesPerPixel = h.biBitCount / 8;
  const int dibHeight = std::abs(h.biHeight);
  const QRect from(std::min(srcX, srcX + srcWidth), std::min(srcY, srcY + srcHeight), std::abs(srcWidth),
                   std::abs(srcHeight));
  // Rectangles reaching outside the picture take the toolkit's path.
  if (!QRect(0, 0, h.biWidth, dibHeight).contains(from)) return false;
  const ptrdiff_t stride = static_cast<ptrdiff_t>(DibStride(h.biWidth, h.biBitCount));
  // Points at the first pixel of the rectangle in memory. For a 24-bit picture 10 wide, rows are
  // padded to 32 bytes, so column 2 of row 1 starts at 32 + 6 = 38 bytes.
  HalftoneSource source{static_cast<const uint8_t*>(bits) + from.top() * stride + from.left() * bytesPerPixel, stride,
                        bytesPerPixel, from.width(), from.height()};
  const bool mirrorX = (width < 0) != (srcWidth < 0);
  // The source is walked in memory order, so a bottom-up DIB starts out needing one vertical flip,
  // as in DrawRgb32Direct.
  const bool mirrorY = ((height < 0) != (srcHeight < 0)) != (h.biHeight > 0);
  const QRect target(std::min(x, x + width), std::min(y, y + height), std::abs(width), std::abs(height));
  return WriteOpaquePixels(d, target, [&](QImage& image, const QRect& placed, const QRect& part) {
    // `placed` is the full target and sets the scale; `part` is the piece to write. The range is
    // given relative to `placed` with an exclusive end: placed.left() 100 and a part from 120 to
    // 149 give 20 and 50. Scaling from the full size keeps a partial repaint in step with a whole
    // one. The pixel pointer starts at the corner of `part`, not of `placed`.
    HalftoneTarget t{placed.width(),
                     placed.height(),
                     mirrorX,
                     mirrorY,
                     part.left() - placed.left(),
                     part.top() - placed.top(),
                     part.right() + 1 - placed.left(),
                     part.bottom() + 1 - placed.top(),
                     image.bits() + part.top() * image.bytesPerLine() + part.left() * 4,
                     image.bytesPerLine()};
    HalftoneStretch(source, t);
  });
}

}  // namespace

int StretchDIBits(HDC dst, int x, int y, int width, int height, int srcX, int srcY, int srcWidth, int srcHeight,
                  const void* bits, const BITMAPINFO* info, UINT, DWORD rop) {
  DeviceContext* d = FindDc(dst);
  // The result counts source rows, so 0 stands for failure.
  if (!d || !info || !bits) return 0;
  const BITMAPINFOHEADER& h = info->bmiHeader;
  // Tries the paths from the most special to the most general: DrawHalftone, DrawRgb32Direct, then
  // conversion to a QImage. INT_MIN is kept out because std::abs cannot represent its positive
  // value.
  if (d->state.stretchMode == HALFTONE && rop == SRCCOPY && (h.biBitCount == 32 || h.biBitCount == 24) &&
      h.biCompression == BI_RGB && h.biWidth > 0 && h.biHeight != 0 && h.biHeight != INT_MIN) {
    // Empty rectangles are settled here because the scaler and the mirroring expect real extents;
    // the row count is reported as for a drawn picture.
    if (!width || !height || !srcWidth || !srcHeight) return std::abs(srcHeight);
    // When this returns false, a 32-bit picture goes on to the direct path and a 24-bit one to the
    // general conversion.
    if (DrawHalftone(*d, x, y, width, height, srcX, srcY, srcWidth, srcHeight, bits, h)) return std::abs(srcHeight);
  }
  // Taken for any stretch mode, but only for a plain copy: other raster operations need DrawImage
  // and its composition modes.
  if (rop == SRCCOPY && h.biBitCount == 32 && h.biCompression == BI_RGB && h.biWidth > 0 && h.biHeight != 0 &&
      h.biHeight != INT_MIN) {
    if (!width || !height || !srcWidth || !srcHeight) return std::abs(srcHeight);
    if (!DrawRgb32Direct(*d, x, y, width, height, srcX, srcY, srcWidth, srcHeight, bits, h)) return 0;
    return std::abs(srcHeight);
  }
  // With BI_BITFIELDS the entries after the header are three channel masks, not colours, so the
  // count is fixed at 3.
  const QImage image = DibToImage(h, info->bmiColors, h.biCompression == BI_BITFIELDS ? 3 : DibColorCount(h), bits);
  if (image.isNull()) return 0;
  // For a bottom-up DIB the source rectangle is measured from the bottom row.
  const int top = h.biHeight > 0 ? image.height() - srcY - srcHeight : srcY;
  // Here `top` counts from the upper edge of the picture. For a bottom-up DIB of height 100, srcY
  // 10 and srcHeight 20 give 70, so rows 70 to 89 are drawn, which are rows 10 to 29 from the
  // bottom.
  if (!DrawImage(*d, x, y, width, height, image, QRect(srcX, top, srcWidth, srcHeight), rop)) return 0;
  return std::abs(srcHeight);
}

int SetDIBitsToDevice(HDC dst, int x, int y, DWORD width, DWORD height, int srcX, int srcY, UINT, UINT scanLines,
                      const void* bits, const BITMAPINFO* info, UINT usage) {
  // The extents serve as both source and destination size, so the picture is not scaled.
  if (!StretchDIBits(dst, x, y, static_cast<int>(width), static_cast<int>(height), srcX, srcY, static_cast<int>(width),
                     static_cast<int>(height), bits, info, usage, SRCCOPY))
    return 0;
  // Success returns the caller's scanLines, not the row count from StretchDIBits, which only
  // decides between success and 0.
  return static_cast<int>(scanLines);
}

BOOL DrawEdge(HDC dc, LPRECT rect, UINT edge, UINT flags) {
  DeviceContext* d = FindDc(dc);
  if (!d || !rect) return FALSE;
  // `r` starts as the caller's rectangle and receives the shrunken box from the painting callback,
  // for BF_ADJUST at the end.
  QRect r = ToQRect(*rect);
  // Draws one ring, limited to the sides in `flags`. Bottom and right come last, so the corners
  // they share with top and left take the bottomRight colour.
  auto side = [&](QPainter& p, const QRect& box, QColor topLeft, QColor bottomRight) {
    if (flags & BF_TOP) p.fillRect(QRect(box.left(), box.top(), box.width(), 1), topLeft);
    if (flags & BF_LEFT) p.fillRect(QRect(box.left(), box.top(), 1, box.height()), topLeft);
    if (flags & BF_BOTTOM) p.fillRect(QRect(box.left(), box.bottom(), box.width(), 1), bottomRight);
    if (flags & BF_RIGHT) p.fillRect(QRect(box.right(), box.top(), 1, box.height()), bottomRight);
  };
  const QColor light = ToQColor(GetSysColor(COLOR_3DLIGHT));
  const QColor highlight = ToQColor(GetSysColor(COLOR_3DHIGHLIGHT));
  const QColor shadow = ToQColor(GetSysColor(COLOR_3DSHADOW));
  const QColor dark = ToQColor(GetSysColor(COLOR_3DDKSHADOW));
  PaintOn(*d, [&](QPainter& p) {
    QRect box = r;
    // The outer ring goes first and the inner one follows in the shrunken box. If raised and
    // sunken bits are both set for a ring, raised wins.
    if (edge & (BDR_RAISEDOUTER | BDR_SUNKENOUTER)) {
      if (edge & BDR_RAISEDOUTER)
        side(p, box, light, dark);
      else
        side(p, box, shadow, highlight);
      // Only sides that were drawn move inwards. With BF_TOP alone the box loses its first row and
      // keeps its full width.
      box.adjust(flags & BF_LEFT ? 1 : 0, flags & BF_TOP ? 1 : 0, flags & BF_RIGHT ? -1 : 0,
                 flags & BF_BOTTOM ? -1 : 0);
    }
    if (edge & (BDR_RAISEDINNER | BDR_SUNKENINNER)) {
      if (edge & BDR_RAISEDINNER)
        side(p, box, highlight, shadow);
      else
        side(p, box, dark, light);
      box.adjust(flags & BF_LEFT ? 1 : 0, flags & BF_TOP ? 1 : 0, flags & BF_RIGHT ? -1 : 0,
                 flags & BF_BOTTOM ? -1 : 0);
    }
    // Filled after the rings, so the middle covers only what they left over.
    if (flags & BF_MIDDLE) p.fillRect(box, ToQColor(GetSysColor(COLOR_BTNFACE)));
    r = box;
  });
  // Returns to exclusive edges by adding the sizes to the origin. EDGE_RAISED with BF_RECT on 0 to
  // 20 gives 2 to 18 in both directions.
  if (flags & BF_ADJUST) *rect = RECT{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
  return TRUE;
}

BOOL DrawFrameControl(HDC dc, LPRECT rect, UINT type, UINT state) {
  DeviceContext* d = FindDc(dc);
  if (!d || !rect || type != DFC_BUTTON) return FALSE;
  // Works on a copy, so the caller's rectangle is never changed.
  RECT r = *rect;
  if (state & DFCS_BUTTONPUSH) {
    // The face must be filled before the edge, because the fill covers the whole rectangle,
    // including the pixels of the edge.
    FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
    DrawEdge(dc, &r, (state & DFCS_PUSHED) ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
    return TRUE;
  }
  // Push buttons have returned by now; whatever is not a radio button is drawn as a check box
  // further down.
  const bool radio = (state & DFCS_BUTTONRADIO) != 0;
  // An inactive or pressed control takes the button face as its background, but only an inactive
  // one gets the grey mark.
  const QColor face = ToQColor(GetSysColor((state & (DFCS_INACTIVE | DFCS_PUSHED)) ? COLOR_BTNFACE : COLOR_WINDOW));
  const QColor mark = ToQColor(GetSysColor((state & DFCS_INACTIVE) ? COLOR_GRAYTEXT : COLOR_WINDOWTEXT));
  const QRect box = ToQRect(r);
  if (radio) {
    return PaintOn(*d, [&](QPainter& p) {
      p.setRenderHint(QPainter::Antialiasing, true);
      p.setPen(ToQColor(GetSysColor(COLOR_3DSHADOW)));
      p.setBrush(face);
      // The half-pixel inset puts the centre of the one-pixel pen on pixel centres, so the ring
      // stays inside the box.
      p.drawEllipse(QRectF(box).adjusted(0.5, 0.5, -0.5, -0.5));
      if (state & DFCS_CHECKED) {
        p.setPen(Qt::NoPen);
        p.setBrush(mark);
        const QPointF c = QRectF(box).center();
        // These are radii: a box 13 wide gets a radius of 2.6 and so a dot 5.2 across, two fifths
        // of the box.
        p.drawEllipse(c, box.width() / 5.0, box.height() / 5.0);
      }
    });
  }
  FillRect(dc, &r, GetSysColorBrush((state & (DFCS_INACTIVE | DFCS_PUSHED)) ? COLOR_BTNFACE : COLOR_WINDOW));
  DrawEdge(dc, &r, EDGE_SUNKEN, BF_RECT);
  // An unchecked box is complete once its background and sunken edge are drawn.
  if (!(state & DFCS_CHECKED)) return TRUE;
  return PaintOn(*d, [&](QPainter& p) {
    const qreal s = box.width();
    // The stroke grows with the box but never gets thinner than one pixel: 13 wide gives about
    // 1.86, while 5 wide is held at 1.
    QPen pen(mark, std::max(1.0, s / 7.0));
    pen.setCapStyle(Qt::SquareCap);
    p.setPen(pen);
    const QPointF o = box.topLeft();
    // All the points scale with the width, so the tick keeps its shape. In a box 13 wide they lie
    // at (3.51, 6.5), (5.59, 8.58) and (9.49, 4.42) from its corner.
    const QPointF tick[3] = {o + QPointF(s * 0.27, s * 0.50), o + QPointF(s * 0.43, s * 0.66),
                             o + QPointF(s * 0.73, s * 0.34)};
    p.drawPolyline(tick, 3);
  });
}

BOOL DrawFocusRect(HDC dc, const RECT* rect) {
  DeviceContext* d = FindDc(dc);
  if (!d || !rect) return FALSE;
  const QRect r = ToQRect(*rect);
  return PaintOn(*d, [&](QPainter& p) {
    // XOR with white inverts the pixels, so a second call with the same rectangle removes the
    // dots; no saved background is needed.
    p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    // Every second pixel is set, counted from the left edge. On a 10 by 10 rectangle these are
    // columns 0, 2, 4, 6 and 8.
    for (int x = r.left(); x <= r.right(); x += 2) {
      p.fillRect(QRect(x, r.top(), 1, 1), Qt::white);
      p.fillRect(QRect(x, r.bottom(), 1, 1), Qt::white);
    }
    // Starts two rows down and stops before the bottom row, because those rows were done above and
    // a second XOR would clear their corner dots.
    for (int y = r.top() + 2; y < r.bottom(); y += 2) {
      p.fillRect(QRect(r.left(), y, 1, 1), Qt::white);
      p.fillRect(QRect(r.right(), y, 1, 1), Qt::white);
    }
  });
}

// ---- Bitmaps ------------------------------------------------------------------------

HBITMAP CreateBitmap(int width, int height, UINT, UINT bitsPerPixel, const void* bits) {
  // Non-positive sizes are refused here; CreateCompatibleBitmap raises them to 1 before calling.
  if (width <= 0 || height <= 0) return nullptr;
  auto b = std::make_unique<BitmapObject>();
  // Pixels are kept as RGB32 even for a one-bit bitmap; the `monochrome` flag is what remembers
  // the depth asked for.
  b->image = QImage(width, height, QImage::Format_RGB32);
  b->image.fill(Qt::black);
  b->monochrome = bitsPerPixel == 1;
  if (bits && bitsPerPixel == 32) {
    // The caller's 32-bit rows are packed without padding and run from the top, so source row y
    // goes straight to scan line y.
    for (int y = 0; y < height; ++y)
      std::memcpy(b->image.scanLine(y), static_cast<const unsigned char*>(bits) + y * width * 4,
                  static_cast<size_t>(width) * 4);
  } else if (bits && bitsPerPixel == 1) {
    // Rows of a monochrome bitmap are padded to 16 bits.
    const size_t stride = ((static_cast<size_t>(width) + 15) / 16) * 2;
    // A width of 17 rounds up to two 16-bit words, so each row takes 4 bytes.
    for (int y = 0; y < height; ++y) {
      const auto* row = static_cast<const unsigned char*>(bits) + y * stride;
      // The leftmost pixel is the highest bit. For x = 10 the byte is row[1] and the shift is 7 -
      // 2 = 5. A set bit becomes white and a clear one black.
      for (int x = 0; x < width; ++x)
        b->image.setPixel(x, y, ((row[x >> 3] >> (7 - (x & 7))) & 1) ? 0xFFFFFFFF : 0xFF000000);
    }
  }
  return static_cast<HBITMAP>(AddObject(std::move(b)));
}

HBITMAP CreateCompatibleBitmap(HDC, int width, int height) {
  // Zero or negative sizes become 1, so the caller gets a real bitmap. The depth is fixed at 32
  // whatever the DC is.
  return CreateBitmap(std::max(width, 1), std::max(height, 1), 1, 32, nullptr);
}

HBITMAP CreateDIBSection(HDC, const BITMAPINFO* info, UINT, void** bits, HANDLE, DWORD) {
  // Cleared before any check, so every failure below leaves the caller with a null pointer.
  if (bits) *bits = nullptr;
  if (!info) return nullptr;
  const BITMAPINFOHEADER& h = info->bmiHeader;
  const int bpp = h.biBitCount;
  if (h.biWidth <= 0 || h.biHeight == 0 || (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32))
    return nullptr;
  // Channel masks make sense only for 16 and 32 bits; other compressed layouts are refused,
  // because the rows are addressed with a fixed stride.
  if (h.biCompression != BI_RGB && !(h.biCompression == BI_BITFIELDS && (bpp == 16 || bpp == 32))) return nullptr;
  auto b = std::make_unique<BitmapObject>();
  b->dibSection = true;
  b->header = h;
  // Only the plain header is kept, so biSize has to match it even if the caller passed a longer
  // one.
  b->header.biSize = sizeof(BITMAPINFOHEADER);
  b->stride = DibStride(h.biWidth, bpp);
  // The sign of biHeight gives only the row order, so the size uses its absolute value: 10 wide,
  // 24 bits and height -5 need 32 * 5 = 160 bytes.
  const size_t size = b->stride * static_cast<size_t>(std::abs(h.biHeight));
  // For BI_RGB the caller's size is always replaced. With BI_BITFIELDS a non-zero one is kept, but
  // the buffer still has the computed size.
  if (b->header.biSizeImage == 0 || h.biCompression == BI_RGB) b->header.biSizeImage = static_cast<DWORD>(size);
  const int colorCount = h.biCompression == BI_BITFIELDS ? 3 : DibColorCount(h);
  // Holds the colour table, or the three channel masks for BI_BITFIELDS, which GetObjectA later
  // copies out.
  b->colors.assign(info->bmiColors, info->bmiColors + colorCount);
  // The trailing parentheses zero the memory, so a new section starts with defined pixels; nothrow
  // turns a failed allocation into a null result.
  b->bits = new (std::nothrow) unsigned char[size]();
  if (!b->bits) return nullptr;
  // The caller gets the object's own buffer, not a copy, so pixels written through it are the ones
  // later calls read.
  if (bits) *bits = b->bits;
  return static_cast<HBITMAP>(AddObject(std::move(b)));
}

int GetObjectA(HGDIOBJ object, int bufferSize, LPVOID buffer) {
  GdiObject* o = FindObject(object);
  if (!o) return 0;
  // Shared rule for all kinds: without a buffer the needed size is returned, otherwise as many
  // bytes as fit, so a short buffer gets a cut-off structure.
  auto give = [&](const void* data, int size) {
    if (!buffer) return size;
    const int n = std::min(size, bufferSize);
    if (n <= 0) return 0;
    std::memcpy(buffer, data, static_cast<size_t>(n));
    return n;
  };
  switch (o->kind) {
    case GdiKind::Pen: {
      auto* p = static_cast<PenObject*>(o);
      LOGPEN lp{static_cast<UINT>(p->style), POINT{p->width, 0}, p->color};
      return give(&lp, sizeof lp);
    }
    case GdiKind::Brush: {
      auto* b = static_cast<BrushObject*>(o);
      // A system colour brush is looked up at the time of the call, so it reports the present
      // colour rather than the stored one.
      LOGBRUSH lb{static_cast<UINT>(b->style), b->sysColor >= 0 ? GetSysColor(b->sysColor) : b->color, 0};
      return give(&lb, sizeof lb);
    }
    case GdiKind::Font:
      return give(&static_cast<FontObject*>(o)->logical, sizeof(LOGFONTA));
    // Builds a full DIBSECTION and hands out either all of it or just its leading BITMAP.
    case GdiKind::Bitmap: {
      auto* b = static_cast<BitmapObject*>(o);
      DIBSECTION ds{};
      ds.dsBm.bmType = 0;
      ds.dsBm.bmWidth = b->GetWidth();
      ds.dsBm.bmHeight = b->GetHeight();
      ds.dsBm.bmPlanes = 1;
      ds.dsBm.bmBitsPixel = static_cast<WORD>(b->monochrome ? 1 : b->GetBitsPerPixel());
      if (b->dibSection) {
        ds.dsBm.bmWidthBytes = static_cast<LONG>(b->stride);
        ds.dsBm.bmBits = b->bits;
        ds.dsBmih = b->header;
        // Three masks of 4 bytes each make the 12 bytes; CreateDIBSection stored exactly three
        // entries for this layout.
        if (b->header.biCompression == BI_BITFIELDS) std::memcpy(ds.dsBitfields, b->colors.data(), 12);
        // The long form needs a buffer that holds it whole. A smaller buffer, or a size query,
        // falls through to the BITMAP answer below.
        if (buffer && bufferSize >= static_cast<int>(sizeof(DIBSECTION))) return give(&ds, sizeof ds);
      } else {
        // A plain bitmap is kept as 32-bit pixels, yet a monochrome one reports the stride of its
        // one-bit form, to agree with bmBitsPixel.
        ds.dsBm.bmWidthBytes = b->monochrome ? MonochromeStride(b->GetWidth()) : b->GetWidth() * 4;
      }
      return give(&ds.dsBm, sizeof(BITMAP));
    }
    default:
      return 0;
  }
}

UINT GetDIBColorTable(HANDLE dc, UINT start, UINT count, RGBQUAD* colors) {
  DeviceContext* d = FindDc(static_cast<HDC>(dc));
  if (!d || !colors) return 0;
  BitmapObject* b = AsObject<BitmapObject>(d->state.bitmap, GdiKind::Bitmap);
  // Only sections of up to 8 bits have a table. Checking `start` here also keeps the unsigned
  // subtraction below from wrapping.
  if (!b || !b->dibSection || b->header.biBitCount > 8 || start >= b->colors.size()) return 0;
  // Cuts the request to what is left: start 250 and count 20 in a table of 256 give 6 entries.
  const UINT n = std::min<UINT>(count, static_cast<UINT>(b->colors.size()) - start);
  std::memcpy(colors, b->colors.data() + start, n * sizeof(RGBQUAD));
  return n;
}

UINT SetDIBColorTable(HDC dc, UINT start, UINT count, const RGBQUAD* colors) {
  DeviceContext* d = FindDc(dc);
  if (!d || !colors) return 0;
  BitmapObject* b = AsObject<BitmapObject>(d->state.bitmap, GdiKind::Bitmap);
  if (!b || !b->dibSection || b->header.biBitCount > 8 || start >= b->colors.size()) return 0;
  const UINT n = std::min<UINT>(count, static_cast<UINT>(b->colors.size()) - start);
  // Writes into the table of the bitmap object itself; the pixels keep their indexes, so changing
  // an entry changes what those indexes stand for.
  std::memcpy(b->colors.data() + start, colors, n * sizeof(RGBQUAD));
  return n;
}

int GetDIBits(HDC, HBITMAP bitmap, UINT start, UINT lines, void* bits, BITMAPINFO* info, UINT) {
  BitmapObject* b = AsObject<BitmapObject>(bitmap, GdiKind::Bitmap);
  if (!b || !info) return 0;
  BITMAPINFOHEADER& h = info->bmiHeader;
  // A zero bit count is the caller's way of asking for the layout. The header is filled in and
  // `bits` is not touched.
  if (h.biBitCount == 0) {
    // Asked for the format only.
    h.biWidth = b->GetWidth();
    h.biHeight = b->GetHeight();
    h.biPlanes = 1;
    h.biBitCount = static_cast<WORD>(b->GetBitsPerPixel());
    h.biCompression = BI_RGB;
    h.biSizeImage = static_cast<DWORD>(DibStride(h.biWidth, h.biBitCount) * b->GetHeight());
    return b->GetHeight();
  }
  if (h.biBitCount != 24 && h.biBitCount != 32) return 0;
  h.biWidth = b->GetWidth();
  // A height given by the caller is kept, since its sign selects the row order of the output.
  if (h.biHeight == 0) h.biHeight = b->GetHeight();
  h.biCompression = BI_RGB;
  const int height = b->GetHeight();
  h.biSizeImage = static_cast<DWORD>(DibStride(h.biWidth, h.biBitCount) * height);
  // Without a buffer the call only completes the header, so the caller can allocate biSizeImage
  // bytes and call again.
  if (!bits) return height;
  const QImage image = b->ToImage();
  // Lines from `start` counted from the bottom of a bottom-up layout.
  BITMAPINFOHEADER whole = h;
  // The conversion covers the full height of the bitmap in the caller's row order, whatever height
  // the header names.
  whole.biHeight = h.biHeight > 0 ? height : -height;
  // The whole picture is converted into a temporary buffer first, so `start` can then pick rows by
  // a simple offset.
  std::vector<unsigned char> all(h.biSizeImage);
  ImageToDib(image, whole, nullptr, 0, all.data());
  const size_t stride = DibStride(h.biWidth, h.biBitCount);
  const UINT count = std::min<UINT>(lines, start < static_cast<UINT>(height) ? height - start : 0);
  std::memcpy(bits, all.data() + start * stride, count * stride);
  return static_cast<int>(count);
}

int SetDIBits(HDC, HBITMAP bitmap, UINT start, UINT lines, const void* bits, const BITMAPINFO* info, UINT) {
  BitmapObject* b = AsObject<BitmapObject>(bitmap, GdiKind::Bitmap);
  // Only updates that begin at the first row are taken; any other start returns 0 and leaves the
  // bitmap as it is.
  if (!b || !info || !bits || start != 0) return 0;
  const BITMAPINFOHEADER& h = info->bmiHeader;
  QImage image = DibToImage(h, info->bmiColors, h.biCompression == BI_BITFIELDS ? 3 : DibColorCount(h), bits);
  if (image.isNull()) return 0;
  // Fits the picture by cropping or padding from the top left corner, without scaling, so
  // FromImage gets an image of the bitmap's own size.
  if (image.size() != QSize(b->GetWidth(), b->GetHeight())) image = image.copy(0, 0, b->GetWidth(), b->GetHeight());
  b->FromImage(image);
  // Reports no more rows than the DIB holds: 200 lines asked for with a biHeight of -100 return
  // 100.
  return static_cast<int>(std::min<UINT>(lines, static_cast<UINT>(std::abs(h.biHeight))));
}

BOOL GdiFlush() { return TRUE; }
