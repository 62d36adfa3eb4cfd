// Fonts and text: the design's font faces mapped to installed ones, text
// metrics, and DrawText laid out by one routine for measuring and drawing.
#include <QFontMetrics>
#include <QFontMetricsF>

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <mutex>

#include "platform/win/gdi_objects.h"
#include "platform/win/gui_thread.h"
#include "platform/win/text_layout.h"

namespace vrwin {
namespace {

struct FaceMapping {
  const char* face;
  const char* installed;
};

// The faces the program's dialogs and drawing name, and the installed faces
// that stand in for them. Every machine with the dependency script has them,
// so dialog-unit metrics are the same everywhere.
const FaceMapping kFaces[] = {
    {"MS Sans Serif", "DejaVu Sans"},
    {"MS Shell Dlg", "DejaVu Sans"},
    {"MS Shell Dlg 2", "DejaVu Sans"},
    {"Microsoft Sans Serif", "DejaVu Sans"},
    {"Tahoma", "DejaVu Sans"},
    {"Arial", "DejaVu Sans"},
    {"Verdana", "DejaVu Sans"},
    {"Segoe UI", "DejaVu Sans"},
    {"System", "DejaVu Sans"},
    {"Helvetica", "DejaVu Sans"},
    {"Times New Roman", "DejaVu Serif"},
    {"Times", "DejaVu Serif"},
    {"MS Serif", "DejaVu Serif"},
    {"Georgia", "DejaVu Serif"},
    {"Courier New", "DejaVu Sans Mono"},
    {"Courier", "DejaVu Sans Mono"},
    {"Lucida Console", "DejaVu Sans Mono"},
    {"Fixedsys", "DejaVu Sans Mono"},
    {"Terminal", "DejaVu Sans Mono"},
};

QString InstalledFace(const LOGFONTA& lf) {
  char face[LF_FACESIZE + 1] = {};
  std::memcpy(face, lf.lfFaceName, LF_FACESIZE);
  if (!face[0]) {
    const int family = lf.lfPitchAndFamily & 0xF0;
    if ((lf.lfPitchAndFamily & 3) == FIXED_PITCH || family == FF_MODERN) return "DejaVu Sans Mono";
    if (family == FF_ROMAN) return "DejaVu Serif";
    return "DejaVu Sans";
  }
  for (const FaceMapping& m : kFaces)
    if (strcasecmp(m.face, face) == 0) return m.installed;
  return QString::fromUtf8(face);
}

HFONT MakeFont(const LOGFONTA& lf, bool stock) {
  auto f = std::make_unique<FontObject>();
  f->logical = lf;
  f->font = FontFromLogical(lf);
  f->stock = stock;
  return static_cast<HFONT>(AddObject(std::move(f)));
}

LOGFONTA Logical(int height, int weight, const char* face) {
  LOGFONTA lf{};
  lf.lfHeight = height;
  lf.lfWeight = weight;
  lf.lfCharSet = ANSI_CHARSET;
  std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
  return lf;
}

}  // namespace

QFont FontFromLogical(const LOGFONTA& lf) {
  EnsureApplication();
  QFont font(InstalledFace(lf));
  font.setKerning(false);
  font.setHintingPreference(QFont::PreferFullHinting);
  font.setStyleStrategy(lf.lfQuality == NONANTIALIASED_QUALITY ? QFont::NoAntialias : QFont::PreferAntialias);
  font.setWeight(static_cast<QFont::Weight>(std::clamp<int>(lf.lfWeight ? lf.lfWeight : FW_NORMAL, 100, 900)));
  font.setItalic(lf.lfItalic != 0);
  font.setUnderline(lf.lfUnderline != 0);
  font.setStrikeOut(lf.lfStrikeOut != 0);
  int pixels = 13;
  if (lf.lfHeight < 0) {
    pixels = -lf.lfHeight;  // the character height (em)
  } else if (lf.lfHeight > 0) {
    // A positive height is the cell height (ascent + descent).
    QFont probe = font;
    probe.setPixelSize(100);
    const QFontMetricsF fm(probe);
    pixels = std::max(1, static_cast<int>(lf.lfHeight * 100.0 / (fm.ascent() + fm.descent()) + 0.5));
  }
  font.setPixelSize(std::max(pixels, 1));
  return font;
}

HFONT StockFont(int index) {
  static HFONT fonts[20] = {};
  static std::once_flag once;
  std::call_once(once, [] {
    const HFONT system = MakeFont(Logical(16, FW_BOLD, "System"), true);
    const HFONT fixed = MakeFont(Logical(-12, FW_NORMAL, "Courier New"), true);
    fonts[SYSTEM_FONT] = system;
    fonts[DEVICE_DEFAULT_FONT] = system;
    fonts[DEFAULT_GUI_FONT] = MakeFont(Logical(-11, FW_NORMAL, "MS Shell Dlg"), true);
    fonts[ANSI_VAR_FONT] = MakeFont(Logical(-11, FW_NORMAL, "MS Sans Serif"), true);
    fonts[ANSI_FIXED_FONT] = fixed;
    fonts[OEM_FIXED_FONT] = fixed;
    fonts[SYSTEM_FIXED_FONT] = fixed;
  });
  return index >= 0 && index < 20 ? fonts[index] : nullptr;
}

SIZE FontBaseUnits(HFONT font) {
  FontObject* f = AsObject<FontObject>(font, GdiKind::Font);
  if (!f) f = AsObject<FontObject>(StockFont(SYSTEM_FONT), GdiKind::Font);
  const QFontMetrics fm(f->font);
  const int alphabet = fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  return SIZE{(alphabet / 26 + 1) / 2, fm.ascent() + fm.descent()};
}

}  // namespace vrwin

