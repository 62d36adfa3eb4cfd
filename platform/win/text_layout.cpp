#include "platform/win/text_layout.h"

#include <algorithm>

#include "platform/win/gdi.h"
#include "platform/win/text_engine.h"

namespace vrwin {
namespace {

// Code points of the text with the byte offset where each begins (one more
// entry: the end).
struct SourceText {
  std::u32string codes;
  std::vector<size_t> offsets;
};

SourceText Decode(const char* text, size_t length) {
  SourceText s;
  size_t at = 0;
  while (at < length) {
    // Decoding one character at a time keeps the offsets exact, invalid
    // bytes included.
    size_t end = at + 1;
    while (end < length && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80 && end - at < 4) ++end;
    const std::u32string one = DecodeText(text + at, end - at);
    s.codes += one[0];
    s.offsets.push_back(at);
    at = one.size() == 1 ? end : at + 1;
  }
  s.offsets.push_back(length);
  return s;
}

bool IsFullWidthBreak(char32_t c) {
  return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
         (c >= 0xFF00 && c <= 0xFF60) || (c >= 0x20000 && c <= 0x3FFFD);
}

// A paragraph with prefixes removed; `source` maps each character to its
// index in the decoded text.
struct Paragraph {
  std::u32string text;
  std::vector<size_t> source;
  size_t end = 0;  // index after the paragraph and its line end
  int underline = -1;
};

void StripPrefixes(Paragraph& p, bool keepUnderline) {
  std::u32string out;
  std::vector<size_t> source;
  for (size_t i = 0; i < p.text.size(); ++i) {
    if (p.text[i] != U'&') {
      out += p.text[i];
      source.push_back(p.source[i]);
      continue;
    }
    if (i + 1 >= p.text.size()) break;
    if (p.text[i + 1] == U'&') {
      out += U'&';
      source.push_back(p.source[i]);
      ++i;
      continue;
    }
    if (keepUnderline && p.underline < 0) p.underline = static_cast<int>(out.size());
  }
  p.text = std::move(out);
  p.source = std::move(source);
}

std::vector<Paragraph> SplitParagraphs(const std::u32string& codes, bool single) {
  std::vector<Paragraph> paragraphs(1);
  for (size_t i = 0; i < codes.size(); ++i) {
    const char32_t c = codes[i];
    if (c != U'\r' && c != U'\n') {
      paragraphs.back().text += c;
      paragraphs.back().source.push_back(i);
      continue;
    }
    if (single) continue;
    if (c == U'\r' && i + 1 < codes.size() && codes[i + 1] == U'\n') ++i;
    paragraphs.back().end = i + 1;
    paragraphs.emplace_back();
  }
  paragraphs.back().end = codes.size();
  return paragraphs;
}

struct Range {
  size_t start;
  size_t end;
  size_t next;  // where the following line starts (blanks at the wrap skipped)
};

std::vector<Range> WrapParagraph(const TextLayout& layout, const std::u32string& p, int maxWidth, bool breakFullWidth,
                                 bool breakLongWords) {
  std::vector<Range> ranges;
  const size_t n = p.size();
  size_t lineStart = 0, lineEnd = 0, i = 0;
  bool hasWord = false;
  while (i < n) {
    size_t ws = i;
    while (ws < n && p[ws] == U' ') ++ws;
    if (ws == n) break;
    size_t we = ws;
    // A full-width character is a word of its own unless asked otherwise.
    if (breakFullWidth && IsFullWidthBreak(p[we]))
      ++we;
    else
      while (we < n && p[we] != U' ' && !(breakFullWidth && IsFullWidthBreak(p[we]))) ++we;
    if (!hasWord || MeasureLinePiece(layout, std::u32string_view(p).substr(lineStart, we - lineStart)) <= maxWidth) {
      lineEnd = we;
    } else {
      ranges.push_back({lineStart, lineEnd, ws});
      lineStart = ws;
      lineEnd = we;
    }
    hasWord = true;
    // As in a multi-line edit field, a word wider than a whole line is
    // broken where the line is full: after its last hyphen that fits, else
    // after the last character that fits (one at least).
    while (breakLongWords && maxWidth > 0 && lineEnd - lineStart > 1 &&
           MeasureLinePiece(layout, std::u32string_view(p).substr(lineStart, lineEnd - lineStart)) > maxWidth) {
      size_t cut = lineStart + 1;
      while (cut + 1 < lineEnd &&
             MeasureLinePiece(layout, std::u32string_view(p).substr(lineStart, cut + 1 - lineStart)) <= maxWidth)
        ++cut;
      for (size_t hyphen = cut; hyphen > lineStart + 1; --hyphen)
        if (p[hyphen - 1] == U'-') {
          cut = hyphen;
          break;
        }
      ranges.push_back({lineStart, cut, cut});
      lineStart = cut;
    }
    i = we;
  }
  ranges.push_back({lineStart, std::max(lineEnd, lineStart), n});
  return ranges;
}

}  // namespace

int MeasureLinePiece(const TextLayout& layout, std::u32string_view piece) {
  int x = 0;
  for (char32_t c : piece) {
    if (c == U'\t' && layout.tabWidth)
      x = (x / layout.tabWidth + 1) * layout.tabWidth;
    else
      x += layout.font->GetAdvance(c);
  }
  return x;
}

namespace {

// A path too wide for the line: the file name is kept and the folders are
// cut from their end, "..." standing for what went; when even the name
// alone does not fit, "..." and the name.
std::u32string ShortenPath(const TextLayout& layout, const std::u32string& path, int maxWidth) {
  const std::u32string dots = U"...";
  const size_t slash = path.find_last_of(U"\\/");
  if (slash == std::u32string::npos) return path;
  const std::u32string name = path.substr(slash);
  std::u32string folders = path.substr(0, slash);
  while (!folders.empty() && MeasureLinePiece(layout, folders + dots + name) > maxWidth) folders.pop_back();
  return folders + dots + name;
}

}  // namespace

std::vector<TextRun> LineRuns(const TextLayout& layout, const TextLine& line) {
  std::vector<TextRun> runs;
  const std::u32string_view text(line.text);
  if (!layout.tabWidth) {
    runs.push_back({text, 0});
    return runs;
  }
  int x = 0;
  size_t start = 0;
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && text[i] != U'\t') continue;
    const std::u32string_view run = text.substr(start, i - start);
    runs.push_back({run, x});
    x += layout.font->Measure(run);
    if (i < text.size()) x = (x / layout.tabWidth + 1) * layout.tabWidth;
    start = i + 1;
  }
  return runs;
}

