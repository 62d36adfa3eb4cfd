// 8-bit text (UTF-8) in a growable byte array. The count includes the
// terminating NUL, so the text length is the count minus 1. Lengths and
// positions are in bytes.
#pragma once

#include <cstdarg>
#include <type_traits>

#include "core/buffer.h"

class CTAFStoreNode;

class ClString : public ClBuffer {
 public:
  ClString();
  ClString(const char* text);  // NOLINT: a C string converts implicitly
  ClString(const ClString& other);
  ClString(ClString&& other) noexcept;
  // Formatted printf-style (with at least one argument; a lone text is
  // copied, not formatted).
  template <typename First, typename... Rest>
  ClString(const char* format, First first, Rest... rest) : ClBuffer(10) {
    // Objects cannot travel through '...': pass GetText() for a ClString.
    static_assert(std::is_scalar_v<First> && (std::is_scalar_v<Rest> && ...),
                  "format arguments must be numbers or pointers");
    Format(format, first, rest...);
  }
  // The text of a string-table id.
  explicit ClString(UINT id);

  ClString& operator=(const ClString& other);
  ClString& operator=(ClString&& other) noexcept;
  ClString& operator=(const char* text);

  const char* GetText() const { return m_data ? reinterpret_cast<const char*>(m_data) : ""; }
  char* GetBuffer() { return reinterpret_cast<char*>(m_data); }
  operator const char*() const { return GetText(); }  // NOLINT: used where C strings are
  UINT GetLength() const { return m_count ? m_count - 1 : 0; }
  bool IsEmpty() const { return GetLength() == 0; }

  // Sets the text to a copy of the source.
  void Assign(const char* source);
  void Assign(const ClString& source);
  // Writes at most n characters of the source (position cut to the length)
  // and ends the text after them.
  void Assign(UINT position, const char* source, UINT n);
  void Append(const char* text);

  // Text "" keeping the block; always true. Replaces the array's RemoveAll.
  BOOL Empty();
  int RemoveAll() override { return Empty(); }

  // ASCII letters only; multi-byte sequences stay as they are.
  void MakeLower();
  // Ends the text at the position when it lies inside the text.
  void Truncate(UINT position);
  // Removes trailing ASCII white space.
  void TrimRight();
  // out = the text from the position, `length` bytes or all to the end when
  // negative; "" when the position is at or past the end.
  ClString& Mid(UINT position, int length, ClString& out) const;

  // Path parts; '\\' and '/' both separate folders.
  void FileName(ClString& out, BOOL withExtension) const;
  ClString& GetFileName(ClString& out, BOOL withExtension) const;
  // The text up to and including the last separator, else up to and
  // including the last ':', else "".
  void Folder(ClString& out) const;

  // Text of a string-table id (its low 16 bits) of the module; true when it
  // is not empty.
  BOOL LoadString(UINT id);
  BOOL Format(const char* format, ...) __attribute__((format(printf, 2, 3)));
  BOOL FormatV(const char* format, va_list arguments) __attribute__((format(printf, 2, 0)));

  // The string value of that name in a value-store node; false, with the
  // string unchanged, when it is missing or cannot be read whole.
  BOOL ReadValue(CTAFStoreNode* node, const char* name);
  // First the value "<name>.<language as %04x>" (the system default language
  // when the id's low 16 bits are 0), then the plain name.
  BOOL ReadLocalizedValue(CTAFStoreNode* node, const char* name, LANGID language);

  // Finds the pattern (literal segments separated by '*', case-sensitive,
  // each segment at its first occurrence) in the text; returns the match
  // start and its length in outLength, or null.
  static const char* FindWildcard(const char* text, const char* pattern, UINT* outLength);
  BOOL MatchWildcard(const char* pattern) const;

  // Lines of title texts. Lines are separated by '\n' (CR LF in titles).
  UINT CountLines() const;
  // out = lineCount lines (0: all) from firstLine (numbered from 1).
  ClString& GetLines(ClString& out, UINT firstLine, UINT lineCount) const;
  // Characters and word ends of a line (0-based index).
  int CountChars(UINT line) const;
  int CountWords(UINT line) const;
  // Puts '\r' before every '\n' that has none.
  void ToCRLF();

 private:
  friend class ClException;
  // A string without a block, reading as "": what an exception holds before
  // it has text, so that making one needs no memory.
  struct NoBlock {};
  explicit ClString(NoBlock) : ClBuffer(1) {}

  bool Overlaps(const char* text) const;
  void SetText(const char* source, UINT length);
};