using namespace vrwin;

HFONT CreateFontIndirectA(const LOGFONTA* font) { return font ? MakeFont(*font, false) : nullptr; }

HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic, DWORD underline,
                  DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision, DWORD quality,
                  DWORD pitchAndFamily, LPCSTR faceName) {
  LOGFONTA lf{};
  lf.lfHeight = height;
  lf.lfWidth = width;
  lf.lfEscapement = escapement;
  lf.lfOrientation = orientation;
  lf.lfWeight = weight;
  lf.lfItalic = static_cast<BYTE>(italic);
  lf.lfUnderline = static_cast<BYTE>(underline);
  lf.lfStrikeOut = static_cast<BYTE>(strikeOut);
  lf.lfCharSet = static_cast<BYTE>(charSet);
  lf.lfOutPrecision = static_cast<BYTE>(outPrecision);
  lf.lfClipPrecision = static_cast<BYTE>(clipPrecision);
  lf.lfQuality = static_cast<BYTE>(quality);
  lf.lfPitchAndFamily = static_cast<BYTE>(pitchAndFamily);
  if (faceName) std::strncpy(lf.lfFaceName, faceName, LF_FACESIZE - 1);
  return CreateFontIndirectA(&lf);
}

BOOL GetTextMetricsA(HDC dc, TEXTMETRICA* tm) {
  DeviceContext* d = FindDc(dc);
  if (!d || !tm) return FALSE;
  FontObject* f = CurrentFont(*d);
  const QFontMetrics fm(f->font);
  std::memset(tm, 0, sizeof *tm);
  tm->tmAscent = fm.ascent();
  tm->tmDescent = fm.descent();
  tm->tmHeight = fm.ascent() + fm.descent();
  tm->tmInternalLeading = std::max(0, tm->tmHeight - f->font.pixelSize());
  tm->tmExternalLeading = std::max(0, fm.leading());
  tm->tmAveCharWidth = fm.horizontalAdvance(QLatin1Char('x'));
  tm->tmMaxCharWidth = fm.maxWidth();
  tm->tmWeight = f->logical.lfWeight ? f->logical.lfWeight : FW_NORMAL;
  tm->tmDigitizedAspectX = 96;
  tm->tmDigitizedAspectY = 96;
  tm->tmFirstChar = 0x20;
  tm->tmLastChar = 0xFF;
  tm->tmDefaultChar = 0x1F;
  tm->tmBreakChar = 0x20;
  tm->tmItalic = f->logical.lfItalic;
  tm->tmUnderlined = f->logical.lfUnderline;
  tm->tmStruckOut = f->logical.lfStrikeOut;
  tm->tmPitchAndFamily = static_cast<BYTE>((QFontInfo(f->font).fixedPitch() ? 0 : 1) | 0x06);
  tm->tmCharSet = f->logical.lfCharSet;
  return TRUE;
}

int GetTextFaceA(HDC dc, int bufferMax, LPSTR face) {
  DeviceContext* d = FindDc(dc);
  if (!d) return 0;
  const std::string name = CurrentFont(*d)->logical.lfFaceName;
  if (!face) return static_cast<int>(name.size()) + 1;
  if (bufferMax <= 0) return 0;
  const size_t n = std::min(name.size(), static_cast<size_t>(bufferMax - 1));
  name.copy(face, n);
  face[n] = '\0';
  return static_cast<int>(n);
}

