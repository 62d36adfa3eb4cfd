// Wildcard matching and the line and word counts of title texts.
#include <cstring>

#include "core/ascii.h"
#include "core/string.h"

namespace {

// First occurrence of the segment (length bytes) in the text, or null.
const char* FindSegment(const char* text, const char* segment, size_t length) {
  for (const char* p = std::strchr(text, segment[0]); p; p = std::strchr(p + 1, segment[0]))
    if (std::strncmp(p, segment, length) == 0) return p;
  return nullptr;
}

// The bytes of line `line` (0-based, lines end at '\n'), its line break
// not included. False when the text has no such line.
bool FindLine(const char* text, UINT line, const char** begin, const char** end) {
  const char* p = text;
  for (UINT i = 0; i < line; ++i) {
    p = std::strchr(p, '\n');
    if (!p) return false;
    ++p;
  }
  const char* lineEnd = std::strchr(p, '\n');
  if (!lineEnd) lineEnd = p + std::strlen(p);
  if (lineEnd > p && lineEnd[-1] == '\r') --lineEnd;
  *begin = p;
  *end = lineEnd;
  return true;
}

}  // namespace

const char* ClString::FindWildcard(const char* text, const char* pattern, UINT* outLength) {
  UINT ignored;
  if (!outLength) outLength = &ignored;
  *outLength = 0;
  if (!text || !pattern) return nullptr;
  const char* star = std::strchr(pattern, '*');
  const size_t segmentLength = star ? static_cast<size_t>(star - pattern) : std::strlen(pattern);
  const char* match = text;
  if (segmentLength) {
    match = FindSegment(text, pattern, segmentLength);
    if (!match) return nullptr;
  }
  if (!star) {
    *outLength = static_cast<UINT>(segmentLength);
  } else if (star[1] == '\0') {
    *outLength = static_cast<UINT>(std::strlen(match));
  } else {
    // The rest of the pattern from just behind the segment; no backtracking.
    UINT innerLength = 0;
    const char* inner = FindWildcard(match + segmentLength, star + 1, &innerLength);
    if (!inner) return nullptr;
    *outLength = static_cast<UINT>(inner + innerLength - match);
  }
  return match;
}

BOOL ClString::MatchWildcard(const char* pattern) const {
  UINT length = 0;
  return FindWildcard(GetText(), pattern, &length) == GetText() && length == GetLength();
}

UINT ClString::CountLines() const {
  if (IsEmpty()) return 0;
  UINT lines = 1;
  for (UINT i = 1; i < GetLength(); ++i)
    if (m_data[i] == '\n') ++lines;
  return lines;
}

ClString& ClString::GetLines(ClString& out, UINT firstLine, UINT lineCount) const {
  const char* start = GetText();
  for (UINT line = 1; line < firstLine; ++line) {
    start = std::strchr(start, '\n');
    if (!start) {
      out.Assign("");
      return out;
    }
    ++start;
  }
  // The lines asked for end at the lineCount-th '\r' (their CR LF breaks).
  const char* end = start + std::strlen(start);
  if (lineCount) {
    const char* p = start;
    for (UINT i = 0; i < lineCount && p; ++i) {
      p = std::strchr(p, '\r');
      if (p && i + 1 == lineCount) end = p;
      if (p) ++p;
    }
  }
  out.Assign(0, start, static_cast<UINT>(end - start));
  return out;
}

int ClString::CountChars(UINT line) const {
  const char* begin;
  const char* end;
  if (!FindLine(GetText(), line, &begin, &end)) return 0;
  int count = 0;
  for (const char* p = begin; p < end; ++p)
    if ((static_cast<unsigned char>(*p) & 0xC0) != 0x80) ++count;  // UTF-8 sequences count once
  return count;
}

int ClString::CountWords(UINT line) const {
  const char* begin;
  const char* end;
  if (!FindLine(GetText(), line, &begin, &end)) return 0;
  int words = 0;
  for (const char* p = begin; p < end; ++p)
    if (!IsAsciiSpace(*p) && (p + 1 == end || IsAsciiSpace(p[1]))) ++words;
  return words;
}

void ClString::ToCRLF() {
  const UINT length = GetLength();
  UINT missing = 0;
  for (UINT i = 0; i < length; ++i)
    if (m_data[i] == '\n' && (i == 0 || m_data[i - 1] != '\r')) ++missing;
  if (!missing) return;
  SetCount(length + missing + 1);
  // Fill from the end so every byte moves once.
  UINT to = length + missing;
  m_data[to] = 0;
  for (UINT from = length; from-- > 0;) {
    m_data[--to] = m_data[from];
    if (m_data[from] == '\n' && (from == 0 || m_data[from - 1] != '\r')) m_data[--to] = '\r';
  }
}