TextLayout LayOutText(const TextFont& font, const char* text, size_t length, unsigned format, int maxWidth,
                      int tabStop) {
  TextLayout layout;
  layout.font = &font;
  const TextFontMetrics& m = font.GetMetrics();
  layout.ascent = m.ascent;
  layout.lineHeight = m.height + ((format & DT_EXTERNALLEADING) ? m.externalLeading : 0);
  if (format & DT_EXPANDTABS) layout.tabWidth = std::max(1, tabStop) * std::max(1, m.aveCharWidth);

  const SourceText source = Decode(text ? text : "", text ? length : 0);
  std::vector<Paragraph> paragraphs = SplitParagraphs(source.codes, (format & DT_SINGLELINE) != 0);
  const bool wrap = (format & DT_WORDBREAK) && !(format & DT_SINGLELINE);
  const bool prefixes = !(format & DT_NOPREFIX);
  bool underlineUsed = false;

  for (Paragraph& p : paragraphs) {
    if (prefixes) StripPrefixes(p, !(format & DT_HIDEPREFIX) && !underlineUsed);
    if (p.underline >= 0) underlineUsed = true;
    std::vector<Range> ranges;
    if (wrap)
      ranges =
          WrapParagraph(layout, p.text, maxWidth, !(format & DT_NOFULLWIDTHCHARBREAK), (format & DT_EDITCONTROL) != 0);
    else
      ranges.push_back({0, p.text.size(), p.text.size()});
    for (const Range& r : ranges) {
      TextLine line;
      line.text = p.text.substr(r.start, r.end - r.start);
      const size_t next = r.next < p.text.size() ? p.source[r.next] : p.end;
      line.sourceEnd = source.offsets[std::min(next, source.codes.size())];
      if (p.underline >= static_cast<int>(r.start) && p.underline < static_cast<int>(r.end))
        line.underline = p.underline - static_cast<int>(r.start);
      line.width = MeasureLinePiece(layout, line.text);
      if ((format & DT_PATH_ELLIPSIS) && line.width > maxWidth) {
        line.text = ShortenPath(layout, line.text, maxWidth);
        line.underline = -1;
        line.width = MeasureLinePiece(layout, line.text);
      }
      if ((format & DT_END_ELLIPSIS) && line.width > maxWidth) {
        const std::u32string dots = U"...";
        std::u32string cut = line.text;
        while (!cut.empty() && MeasureLinePiece(layout, cut + dots) > maxWidth) cut.pop_back();
        line.text = cut + dots;
        if (line.underline >= static_cast<int>(cut.size())) line.underline = -1;
        line.width = MeasureLinePiece(layout, line.text);
      }
      layout.width = std::max(layout.width, line.width);
      layout.lines.push_back(std::move(line));
    }
  }
  return layout;
}

}  // namespace vrwin
