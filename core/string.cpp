#include "core/string.h"

#include <locale.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/ascii.h"
#include "core/module_instance.h"

ClString::ClString() : ClBuffer(1) { SetText("", 0); }

ClString::ClString(const char* text) : ClBuffer(1) { Assign(text); }

ClString::ClString(const ClString& other) : ClBuffer(10) { SetAt(0, other.m_data, other.m_count); }

ClString::ClString(ClString&& other) noexcept : ClBuffer(std::move(other)) {}

ClString::ClString(UINT id) : ClBuffer(1) {
  SetText("", 0);
  LoadString(id);
}

ClString& ClString::operator=(const ClString& other) {
  if (this != &other) Assign(other);
  return *this;
}

ClString& ClString::operator=(ClString&& other) noexcept {
  ClBuffer::operator=(std::move(other));
  return *this;
}

ClString& ClString::operator=(const char* text) {
  Assign(text);
  return *this;
}

bool ClString::Overlaps(const char* text) const {
  const auto address = reinterpret_cast<uintptr_t>(text);
  const auto begin = reinterpret_cast<uintptr_t>(m_data);
  return m_data && address >= begin && address < begin + m_capacity;
}

void ClString::SetText(const char* source, UINT length) {
  if (Overlaps(source)) {
    // Part of this string: move it into place before the block may shrink.
    std::memmove(m_data, source, length);
    SetCount(length + 1);
  } else {
    SetCount(length + 1);
    if (length) std::memcpy(m_data, source, length);
  }
  m_data[length] = 0;
}

void ClString::Assign(const char* source) {
  if (!source) source = "";
  SetText(source, static_cast<UINT>(std::strlen(source)));
}

void ClString::Assign(const ClString& source) {
  if (&source != this) SetText(source.GetText(), source.GetLength());
}

void ClString::Assign(UINT position, const char* source, UINT n) {
  if (!source) source = "";
  n = static_cast<UINT>(strnlen(source, n));
  position = std::min(position, GetLength());
  ClBuffer ownCopy(1);
  if (Overlaps(source)) {
    ownCopy.SetAt(0, reinterpret_cast<const BYTE*>(source), n);
    source = reinterpret_cast<const char*>(ownCopy.GetData());
  }
  SetCount(position + n + 1);
  if (n) std::memcpy(m_data + position, source, n);
  m_data[position + n] = 0;
}

void ClString::Append(const char* text) {
  if (!text || !*text) return;
  if (m_count == 0) SetText("", 0);
  InsertAt(GetLength(), reinterpret_cast<const BYTE*>(text), static_cast<UINT>(std::strlen(text)));
}

BOOL ClString::Empty() {
  if (m_data) {
    m_count = 1;  // the block stays for the next text
    m_data[0] = 0;
  } else {
    SetText("", 0);
  }
  return TRUE;
}

void ClString::MakeLower() {
  for (UINT i = 0; i < GetLength(); ++i)
    if (m_data[i] >= 'A' && m_data[i] <= 'Z') m_data[i] = static_cast<BYTE>(m_data[i] - 'A' + 'a');
}

void ClString::Truncate(UINT position) {
  if (position >= GetLength()) return;
  m_data[position] = 0;
  SetCount(position + 1);
}

void ClString::TrimRight() {
  UINT length = GetLength();
  while (length > 0 && IsAsciiSpace(static_cast<char>(m_data[length - 1]))) --length;
  Truncate(length);
}

ClString& ClString::Mid(UINT position, int length, ClString& out) const {
  const UINT textLength = GetLength();
  if (position >= textLength) {
    out.Assign("");
    return out;
  }
  const UINT available = textLength - position;
  const UINT n = length < 0 ? available : std::min(static_cast<UINT>(length), available);
  out.Assign(0, GetText() + position, n);
  return out;
}

namespace {

// Numbers are formatted the same whatever locale the process runs in: the
// classic locale is in force on this thread while a text is formatted.
class ClassicLocaleScope {
 public:
  ClassicLocaleScope() {
    static const locale_t classic = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    m_previous = classic ? uselocale(classic) : static_cast<locale_t>(nullptr);
  }
  ~ClassicLocaleScope() {
    if (m_previous) uselocale(m_previous);
  }
  ClassicLocaleScope(const ClassicLocaleScope&) = delete;
  ClassicLocaleScope& operator=(const ClassicLocaleScope&) = delete;

 private:
  locale_t m_previous;
};

}  // namespace

BOOL ClString::LoadString(UINT id) {
  // Larger buffers are tried while the text fills the one given.
  UINT offset = 0;
  int length = 0;
  for (;;) {
    SetCount(offset + 256);
    length = ClModuleInstance::LoadString(id & 0xFFFF, GetBuffer(), static_cast<int>(offset + 256));
    if (length < static_cast<int>(offset + 255)) break;
    offset += 256;
  }
  SetCount(static_cast<UINT>(length) + 1);
  m_data[length] = 0;
  return length > 0;
}

BOOL ClString::Format(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  const BOOL result = FormatV(format, arguments);
  va_end(arguments);
  return result;
}

BOOL ClString::FormatV(const char* format, va_list arguments) {
  if (!format) {
    Empty();
    return FALSE;
  }
  // Buffer sizes double from twice the format's length (at least 256) while
  // they stay below 65,536; a text that fits none of them fails. The text is
  // made apart from this string, whose own text may be an argument.
  constexpr size_t kSizeLimit = 65536;
  size_t size = std::max<size_t>(2 * std::strlen(format), 256);
  char local[256];
  ClBuffer large(1);
  const ClassicLocaleScope classicLocale;
  while (size < kSizeLimit) {
    char* buffer = local;
    if (size > sizeof local) {
      large.SetCount(static_cast<UINT>(size));
      buffer = reinterpret_cast<char*>(large.GetData());
    }
    va_list pass;
    va_copy(pass, arguments);
    const int length = std::vsnprintf(buffer, size, format, pass);
    va_end(pass);
    if (length < 0) break;
    if (static_cast<size_t>(length) < size) {
      if (length == 0) break;
      SetText(buffer, static_cast<UINT>(length));
      return TRUE;
    }
    // Sizes that cannot hold the text are not worth a pass.
    while (size <= static_cast<size_t>(length)) size *= 2;
  }
  Empty();
  return FALSE;
}
