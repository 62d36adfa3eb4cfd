// Drawn text: TextOut, ExtTextOut and DrawText through the layer's text
// engine, so what is drawn is what was measured.
#include <QPainter>
#include <QPolygonF>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/win/gdi_objects.h"
#include "platform/win/text_layout.h"

using namespace vrwin;

namespace {

// Draws single runs for TextOutA and ExtTextOutA, and laid-out paragraphs for DrawTextA and
// DrawTextExA. Each call takes the context's current font, measures with its engine, works out
// baseline positions and then picks one of two routes. MonoTarget writes pixels directly when a
// memory context holds a 1-bit device bitmap and the font is neither decorated nor turned.
// Otherwise PaintOn supplies a painter and DrawRun paints a coverage mask plus any decoration
// lines. On both routes backgrounds go down before glyphs, since a later fill would cover the
// text.
constexpr double kPi = 3.14159265358979323846;
constexpr double kTenthsPerDegree = 10.0;
constexpr int kDecorationPerHeight = 20;  // line thickness: a twentieth of the cell
constexpr int kStrikePerAscent = 3;       // strike-out line: a third of the ascent up

// Also true for a monochrome DIB section, which MonoTarget turns down; the painter route then
// still renders its glyphs without antialiasing.
bool IsMonochromeTarget(DeviceContext& d) {
  if (d.kind != DeviceContext::MemoryDc) return false;
  BitmapObject* b = AsObject<BitmapObject>(d.state.bitmap, GdiKind::Bitmap);
  return b && b->monochrome;
}

// Paints a coverage mask in `color` with the mask's origin at (x, y).
void PaintMask(QPainter& p, const TextMask& mask, int x, int y, const QColor& color) {
  if (mask.width <= 0 || mask.height <= 0) return;
  QImage image(mask.width, mask.height, QImage::Format_ARGB32_Premultiplied);
  if (image.isNull()) return;  // a glyph too large to hold draws nothing
  const int r = color.red(), g = color.green(), b = color.blue();
  for (int row = 0; row < mask.height; ++row) {
    auto* out = reinterpret_cast<QRgb*>(image.scanLine(row));
    const uint8_t* in = mask.alpha.data() + static_cast<size_t>(row) * mask.width;
    for (int col = 0; col < mask.width; ++col) {
      const int a = in[col];
      // The image format is premultiplied, so each channel is scaled by the coverage: 200 at
      // coverage 128 is stored as 100.
      out[col] = qRgba(r * a / 255, g * a / 255, b * a / 255, a);
    }
  }
  p.drawImage(QPoint(x + mask.left, y + mask.top), image);
}

// QRect's right() and bottom() name the last pixel inside, while a RECT's edges lie one past it.
// Adding the width keeps that pixel: left 10 and width 5 give right 15, not 14.
RECT WithinOf(const QRect& r) { return RECT{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()}; }

// Text into a 1-bit bitmap is written straight into its pixels: no painter,
// no blending, only the clip to respect.
class MonoTarget {
 public:
  // Leaves m_image null, and the target unusable, unless a 1-bit device bitmap is selected.
  // Otherwise m_region becomes the pixels that may be written, in image coordinates. The context's
  // clip is in device coordinates and moves by the origin alone; the caller's clip is in drawing
  // coordinates and moves by the viewport as well. The pointer refers to the selected bitmap's own
  // image, so use the target within one drawing call.
  MonoTarget(DeviceContext& d, const QRect* clip) {
    BitmapObject* b = AsObject<BitmapObject>(d.state.bitmap, GdiKind::Bitmap);
    if (d.kind != DeviceContext::MemoryDc || !b || !b->monochrome || b->dibSection) return;
    m_image = &b->image;
    m_offset = d.origin + QPoint(d.state.viewport.x, d.state.viewport.y);
    m_region = QRegion(m_image->rect());
    if (d.state.hasClip) m_region &= d.state.clip.translated(d.origin);
    if (clip) m_region &= clip->translated(m_offset);
  }
  bool IsUsable() const { return m_image != nullptr; }
  void Fill(const QRect& area, const QColor& color) {
    const QRgb value = MonochromeOf(color.rgb());
    // Intersecting with m_region, which never exceeds the image, is what keeps the raw row writes
    // in bounds.
    for (const QRect& r : m_region.intersected(area.translated(m_offset)))
      for (int y = r.top(); y <= r.bottom(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(m_image->scanLine(y));
        std::fill(row + r.left(), row + r.right() + 1, value);
      }
  }
  // Writes the glyphs of a run straight into the pixels, baseline at (x, y).
  void WriteText(const TextFont& font, std::u32string_view text, int x, int y, const QColor& color) {
    const QRgb value = MonochromeOf(color.rgb());
    // The clip's bounds, relative to the start of the baseline, tell ForEachGlyph which part
    // matters. They are just a bounding box; the exact clip is applied to each glyph below.
    const RECT within = WithinOf(m_region.boundingRect().translated(-m_offset - QPoint(x, y)));
    font.ForEachGlyph(
        text, true,
        [&](const std::shared_ptr<const TextGlyphImage>& g, int at) {
          const QRect box(m_offset.x() + x + at + g->left, m_offset.y() + y + g->top, g->width, g->height);
          for (const QRect& r : m_region.intersected(box))
            for (int row = r.top(); row <= r.bottom(); ++row) {
              auto* out = reinterpret_cast<QRgb*>(m_image->scanLine(row));
              // Shifted back by box.left() so that the target column indexes the mask directly:
              // with the box at 40, column 42 reads byte 2 of the glyph's row.
              const uint8_t* in = g->alpha.data() + static_cast<size_t>(row - box.top()) * g->width - box.left();
              for (int col = r.left(); col <= r.right(); ++col)
                if (in[col]) out[col] = value;
            }
        },
        &within);
  }

 private:
  QImage* m_image = nullptr;
  QPoint m_offset;
  QRegion m_region;
};

// MonoTarget's text writer draws no such lines, so a font with either flag must take the painter
// route.
bool HasDecorations(const FontObject& f) { return f.logical.lfUnderline || f.logical.lfStrikeOut; }

struct TextPen {
  QColor color;
  bool monochrome = false;
};

// Draws a run with its baseline starting at (x, y), with underline and
// strike-out when the font asks for them.
void DrawRun(QPainter& p, const FontObject& f, std::u32string_view text, int x, int y, const TextPen& pen) {
  // A font that asks for no antialiasing gets hard edges on colour targets too.
  const bool monochrome = pen.monochrome || f.logical.lfQuality == NONANTIALIASED_QUALITY;
  // Only the part of the text that the clip lets through is drawn.
  const RECT within = WithinOf(p.clipBoundingRect().toAlignedRect().translated(-x, -y));
  PaintMask(p, f.text->Render(text, monochrome, p.hasClipping() ? &within : nullptr), x, y, pen.color);
  if (!f.logical.lfUnderline && !f.logical.lfStrikeOut) return;
  const TextFontMetrics& m = f.text->GetMetrics();
  // Integer division gives 0 for cells under 20 pixels, so the minimum keeps a line visible:
  // height 16 gives 1, height 40 gives 2.
  const int thickness = std::max(1, m.height / kDecorationPerHeight);
  const int width = f.text->Measure(text);
  p.save();
  p.translate(x, y);
  // Escapement counts tenths of a degree counterclockwise, while QPainter turns clockwise for
  // positive angles; 900 becomes -90 and the line runs upward.
  p.rotate(-f.logical.lfEscapement / kTenthsPerDegree);
  if (f.logical.lfUnderline) p.fillRect(QRect(0, std::max(1, m.descent / 2), width, thickness), pen.color);
  if (f.logical.lfStrikeOut) p.fillRect(QRect(0, -m.ascent / kStrikePerAscent, width, thickness), pen.color);
  p.restore();
}

// Where a run's baseline starts: u along the baseline and v down to it from
// the reference point, both turned by the font's escapement.
QPoint TurnedOffset(const FontObject& f, int u, int v) {
  // The y axis points down, hence the signs below. At escapement 900, ten units along the baseline
  // (u = 10, v = 0) become (0, -10), and twelve units down to it (u = 0, v = 12) become (12, 0).
  const double angle = f.logical.lfEscapement / kTenthsPerDegree * kPi / 180.0;
  const double c = std::cos(angle), s = std::sin(angle);
  return QPoint(static_cast<int>(std::lround(u * c + v * s)), static_cast<int>(std::lround(-u * s + v * c)));
}

}  // namespace

// Null text is treated as empty, so a call can still fill its rectangle with ETO_OPAQUE. The
// unnamed last parameter, the spacing array, is ignored: advances come from the font.
BOOL ExtTextOutA(HDC dc, int x, int y, UINT options, const RECT* rect, LPCSTR text, UINT length, const INT*) {
  DeviceContext* d = FindDc(dc);
  if (!d) return FALSE;
  FontObject* f = CurrentFont(*d);
  const std::u32string codes = DecodeText(text ? text : "", text ? length : 0);
  const TextFontMetrics& m = f->text->GetMetrics();
  const int width = f->text->Measure(codes);
  const UINT align = d->state.textAlign;
  if (align & TA_UPDATECP) {
    x = d->state.position.x;
    y = d->state.position.y;
  }
  // Offsets from the reference point along the baseline (u) and down to it
  // (v), before the escapement turns them.
  int u = 0;
  // TA_CENTER contains the TA_RIGHT bit, so the whole value is compared and tested first; a plain
  // bit test would take right-aligned text for centred. TA_BASELINE and TA_BOTTOM below overlap in
  // the same way.
  if ((align & TA_CENTER) == TA_CENTER)
    u = -width / 2;
  else if (align & TA_RIGHT)
    u = -width;
  int v = m.ascent;
  if ((align & TA_BASELINE) == TA_BASELINE)
    v = 0;
  else if (align & TA_BOTTOM)
    v = -m.descent;
  const QPoint turned = TurnedOffset(*f, u, v);
  const int baseX = x + turned.x();
  const int baseY = y + turned.y();
  // Updated before any drawing, so the position moves even if PaintOn finds nothing to draw on.
  if (align & TA_UPDATECP) d->state.position.x = (align & TA_RIGHT) ? x + u : x + u + width;
  const TextPen pen{ToQColor(d->state.textColor), IsMonochromeTarget(*d)};
  const QColor bkColor = ToQColor(d->state.bkColor);
  const bool opaqueText = d->state.bkMode == OPAQUE;
  const QRect clipRect =
      rect ? QRect(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top) : QRect();
  MonoTarget mono(*d, rect && (options & ETO_CLIPPED) ? &clipRect : nullptr);
  if (mono.IsUsable() && !HasDecorations(*f) && f->logical.lfEscapement == 0) {
    // Rectangle first, then the text's own background, then the glyphs; each step may overwrite
    // the one before.
    if (rect && (options & ETO_OPAQUE)) MonoTarget(*d, nullptr).Fill(clipRect, bkColor);
    if (opaqueText && width > 0) mono.Fill(QRect(baseX, baseY - m.ascent, width, m.height), bkColor);
    mono.WriteText(*f->text, codes, baseX, baseY, pen.color);
    return TRUE;
  }
  return PaintOn(*d, [&](QPainter& p) {
    if (rect && (options & ETO_OPAQUE))
      p.fillRect(QRect(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top), bkColor);
    // Intersecting keeps the clip PaintOn has already set; replacing it would let text escape the
    // context's clip.
    if (rect && (options & ETO_CLIPPED))
      p.setClipRect(QRect(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top),
                    Qt::IntersectClip);
    // The cell is turned around the baseline start by the same angle as the glyphs, so the
    // background stays behind slanted text.
    if (opaqueText && width > 0) {
      p.save();
      p.translate(baseX, baseY);
      p.rotate(-f->logical.lfEscapement / kTenthsPerDegree);
      p.fillRect(QRect(0, -m.ascent, width, m.height), bkColor);
      p.restore();
    }
    DrawRun(p, *f, codes, baseX, baseY, pen);
  });
}

BOOL TextOutA(HDC dc, int x, int y, LPCSTR text, int length) {
  // A negative length becomes 0; cast directly it would turn into a huge unsigned count.
  return ExtTextOutA(dc, x, y, 0, nullptr, text, static_cast<UINT>(std::max(length, 0)), nullptr);
}

namespace {

int LineLeft(const RECT& box, UINT format, int width) {
  // Centring wins if both flags are set. A line wider than its box overhangs both sides: width 120
  // in a box from 0 to 100 starts at -10.
  if (format & DT_CENTER) return box.left + (box.right - box.left - width) / 2;
  if (format & DT_RIGHT) return box.right - width;
  return box.left;
}

// The mnemonic's underline, one pixel below the baseline.
QRect UnderlineBox(const TextLayout& layout, const TextLine& line, int x, int baseline) {
  // The caller must have checked that line.underline is a valid index into the text, since it is
  // used here both as a prefix length and as a subscript.
  const std::u32string_view all(line.text);
  const int ux = x + MeasureLinePiece(layout, all.substr(0, static_cast<size_t>(line.underline)));
  const int uw = layout.font->GetAdvance(line.text[static_cast<size_t>(line.underline)]);
  return QRect(ux, baseline + 1, uw, 1);
}

// DrawText and DrawTextEx: lays the text out once, then measures or draws.
int DrawLaidOut(DeviceContext& d, LPCSTR text, int length, LPRECT rect, UINT format, DRAWTEXTPARAMS* params) {
  FontObject* f = CurrentFont(d);
  // A negative length means the text ends at its terminator; null text counts as empty.
  const size_t bytes = !text ? 0 : length < 0 ? std::strlen(text) : static_cast<size_t>(length);
  RECT box = *rect;
  if (params) {
    // Margins narrow the box used for layout and alignment, while the clip further down still uses
    // the caller's full rectangle.
    box.left += params->iLeftMargin;
    box.right -= params->iRightMargin;
  }
  // DrawTextEx may set the tab stops, in average character widths.
  const int tabStop = params && params->iTabLength > 0 ? params->iTabLength : kDefaultTabStop;
  const TextLayout layout = LayOutText(*f->text, text, bytes, format, box.right - box.left, tabStop);
  const int lineHeight = layout.lineHeight;
  // DrawTextEx draws up to the first line that reaches past the bottom.
  size_t lineCount = layout.lines.size();
  // With a box 40 high and lines of 16, the third line ends at 48, so three lines are drawn and
  // the last is cut by the clip unless DT_NOCLIP is set. DrawTextA and size calculations keep
  // every line.
  if (params && !(format & DT_CALCRECT)) {
    lineCount = 0;
    for (int top = box.top; lineCount < layout.lines.size(); top += lineHeight) {
      ++lineCount;
      if (top + lineHeight > box.bottom) break;
    }
  }
  // Reports how far into the source text the last counted line reaches, or 0 when there are no
  // lines.
  if (params) params->uiLengthDrawn = lineCount ? static_cast<UINT>(layout.lines[lineCount - 1].sourceEnd) : 0;
  const int total = static_cast<int>(lineCount) * lineHeight;
  if (format & DT_CALCRECT) {
    // box.left already includes the left margin, so just the right one is added: left 10, margins
    // of 5 and width 100 give right 120. The rectangle's left and top stay as they were, and
    // nothing is drawn.
    rect->right = box.left + layout.width + (params ? params->iRightMargin : 0);
    rect->bottom = rect->top + total;
    return total;
  }
  int y = box.top;
  // Vertical placement applies to DT_SINGLELINE alone; other text starts at the top.
  if (format & DT_SINGLELINE) {
    if (format & DT_VCENTER)
      y = box.top + (box.bottom - box.top - lineHeight) / 2;
    else if (format & DT_BOTTOM)
      y = box.bottom - lineHeight;
  }
  // For a centred or bottom-aligned single line the result runs from the top of the box to the
  // bottom of the line: box height 40 and line height 16 give y = 12 and a result of 28.
  const int result = (format & DT_SINGLELINE) && (format & (DT_VCENTER | DT_BOTTOM)) ? y - box.top + lineHeight : total;
  const TextPen pen{ToQColor(d.state.textColor), IsMonochromeTarget(d)};
  const QColor bkColor = ToQColor(d.state.bkColor);
  const bool opaqueText = d.state.bkMode == OPAQUE;
  const QRect clip(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top);
  MonoTarget mono(d, (format & DT_NOCLIP) ? nullptr : &clip);
  if (mono.IsUsable() && !HasDecorations(*f) && f->logical.lfEscapement == 0) {
    int lineTop = y;
    for (size_t i = 0; i < lineCount; ++i) {
      const TextLine& line = layout.lines[i];
      const int x = LineLeft(box, format, line.width);
      // The background covers the line's own width, not the whole box, and must precede the runs
      // and the mnemonic's underline.
      if (opaqueText) mono.Fill(QRect(x, lineTop, line.width, lineHeight), bkColor);
      const int baseline = lineTop + layout.ascent;
      for (const TextRun& run : LineRuns(layout, line))
        mono.WriteText(*f->text, run.text, x + run.x, baseline, pen.color);
      if (line.underline >= 0 && line.underline < static_cast<int>(line.text.size()))
        mono.Fill(UnderlineBox(layout, line, x, baseline), pen.color);
      lineTop += lineHeight;
    }
    return result;
  }
  // The outcome of PaintOn is not passed on; the caller receives the laid-out height even if there
  // was nothing to draw on.
  PaintOn(d, [&](QPainter& p) {
    if (!(format & DT_NOCLIP)) p.setClipRect(clip, Qt::IntersectClip);
    int lineTop = y;
    for (size_t i = 0; i < lineCount; ++i) {
      const TextLine& line = layout.lines[i];
      const int x = LineLeft(box, format, line.width);
      if (opaqueText) p.fillRect(QRect(x, lineTop, line.width, lineHeight), bkColor);
      const int baseline = lineTop + layout.ascent;
      // A turned font draws each run from the line's top-left corner, as
      // text output does from its reference point.
      for (const TextRun& run : LineRuns(layout, line)) {
        const QPoint start = QPoint(x, lineTop) + TurnedOffset(*f, run.x, layout.ascent);
        DrawRun(p, *f, run.text, start.x(), start.y(), pen);
      }
      if (line.underline >= 0 && line.underline < static_cast<int>(line.text.size()))
        p.fillRect(UnderlineBox(layout, line, x, baseline), pen.color);
      lineTop += lineHeight;
    }
  });
  return result;
}

}  // namespace

int DrawTextA(HDC dc, LPCSTR text, int length, LPRECT rect, UINT format) {
  DeviceContext* d = FindDc(dc);
  if (!d || !rect) return 0;
  // Without parameters there are no margins, tab stops keep their default and no drawn length is
  // reported.
  return DrawLaidOut(*d, text, length, rect, format, nullptr);
}

int DrawTextExA(HDC dc, LPSTR text, int length, LPRECT rect, UINT format, LPDRAWTEXTPARAMS params) {
  DeviceContext* d = FindDc(dc);
  if (!d || !rect) return 0;
  // The size is checked before other fields are read or uiLengthDrawn is written. Null parameters
  // are accepted and behave as in DrawTextA.
  if (params && params->cbSize != sizeof(DRAWTEXTPARAMS)) return 0;
  return DrawLaidOut(*d, text, length, rect, format, params);
}
