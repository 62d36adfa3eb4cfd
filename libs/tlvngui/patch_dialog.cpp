#include "libs/tlvngui/patch_dialog.h"

#include <cstring>
#include <string>

#include "libs/tlvngui/skinned_controls.h"
#include "libs/tlvngui/template_builder.h"
#include "platform/win/dialog.h"
#include "platform/win/dialog_template_format.h"

namespace tlvn {
namespace {

constexpr size_t kMaxItems = 4096;

// The skinned class of a control class given by name.
const char* SkinnedClassOfName(const std::u16string& name) {
  static const struct {
    const char16_t* plain;
    const char* skinned;
  } kNames[] = {{u"button", "TUIButton"},
                {u"edit", "TUIEdit"},
                {u"static", "TUIStatic"},
                {u"scrollbar", "TUIScrollBar"},
                {u"msctls_progress32", "TUIProgress"},
                {u"systabcontrol32", "TUITab"}};
  std::u16string lower = name;
  for (char16_t& c : lower)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  for (const auto& entry : kNames)
    if (lower == entry.plain) return entry.skinned;
  return nullptr;
}

// The skinned class of a built-in control class given by atom.
const char* SkinnedClassOfAtom(uint16_t atom) {
  const char* name = dialog_format::BuiltinClassName(atom);
  return name ? SkinnedClassOfName(std::u16string(name, name + std::strlen(name))) : nullptr;
}

// Reads the template and writes its copy, keeping DWORD alignment relative
// to the start of each.
class Rewriter {
 public:
  explicit Rewriter(const uint8_t* source) : m_source(source) { m_out.reserve(kTemplateFirstCapacity); }

  void Copy(size_t bytes) {
    m_out.insert(m_out.end(), m_source + m_read, m_source + m_read + bytes);
    m_read += bytes;
  }
  uint16_t PeekWord(size_t offset = 0) const {
    uint16_t word;
    std::memcpy(&word, m_source + m_read + offset, 2);
    return word;
  }
  void AlignBoth() {
    m_read = (m_read + 3) & ~size_t{3};
    m_out.resize((m_out.size() + 3) & ~size_t{3}, 0);
  }
  // A string or ordinal field, copied.
  void CopyField() {
    const uint16_t first = PeekWord();
    if (first == dialog_format::kOrdinalMark) {
      Copy(4);
    } else {
      size_t length = 0;
      while (PeekWord(2 * length) != 0) ++length;
      Copy(2 * (length + 1));
    }
  }
  void CopyString() {
    size_t length = 0;
    while (PeekWord(2 * length) != 0) ++length;
    Copy(2 * (length + 1));
  }
  // A control's class field, replaced by its skinned class when it has one.
  void RewriteClassField() {
    const char* skinned = nullptr;
    size_t fieldBytes = 0;
    if (PeekWord() == dialog_format::kOrdinalMark) {
      skinned = SkinnedClassOfAtom(PeekWord(2));
      fieldBytes = 4;
    } else {
      std::u16string name;
      while (uint16_t c = PeekWord(2 * name.size())) name.push_back(static_cast<char16_t>(c));
      skinned = SkinnedClassOfName(name);
      fieldBytes = 2 * (name.size() + 1);
    }
    if (!skinned) {
      Copy(fieldBytes);
      return;
    }
    m_read += fieldBytes;
    AppendTemplateText(m_out, skinned);
  }
  // The dialog's class field: a dialog of the system's class becomes a
  // dialog of the skin; one with a class of its own keeps it.
  void RewriteDialogClassField() {
    if (PeekWord() != 0) {
      CopyField();
      return;
    }
    m_read += 2;
    AppendTemplateText(m_out, kSkinnedDialogClass);
  }
  void CopyExtraData() {
    const uint16_t bytes = PeekWord();
    Copy(2 + bytes);
  }

  std::vector<uint8_t>& Output() { return m_out; }

 private:
  const uint8_t* m_source;
  size_t m_read = 0;
  std::vector<uint8_t> m_out;
};

}  // namespace

std::vector<uint8_t> PatchDialogTemplate(const void* dialogTemplate) {
  if (!dialogTemplate) return {};
  const auto* bytes = static_cast<const uint8_t*>(dialogTemplate);
  uint16_t version, signature;
  std::memcpy(&version, bytes, 2);
  std::memcpy(&signature, bytes + 2, 2);
  const bool extended = version == dialog_format::kExtendedVersion && signature == dialog_format::kExtendedSignature;

  Rewriter rewriter(bytes);
  DWORD style;
  uint16_t count;
  if (extended) {
    std::memcpy(&style, bytes + 12, 4);
    std::memcpy(&count, bytes + 16, 2);
    rewriter.Copy(26);
  } else {
    std::memcpy(&style, bytes, 4);
    std::memcpy(&count, bytes + 8, 2);
    rewriter.Copy(sizeof(DLGTEMPLATE));
  }
  if (count > kMaxItems) return {};
  rewriter.CopyField();  // menu
  rewriter.RewriteDialogClassField();
  rewriter.CopyString();  // title
  if (style & DS_SETFONT) {
    rewriter.Copy(extended ? 6 : 2);  // point size (weight, italic, character set)
    rewriter.CopyString();
  }
  for (uint16_t i = 0; i < count; ++i) {
    rewriter.AlignBoth();
    rewriter.Copy(extended ? 24 : sizeof(DLGITEMTEMPLATE));
    rewriter.RewriteClassField();
    rewriter.CopyField();  // title
    rewriter.CopyExtraData();
  }
  return std::move(rewriter.Output());
}

}  // namespace tlvn
