#include "platform/win/dialog_template.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/win/dialog_template_format.h"
#include "platform/win/utf.h"

namespace vrwin {
namespace {

// Reads little pieces of a template, keeping track of alignment relative
// to its start. Templates from memory the program built come without a
// size (strings end at their terminator); a template of known size is never
// read past its end: a read that would is marked and gives zeros.
class Reader {
 public:
  Reader(const void* data, size_t size) : m_base(static_cast<const unsigned char*>(data)), m_size(size) {}
  WORD Word() {
    WORD v = 0;
    if (Take(2)) std::memcpy(&v, m_base + m_at - 2, 2);
    return v;
  }
  DWORD Dword() {
    DWORD v = 0;
    if (Take(4)) std::memcpy(&v, m_base + m_at - 4, 4);
    return v;
  }
  short Short() { return static_cast<short>(Word()); }
  BYTE Byte() { return Take(1) ? m_base[m_at - 1] : 0; }
  std::string String() {
    std::string s;
    // Bounded generously: no dialog string is longer.
    const size_t words = std::min<size_t>(kMaxStringWords, Remaining() / 2);
    const WORD* start = reinterpret_cast<const WORD*>(m_base + m_at);
    const WORD* end = ReadUtf16String(start, start + words, &s);
    m_at += reinterpret_cast<const unsigned char*>(end) - reinterpret_cast<const unsigned char*>(start);
    // A string that runs to the end of a sized template has no terminator.
    if (end == start + words && words < kMaxStringWords) m_overrun = true;
    return s;
  }
  NameOrOrdinal NameOrNumber() {
    NameOrOrdinal n;
    if (Remaining() < 2) {
      m_overrun = true;
      return n;
    }
    WORD first;
    std::memcpy(&first, m_base + m_at, 2);
    if (first == 0) {
      m_at += 2;
    } else if (first == dialog_format::kOrdinalMark) {
      m_at += 2;
      n.ordinal = Word();
    } else {
      n.text = String();
    }
    return n;
  }
  void AlignDword() { m_at = std::min((m_at + 3) & ~static_cast<size_t>(3), m_size); }
  // The next `n` bytes, or null when the template ends before them.
  const unsigned char* Bytes(size_t n) { return Take(n) ? m_base + m_at - n : nullptr; }
  bool Overrun() const { return m_overrun; }

 private:
  static constexpr size_t kMaxStringWords = 65536;

  size_t Remaining() const { return m_size - m_at; }
  bool Take(size_t n) {
    if (n > Remaining()) {
      m_overrun = true;
      m_at = m_size;
      return false;
    }
    m_at += n;
    return true;
  }

  const unsigned char* m_base;
  size_t m_size;
  size_t m_at = 0;
  bool m_overrun = false;
};

std::string PredefinedClass(const NameOrOrdinal& n) {
  if (const char* name = dialog_format::BuiltinClassName(n.ordinal)) return name;
  return n.ordinal >= 0 ? "#" + std::to_string(n.ordinal) : n.text;
}

}  // namespace

bool ParseDialogTemplate(const void* data, DialogTemplate* out) {
  return ParseDialogTemplate(data, SIZE_MAX - reinterpret_cast<uintptr_t>(data), out);
}

bool ParseDialogTemplate(const void* data, size_t size, DialogTemplate* out) {
  if (!data || !out || size < 4) return false;
  Reader r(data, size);
  DialogTemplate t;
  WORD count = 0;
  WORD version, signature;
  std::memcpy(&version, data, 2);
  std::memcpy(&signature, static_cast<const unsigned char*>(data) + 2, 2);
  t.extended = version == dialog_format::kExtendedVersion && signature == dialog_format::kExtendedSignature;
  if (t.extended) {
    r.Bytes(4);
    t.helpId = r.Dword();
    t.exStyle = r.Dword();
    t.style = r.Dword();
  } else {
    t.style = r.Dword();
    t.exStyle = r.Dword();
  }
  count = r.Word();
  t.x = r.Short();
  t.y = r.Short();
  t.cx = r.Short();
  t.cy = r.Short();
  t.menu = r.NameOrNumber();
  t.className = r.NameOrNumber();
  t.title = r.String();
  if (t.style & DS_SETFONT) {
    t.hasFont = true;
    t.pointSize = r.Word();
    if (t.extended) {
      t.weight = r.Word();
      t.italic = r.Byte();
      t.charset = r.Byte();
    }
    t.face = r.String();
  }
  for (WORD i = 0; i < count; ++i) {
    r.AlignDword();
    DialogItemTemplate item;
    if (t.extended) {
      item.helpId = r.Dword();
      item.exStyle = r.Dword();
      item.style = r.Dword();
    } else {
      item.style = r.Dword();
      item.exStyle = r.Dword();
    }
    item.x = r.Short();
    item.y = r.Short();
    item.cx = r.Short();
    item.cy = r.Short();
    item.id = t.extended ? r.Dword() : r.Word();
    item.className = PredefinedClass(r.NameOrNumber());
    item.title = r.NameOrNumber();
    const WORD extra = r.Word();
    if (extra) {
      if (const unsigned char* bytes = r.Bytes(extra)) item.creationData.assign(bytes, bytes + extra);
    }
    t.items.push_back(std::move(item));
  }
  if (r.Overrun()) return false;
  *out = std::move(t);
  return true;
}

}  // namespace vrwin
