#include "platform/win/dialog_template.h"

#include <cstring>

#include "platform/win/dialog_template_format.h"
#include "platform/win/utf.h"

namespace vrwin {
namespace {

// Reads little pieces of a template, keeping track of alignment relative
// to its start. Templates come from resources or from memory the program
// built, so their size is not known; strings end at their terminator.
class Reader {
 public:
  explicit Reader(const void* data) : m_base(static_cast<const unsigned char*>(data)), m_at(0) {}
  WORD Word() {
    WORD v;
    std::memcpy(&v, m_base + m_at, 2);
    m_at += 2;
    return v;
  }
  DWORD Dword() {
    DWORD v;
    std::memcpy(&v, m_base + m_at, 4);
    m_at += 4;
    return v;
  }
  short Short() { return static_cast<short>(Word()); }
  BYTE Byte() { return m_base[m_at++]; }
  std::string String() {
    std::string s;
    const WORD* start = reinterpret_cast<const WORD*>(m_base + m_at);
    // Bounded generously: no dialog string is longer.
    const WORD* end = ReadUtf16String(start, start + 65536, &s);
    m_at += reinterpret_cast<const unsigned char*>(end) - reinterpret_cast<const unsigned char*>(start);
    return s;
  }
  NameOrOrdinal NameOrNumber() {
    NameOrOrdinal n;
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
  void AlignDword() { m_at = (m_at + 3) & ~static_cast<size_t>(3); }
  const unsigned char* GetPosition() const { return m_base + m_at; }
  void Skip(size_t n) { m_at += n; }

 private:
  const unsigned char* m_base;
  size_t m_at;
};

std::string PredefinedClass(const NameOrOrdinal& n) {
  if (const char* name = dialog_format::BuiltinClassName(n.ordinal)) return name;
  return n.ordinal >= 0 ? "#" + std::to_string(n.ordinal) : n.text;
}

}  // namespace

bool ParseDialogTemplate(const void* data, DialogTemplate* out) {
  if (!data || !out) return false;
  Reader r(data);
  DialogTemplate t;
  WORD count = 0;
  WORD version, signature;
  std::memcpy(&version, data, 2);
  std::memcpy(&signature, static_cast<const unsigned char*>(data) + 2, 2);
  t.extended = version == dialog_format::kExtendedVersion && signature == dialog_format::kExtendedSignature;
  if (t.extended) {
    r.Skip(4);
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
      item.creationData.assign(r.GetPosition(), r.GetPosition() + extra);
      r.Skip(extra);
    }
    t.items.push_back(std::move(item));
  }
  *out = std::move(t);
  return true;
}

}  // namespace vrwin
