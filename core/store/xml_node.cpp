/*
 * Presents one element of a pugixml document as a store node: child elements are its children,
 * attributes its named values, and its first text the value with the empty name. Nodes opened from
 * one another share the ClXmlDocument and register there, so that removing an element can make
 * them forget it. Adding or removing elements or attributes raises the document's generation,
 * which invalidates the enumeration cursors of all its nodes. Numbers, binary data and wide text
 * are converted to and from attribute text here, and exceptions end as ordinary failure results.
 */
#include "core/store/xml_node.h"

#include <cstring>
#include <new>
#include <string>

#include "core/store/base64.h"
#include "core/store/utf_text.h"
#include "core/store/value_text.h"
#include "core/store/xml_document.h"
#include "core/store/xml_name.h"

namespace {

bool IsText(const pugi::xml_node& node) { return node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata; }

pugi::xml_node FirstText(const pugi::xml_node& element) {
  for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling())
    if (IsText(child)) return child;
  return pugi::xml_node();
}

// The first child element of an escaped name, compared directly (names
// with ':' included).
pugi::xml_node ChildElementNamed(const pugi::xml_node& element, const std::string& xmlName) {
  if (xmlName.empty()) return pugi::xml_node();
  for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling())
    if (child.type() == pugi::node_element && xmlName == child.name()) return child;
  return pugi::xml_node();
}

void CopyName(const std::string& name, LPSTR buffer, DWORD size) {
  // The size must be at least 1, or the subtraction wraps; both callers check that. A longer name
  // is cut.
  const size_t length = std::min<size_t>(name.size(), size - 1);
  std::memcpy(buffer, name.data(), length);
  buffer[length] = 0;
}

}  // namespace

// Read-only until Attach supplies an element and its flags.
CTAFXmlNode::CTAFXmlNode(int refCount) : CTAFStoreNode(refCount) { m_readOnly = 1; }

CTAFXmlNode::~CTAFXmlNode() { Detach(); }

void CTAFXmlNode::Attach(const std::shared_ptr<ClXmlDocument>& document, pugi::xml_node_struct* element, DWORD flags) {
  // A node that is attached again must first leave the list of its old document.
  Detach();
  m_document = document;
  m_element = element;
  m_flags = flags;
  m_readOnly = (flags & kReadOnly) ? 1 : 0;
  m_hasText = FirstText(pugi::xml_node(element)) ? 1 : 0;
  m_childCursor = ChildCursor{};
  m_attributeCursor = AttributeCursor{};
  m_document->Register(this);
}

void CTAFXmlNode::Detach() {
  // Has to come before the reset, which may destroy the document that holds the list.
  if (m_document) m_document->Unregister(this);
  m_document.reset();
  m_childCursor = ChildCursor{};
  m_attributeCursor = AttributeCursor{};
  m_element = nullptr;
  m_flags = 0;
  m_hasText = 0;
  m_readOnly = 1;
}

// Called while the element is about to be removed. The object itself lives on for its holder; with
// no element and the read-only mark set, its reads and writes fail from now on.
void CTAFXmlNode::Forget() {
  // The document stays held so that the node can still unregister itself.
  m_element = nullptr;
  m_hasText = 0;
  m_readOnly = 1;
}

DWORD CTAFXmlNode::GetTypeTag() { return kStoreTagXML; }

// The counter belongs to the document, so a change made through one node also invalidates the
// cursors of the others.
void CTAFXmlNode::StructureChanged() { ++m_document->generation; }

