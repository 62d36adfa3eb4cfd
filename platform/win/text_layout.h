// Line layout for DrawText: prefix characters, line breaks, word wrapping,
// tab expansion and end ellipsis, computed once and used both to measure
// (DT_CALCRECT) and to draw, so the two always agree.
#pragma once

#include <string>
#include <vector>

namespace vrwin {

class TextFont;

struct TextLine {
  std::u32string text;
  int width = 0;
  int underline = -1;  // index of the mnemonic character, or -1
  // Bytes of the source text up to the end of this line, counting the
  // blanks at a wrap and one line end.
  size_t sourceEnd = 0;
};

struct TextLayout {
  std::vector<TextLine> lines;
  int width = 0;  // widest line
  int lineHeight = 0;
  int ascent = 0;
  int tabWidth = 0;  // 0: tabs are not expanded
  const TextFont* font = nullptr;
};

// Tabs stop every this many average character widths unless told otherwise.
constexpr int kDefaultTabStop = 8;

// Lays out `length` bytes of UTF-8 `text`; tabs stop every `tabStop`
// average character widths.
TextLayout LayOutText(const TextFont& font, const char* text, size_t length, unsigned format, int maxWidth,
                      int tabStop = kDefaultTabStop);
// Advance of a piece of a line, with the layout's tab stops.
int MeasureLinePiece(const TextLayout& layout, std::u32string_view piece);
// Where each drawn run of a line starts, relative to the line's left end.
struct TextRun {
  std::u32string_view text;
  int x = 0;
};
std::vector<TextRun> LineRuns(const TextLayout& layout, const TextLine& line);

}  // namespace vrwin
