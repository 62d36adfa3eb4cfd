// Line layout for DrawText: prefix characters, line breaks, word wrapping,
// tab expansion and end ellipsis, computed once and used both to measure
// (DT_CALCRECT) and to draw, so the two always agree.
#pragma once

#include <QColor>
#include <QFont>
#include <QString>

#include <vector>

class QPainter;

namespace vrwin {

struct TextLine {
  QString text;
  int width = 0;
  int underline = -1;  // index of the mnemonic character, or -1
};

struct TextLayout {
  std::vector<TextLine> lines;
  int width = 0;  // widest line
  int lineHeight = 0;
  int ascent = 0;
  int tabWidth = 0;  // 0: tabs are not expanded
  QFont font;
};

TextLayout LayOutText(const QFont& font, const QString& text, unsigned format, int maxWidth);
// Advance of a piece of a line, with the layout's tab stops.
int MeasureLinePiece(const TextLayout& layout, const QString& piece);
void DrawTextLine(QPainter& painter, const TextLayout& layout, const TextLine& line, int x, int top,
                  const QColor& color);

}  // namespace vrwin