pugi::xml_node_struct* CTAFXmlNode::ChildElementAt(DWORD index) {
  pugi::xml_node child = pugi::xml_node(m_element).first_child();
  DWORD at = 0;
  const ChildCursor& cursor = m_childCursor;
  // Resuming at the last hit keeps enumeration in ascending order from rescanning the children.
  // The cursor only runs forward: after index 5, index 6 continues from there, while index 4
  // starts again at the first child. An outdated generation may mean that the element is gone, so
  // its pointer must not be followed then.
  if (cursor.element && cursor.generation == m_document->generation && index >= cursor.index) {
    child = pugi::xml_node(cursor.element);
    at = cursor.index;
  }
  for (; child; child = child.next_sibling()) {
    // Text and comments between the elements do not count towards the index.
    if (child.type() != pugi::node_element) continue;
    if (at == index) {
      m_childCursor = ChildCursor{index, child.internal_object(), m_document->generation};
      return child.internal_object();
    }
    ++at;
  }
  return nullptr;
}

pugi::xml_attribute_struct* CTAFXmlNode::AttributeAt(DWORD index) {
  pugi::xml_attribute attribute = pugi::xml_node(m_element).first_attribute();
  DWORD at = 0;
  const AttributeCursor& cursor = m_attributeCursor;
  if (cursor.attribute && cursor.generation == m_document->generation && index >= cursor.index) {
    attribute = pugi::xml_attribute(cursor.attribute);
    at = cursor.index;
  }
  for (; attribute && at < index; ++at) attribute = attribute.next_attribute();
  // A search past the end leaves the previous cursor in place.
  if (attribute) m_attributeCursor = AttributeCursor{index, attribute.internal_object(), m_document->generation};
  return attribute.internal_object();
}

BOOL CTAFXmlNode::AllowsDuplicateNames() { return 1; }

CTAFStoreNode* CTAFXmlNode::MakeChild(pugi::xml_node_struct* element) {
  // Lets callers pass on the result of a failed lookup unchecked.
  if (!element) return nullptr;
  CTAFXmlNode* node = new (std::nothrow) CTAFXmlNode(1);
  if (!node) return nullptr;
  try {
    // The child inherits the flags, and with them read-only access and typed names.
    node->Attach(m_document, element, m_flags);
  } catch (...) {
    // Registering may throw. The destructor then finds no entry to remove and just lets go of the
    // document.
    delete node;
    return nullptr;
  }
  return node;
}

CTAFStoreNode* CTAFXmlNode::OpenChildAt(DWORD index) {
  if (!m_element) return nullptr;
  return MakeChild(ChildElementAt(index));
}

CTAFStoreNode* CTAFXmlNode::OpenChild(LPCSTR name) {
  if (!m_element || !name) return nullptr;
  try {
    return MakeChild(ChildElementNamed(pugi::xml_node(m_element), xml_name::Escape(name)).internal_object());
  } catch (...) {
    return nullptr;
  }
}

CTAFStoreNode* CTAFXmlNode::OpenOrCreateChild(LPCSTR name) {
  // A read-only node still opens an existing child but does not create one.
  if (m_readOnly) return OpenChild(name);
  if (!m_element || !name) return nullptr;
  try {
    const std::string xmlName = xml_name::Escape(name);
    if (xmlName.empty()) return nullptr;
    pugi::xml_node element(m_element);
    pugi::xml_node child = ChildElementNamed(element, xmlName);
    if (!child) {
      child = element.append_child(xmlName.c_str());
      StructureChanged();
    }
    return MakeChild(child.internal_object());
  } catch (...) {
    return nullptr;
  }
}

// Does not look for an existing child, so several may bear the same name; OpenChild and
// DeleteChild then act on the first of them.
CTAFStoreNode* CTAFXmlNode::AddChild(LPCSTR name) {
  if (m_readOnly || !m_element || !name) return nullptr;
  try {
    const std::string xmlName = xml_name::Escape(name);
    if (xmlName.empty()) return nullptr;
    StructureChanged();
    return MakeChild(pugi::xml_node(m_element).append_child(xmlName.c_str()).internal_object());
  } catch (...) {
    return nullptr;
  }
}

BOOL CTAFXmlNode::RemoveChildElement(pugi::xml_node_struct* element) {
  if (!element) return 0;
  pugi::xml_node child(element);
  // Must run before the removal: it climbs from each registered node through the parents, which
  // needs the tree intact, and remove_child destroys the element those nodes point to.
  m_document->ForgetSubtree(child);
  return pugi::xml_node(m_element).remove_child(child) ? 1 : 0;
}