BOOL GetTextExtentPoint32A(HDC dc, LPCSTR text, int length, SIZE* size) {
  DeviceContext* d = FindDc(dc);
  if (!d || !size || (!text && length)) return FALSE;
  const QFontMetrics fm(CurrentFont(*d)->font);
  const QString s = QString::fromUtf8(text, length < 0 ? -1 : length);
  size->cx = fm.horizontalAdvance(s);
  size->cy = fm.ascent() + fm.descent();
  return TRUE;
}

BOOL ExtTextOutA(HDC dc, int x, int y, UINT options, const RECT* rect, LPCSTR text, UINT length, const INT*) {
  DeviceContext* d = FindDc(dc);
  if (!d) return FALSE;
  FontObject* f = CurrentFont(*d);
  const QFontMetrics fm(f->font);
  const QString s = QString::fromUtf8(text ? text : "", text ? static_cast<int>(length) : 0);
  const int width = fm.horizontalAdvance(s);
  const int height = fm.ascent() + fm.descent();
  const UINT align = d->state.textAlign;
  if (align & TA_UPDATECP) {
    x = d->state.position.x;
    y = d->state.position.y;
  }
  int left = x;
  if ((align & TA_CENTER) == TA_CENTER)
    left = x - width / 2;
  else if (align & TA_RIGHT)
    left = x - width;
  int top = y;
  if ((align & TA_BASELINE) == TA_BASELINE)
    top = y - fm.ascent();
  else if (align & TA_BOTTOM)
    top = y - height;
  if (align & TA_UPDATECP) d->state.position.x = (align & TA_RIGHT) ? left : left + width;
  const QColor textColor = ToQColor(d->state.textColor);
  const QColor bkColor = ToQColor(d->state.bkColor);
  const bool opaqueText = d->state.bkMode == OPAQUE;
  return PaintOn(*d, [&](QPainter& p) {
    if (rect && (options & ETO_OPAQUE))
      p.fillRect(QRect(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top), bkColor);
    if (rect && (options & ETO_CLIPPED))
      p.setClipRect(QRect(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top),
                    Qt::IntersectClip);
    if (opaqueText) p.fillRect(QRect(left, top, width, height), bkColor);
    p.setFont(f->font);
    p.setPen(textColor);
    p.drawText(QPoint(left, top + fm.ascent()), s);
  });
}

BOOL TextOutA(HDC dc, int x, int y, LPCSTR text, int length) {
  return ExtTextOutA(dc, x, y, 0, nullptr, text, static_cast<UINT>(std::max(length, 0)), nullptr);
}

int DrawTextA(HDC dc, LPCSTR text, int length, LPRECT rect, UINT format) {
  DeviceContext* d = FindDc(dc);
  if (!d || !rect) return 0;
  FontObject* f = CurrentFont(*d);
  const QString s = QString::fromUtf8(text ? text : "", text ? length : 0);
  const TextLayout layout = LayOutText(f->font, s, format, rect->right - rect->left);
  const int lineHeight = layout.lineHeight;
  const int total = static_cast<int>(layout.lines.size()) * lineHeight;
  if (format & DT_CALCRECT) {
    rect->right = rect->left + layout.width;
    rect->bottom = rect->top + total;
    return total;
  }
  int y = rect->top;
  if (format & DT_SINGLELINE) {
    if (format & DT_VCENTER)
      y = rect->top + (rect->bottom - rect->top - lineHeight) / 2;
    else if (format & DT_BOTTOM)
      y = rect->bottom - lineHeight;
  }
  const int result =
      (format & DT_SINGLELINE) && (format & (DT_VCENTER | DT_BOTTOM)) ? y - rect->top + lineHeight : total;
  const QColor textColor = ToQColor(d->state.textColor);
  const QColor bkColor = ToQColor(d->state.bkColor);
  const bool opaqueText = d->state.bkMode == OPAQUE;
  const QRect box(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top);
  PaintOn(*d, [&](QPainter& p) {
    if (!(format & DT_NOCLIP)) p.setClipRect(box, Qt::IntersectClip);
    p.setFont(f->font);
    int lineTop = y;
    for (const TextLine& line : layout.lines) {
      int x = rect->left;
      if (format & DT_CENTER)
        x = rect->left + (box.width() - line.width) / 2;
      else if (format & DT_RIGHT)
        x = rect->right - line.width;
      if (opaqueText) p.fillRect(QRect(x, lineTop, line.width, lineHeight), bkColor);
      DrawTextLine(p, layout, line, x, lineTop, textColor);
      lineTop += lineHeight;
    }
  });
  return result;
}
