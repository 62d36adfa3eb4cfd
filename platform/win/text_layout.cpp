#include "platform/win/text_layout.h"

#include <QFontMetrics>
#include <QPainter>

#include "platform/win/gdi.h"

namespace vrwin {
namespace {

// Removes prefix characters: "&&" is "&", "&x" underlines x (the first one).
QString StripPrefixes(const QString& in, bool keepUnderline, int* underline) {
  QString out;
  out.reserve(in.size());
  *underline = -1;
  for (int i = 0; i < in.size(); ++i) {
    if (in[i] != QLatin1Char('&')) {
      out += in[i];
      continue;
    }
    if (i + 1 >= in.size()) break;
    if (in[i + 1] == QLatin1Char('&')) {
      out += QLatin1Char('&');
      ++i;
      continue;
    }
    if (keepUnderline && *underline < 0) *underline = static_cast<int>(out.size());
  }
  return out;
}

}  // namespace

int MeasureLinePiece(const TextLayout& layout, const QString& piece) {
  const QFontMetrics fm(layout.font);
  if (!layout.tabWidth || !piece.contains(QLatin1Char('\t'))) return fm.horizontalAdvance(piece);
  int x = 0;
  int start = 0;
  for (int i = 0; i <= piece.size(); ++i) {
    if (i < piece.size() && piece[i] != QLatin1Char('\t')) continue;
    x += fm.horizontalAdvance(piece.mid(start, i - start));
    if (i < piece.size()) x = (x / layout.tabWidth + 1) * layout.tabWidth;
    start = i + 1;
  }
  return x;
}

TextLayout LayOutText(const QFont& font, const QString& text, unsigned format, int maxWidth) {
  TextLayout layout;
  layout.font = font;
  const QFontMetrics fm(font);
  layout.ascent = fm.ascent();
  layout.lineHeight = fm.ascent() + fm.descent() + ((format & DT_EXTERNALLEADING) ? std::max(0, fm.leading()) : 0);
  if (format & DT_EXPANDTABS) layout.tabWidth = 8 * std::max(1, fm.horizontalAdvance(QLatin1Char('x')));

  QStringList paragraphs;
  if (format & DT_SINGLELINE) {
    QString one = text;
    one.remove(QLatin1Char('\r'));
    one.remove(QLatin1Char('\n'));
    paragraphs << one;
  } else {
    QString normalized = text;
    normalized.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    normalized.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    paragraphs = normalized.split(QLatin1Char('\n'));
  }
  const bool wrap = (format & DT_WORDBREAK) && !(format & DT_SINGLELINE);
  const bool prefixes = !(format & DT_NOPREFIX);
  bool underlineUsed = false;

  for (const QString& raw : paragraphs) {
    int underline = -1;
    const QString p = prefixes ? StripPrefixes(raw, !(format & DT_HIDEPREFIX) && !underlineUsed, &underline) : raw;
    if (underline >= 0) underlineUsed = true;
    std::vector<std::pair<int, int>> ranges;
    if (!wrap) {
      ranges.emplace_back(0, p.size());
    } else {
      const int n = static_cast<int>(p.size());
      int lineStart = 0, lineEnd = 0, i = 0;
      bool hasWord = false;
      while (i < n) {
        int ws = i;
        while (ws < n && p[ws] == QLatin1Char(' ')) ++ws;
        if (ws == n) break;
        int we = ws;
        while (we < n && p[we] != QLatin1Char(' ')) ++we;
        if (!hasWord || MeasureLinePiece(layout, p.mid(lineStart, we - lineStart)) <= maxWidth) {
          lineEnd = we;
        } else {
          ranges.emplace_back(lineStart, lineEnd);
          lineStart = ws;
          lineEnd = we;
        }
        hasWord = true;
        i = we;
      }
      ranges.emplace_back(lineStart, std::max(lineEnd, lineStart));
    }
    for (const auto& [start, end] : ranges) {
      TextLine line;
      line.text = p.mid(start, end - start);
      if (underline >= start && underline < end) line.underline = underline - start;
      line.width = MeasureLinePiece(layout, line.text);
      if ((format & DT_END_ELLIPSIS) && line.width > maxWidth) {
        const QString dots = QStringLiteral("...");
        QString cut = line.text;
        while (!cut.isEmpty() && MeasureLinePiece(layout, cut + dots) > maxWidth) cut.chop(1);
        line.text = cut + dots;
        if (line.underline >= cut.size()) line.underline = -1;
        line.width = MeasureLinePiece(layout, line.text);
      }
      layout.width = std::max(layout.width, line.width);
      layout.lines.push_back(line);
    }
  }
  return layout;
}

void DrawTextLine(QPainter& painter, const TextLayout& layout, const TextLine& line, int x, int top,
                  const QColor& color) {
  const QFontMetrics fm(layout.font);
  const int baseline = top + layout.ascent;
  painter.setPen(color);
  if (!layout.tabWidth || !line.text.contains(QLatin1Char('\t'))) {
    painter.drawText(QPoint(x, baseline), line.text);
  } else {
    int at = 0;
    int start = 0;
    for (int i = 0; i <= line.text.size(); ++i) {
      if (i < line.text.size() && line.text[i] != QLatin1Char('\t')) continue;
      const QString run = line.text.mid(start, i - start);
      painter.drawText(QPoint(x + at, baseline), run);
      at += fm.horizontalAdvance(run);
      if (i < line.text.size()) at = (at / layout.tabWidth + 1) * layout.tabWidth;
      start = i + 1;
    }
  }
  if (line.underline >= 0 && line.underline < line.text.size()) {
    const int ux = x + MeasureLinePiece(layout, line.text.left(line.underline));
    const int uw = fm.horizontalAdvance(line.text[line.underline]);
    painter.fillRect(QRect(ux, baseline + 1, uw, 1), color);
  }
}

}  // namespace vrwin