BOOL CTAFXmlNode::DeleteChild(LPCSTR name) {
  if (m_readOnly || !m_element || !name) return 0;
  try {
    return RemoveChildElement(ChildElementNamed(pugi::xml_node(m_element), xml_name::Escape(name)).internal_object());
  } catch (...) {
    return 0;
  }
}

BOOL CTAFXmlNode::DeleteChildAt(DWORD index) {
  if (m_readOnly || !m_element) return 0;
  return RemoveChildElement(ChildElementAt(index));
}

BOOL CTAFXmlNode::GetChildName(DWORD index, LPSTR buffer, DWORD size) {
  if (!m_element || !buffer || size == 0) return 0;
  pugi::xml_node child(ChildElementAt(index));
  if (!child) return 0;
  try {
    // No type is asked for, so an ending like ".DWD" remains part of a child's name.
    CopyName(xml_name::Unescape(child.name()), buffer, size);
  } catch (...) {
    return 0;
  }
  return 1;
}

namespace {

// The attribute that holds a value of a name: the escaped name itself (a
// string), or with typed names the first one of the escaped name plus a
// four-character suffix, whose type the suffix tells.
pugi::xml_attribute FindAttribute(const pugi::xml_node& element, LPCSTR name, bool typedNames, DWORD* type) {
  const std::string xmlName = xml_name::Escape(name);
  if (xmlName.empty()) return pugi::xml_attribute();
  // The plain name wins over a suffixed one, wherever the two stand among the attributes.
  if (pugi::xml_attribute attribute = element.attribute(xmlName.c_str())) {
    if (type) *type = kStoreString;
    return attribute;
  }
  if (!typedNames) return pugi::xml_attribute();
  for (pugi::xml_attribute attribute = element.first_attribute(); attribute; attribute = attribute.next_attribute()) {
    const char* candidate = attribute.name();
    // For the name "ab", "ab.DWD" fits, but "abc.DWD" is one character too long.
    if (std::strlen(candidate) == xmlName.size() + 4 && std::strncmp(candidate, xmlName.c_str(), xmlName.size()) == 0 &&
        candidate[xmlName.size()] == '.') {
      if (type) *type = xml_name::TypeOfSuffix(candidate + xmlName.size());
      return attribute;
    }
  }
  return pugi::xml_attribute();
}

}  // namespace

// The requested type decides how the text is interpreted. With typed names it also decides which
// attribute is looked up: a DWORD "n" is found only as "n.DWD". Returns bytes for numbers and
// binary data, characters with the terminator for strings, and -1 on failure.
int CTAFXmlNode::GetValue(DWORD type, LPCSTR name, void* buffer, DWORD size, const void* def) {
  if (!name || !buffer || size == 0) return -1;
  auto fail = [&]() {
    // Copies as many bytes as the buffer has, so def must be that long.
    if (def) std::memcpy(buffer, def, size);
    return -1;
  };
  if (!m_element) return fail();
  try {
    pugi::xml_node element(m_element);
    const char* text = nullptr;
    if (!*name) {
      if (m_hasText) text = FirstText(element).value();
    } else {
      const std::string xmlName = xml_name::Escape(name) + ((m_flags & kTypedNames) ? xml_name::TypeSuffix(type) : "");
      if (pugi::xml_attribute attribute = element.attribute(xmlName.c_str())) text = attribute.value();
    }
    if (!text) return fail();
    switch (type) {
      case kStoreBinary: {
        ClBase64 codec;
        DWORD decoded = size;
        // An empty attribute is a valid binary value of no bytes, not a failure.
        if (!*text) return 0;
        if (!codec.Decode(text, static_cast<BYTE*>(buffer), &decoded)) return fail();
        return int(decoded);
      }
      case kStoreDword: {
        int64_t value;
        if (size < 4 || !value_text::ParseInteger(text, value)) return fail();
        // SetValue writes a DWORD as a signed number, so 0xFFFFFFFF is stored as "-1"; taking the
        // low 32 bits restores it. "4294967295" gives the same result.
        const uint32_t low = uint32_t(uint64_t(value));
        std::memcpy(buffer, &low, 4);
        return 4;
      }
      case kStoreQword: {
        int64_t value;
        if (size < 8 || !value_text::ParseInteger(text, value)) return fail();
        std::memcpy(buffer, &value, 8);
        return 8;
      }
      case kStoreDouble: {
        double value;
        if (size < 8 || !value_text::ParseDouble(text, value)) return fail();
        std::memcpy(buffer, &value, 8);
        return 8;
      }
      case kStoreString: {
        // Longer text is cut to fit; size is at least 1 here.
        const size_t length = std::min<size_t>(std::strlen(text), size - 1);
        std::memcpy(buffer, text, length);
        static_cast<char*>(buffer)[length] = 0;
        // Counts the terminator, as GetValueSize does. ClString::ReadValue compares the two to
        // detect an incomplete read.
        return int(length + 1);
      }
      case kStoreWString: {
        if (size < 2) return fail();
        const std::u16string wide = utf_text::FromNarrow(text, std::strlen(text));
        // A buffer of 10 bytes takes 4 units and the terminator. Below 2 bytes the subtraction
        // would wrap, hence the test above.
        const size_t length = std::min<size_t>(wide.size(), size / 2 - 1);
        char16_t* out = static_cast<char16_t*>(buffer);
        std::memcpy(out, wide.data(), length * 2);
        out[length] = 0;
        // Counted in UTF-16 units, not in bytes.
        return int(length + 1);
      }
      default:
        return fail();
    }
  } catch (...) {
    return fail();
  }
}

// The text is built completely before the document is touched, so an unknown type or a size that
// is too small changes nothing.
BOOL CTAFXmlNode::SetValue(DWORD type, LPCSTR name, const void* data, DWORD size) {
  if (m_readOnly || !m_element || !name || (!data && size)) return 0;
  try {
    std::string text;
    switch (type) {
      case kStoreBinary:
        // With no data the text stays empty, which GetValue reads back as 0 bytes.
        if (data && size) {
          ClBase64 codec;
          text = codec.Encode(data, size);
        }
        break;
      case kStoreDword: {
        if (size < 4) return 0;
        int32_t value;
        std::memcpy(&value, data, 4);
        text = value_text::FormatInt32(value);
        break;
      }
      case kStoreQword: {
        if (size < 8) return 0;
        int64_t value;
        std::memcpy(&value, data, 8);
        text = value_text::FormatInt64(value);
        break;
      }
      case kStoreDouble: {
        if (size < 8) return 0;
        double value;
        std::memcpy(&value, data, 8);
        // Six decimals are kept: 0.0000001 is stored as "0.000000".
        text = value_text::FormatFixed(value);
        break;
      }
      case kStoreString: {
        if (!data) return 0;
        const char* chars = static_cast<const char*>(data);
        // The size is an upper limit and an earlier terminator ends the text, so data may come
        // with or without one.
        text = utf_text::AsUtf8(chars, strnlen(chars, size));
        break;
      }
      case kStoreWString: {
        if (!data) return 0;
        const char16_t* chars = static_cast<const char16_t*>(data);
        // The same rule in units: it stops at a terminator or after size / 2 units, whichever
        // comes first.
        size_t length = 0;
        while (length < size / 2 && chars[length]) ++length;
        text = utf_text::ToNarrow(chars, length);
        break;
      }
      default:
        return 0;
    }
    pugi::xml_node element(m_element);
    if (!*name) {
      pugi::xml_node textNode = FirstText(element);
      // A new text node does not raise the generation, because the cursors count only elements and
      // attributes.
      if (!textNode) textNode = element.append_child(pugi::node_pcdata);
      if (!textNode || !textNode.set_value(text.c_str())) return 0;
      m_hasText = 1;
      return 1;
    }
    // Built exactly as in GetValue, so a value is found again under the type it was written with.
    const std::string xmlName = xml_name::Escape(name) + ((m_flags & kTypedNames) ? xml_name::TypeSuffix(type) : "");
    pugi::xml_attribute attribute = element.attribute(xmlName.c_str());
    if (!attribute) {
      attribute = element.append_attribute(xmlName.c_str());
      StructureChanged();
    }
    return attribute && attribute.set_value(text.c_str()) ? 1 : 0;
  } catch (...) {
    return 0;
  }
}

BOOL CTAFXmlNode::DeleteValue(LPCSTR name) {
  if (m_readOnly || !m_element || !name) return 0;
  try {
    pugi::xml_node element(m_element);
    if (!*name) {
      // Only the text goes; child elements stay.
      if (!m_hasText) return 0;
      while (pugi::xml_node text = FirstText(element)) element.remove_child(text);
      m_hasText = 0;
      return 1;
    }
    pugi::xml_attribute attribute = FindAttribute(element, name, m_flags & kTypedNames, nullptr);
    // Raised even when nothing was found, which merely makes the next enumeration start from the
    // beginning.
    StructureChanged();
    return attribute && element.remove_attribute(attribute) ? 1 : 0;
  } catch (...) {
    return 0;
  }
}

BOOL CTAFXmlNode::ValueExists(LPCSTR name) {
  if (!m_element || !name) return 0;
  if (!*name) return m_hasText;
  try {
    return FindAttribute(pugi::xml_node(m_element), name, m_flags & kTypedNames, nullptr) ? 1 : 0;
  } catch (...) {
    return 0;
  }
}

BOOL CTAFXmlNode::GetValueName(DWORD index, LPSTR buffer, DWORD size) {
  if (!m_element || !buffer || size == 0) return 0;
  // Text takes index 0 under the empty name and shifts the attributes by one: index 1 is then the
  // first attribute.
  if (m_hasText) {
    if (index == 0) {
      buffer[0] = 0;
      return 1;
    }
    --index;
  }
  pugi::xml_attribute attribute(AttributeAt(index));
  if (!attribute) return 0;
  try {
    DWORD type;
    // The type itself is not used; asking for it makes Unescape remove the suffix.
    CopyName(xml_name::Unescape(attribute.name(), (m_flags & kTypedNames) ? &type : nullptr), buffer, size);
  } catch (...) {
    return 0;
  }
  return 1;
}

// Reports the size in the value's own type, which only the suffix reveals. Without typed names an
// attribute counts as a string, so binary data gives the length of its base64 text plus 1 rather
// than the decoded size. A missing value gives -1.
int CTAFXmlNode::GetValueSize(LPCSTR name) {
  if (!m_element || !name) return -1;
  try {
    pugi::xml_node element(m_element);
    if (!*name) return m_hasText ? int(std::strlen(FirstText(element).value()) + 1) : -1;
    DWORD type = kStoreString;
    pugi::xml_attribute attribute = FindAttribute(element, name, m_flags & kTypedNames, &type);
    if (!attribute) return -1;
    switch (type) {
      case kStoreBinary:
        return int(ClBase64::DecodedLength(attribute.value()));
      case kStoreDword:
        return 4;
      case kStoreQword:
      case kStoreDouble:
        return 8;
      default:
        return int(std::strlen(attribute.value()) + 1);
    }
  } catch (...) {
    return -1;
  }
}

// The type comes from the suffix alone. Without typed names an existing attribute is reported as a
// string whatever was written to it, and a wide string reads as kStoreString in both forms.
DWORD CTAFXmlNode::GetValueType(LPCSTR name) {
  if (!m_element || !name) return kStoreNone;
  if (!*name) return m_hasText ? kStoreString : kStoreNone;
  try {
    DWORD type = kStoreString;
    return FindAttribute(pugi::xml_node(m_element), name, m_flags & kTypedNames, &type) ? type : kStoreNone;
  } catch (...) {
    return kStoreNone;
  }
}
