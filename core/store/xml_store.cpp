#include "core/store/xml_store.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "core/store/replace_file.h"
#include "core/store/xml_document.h"
#include "platform/native_path.h"

namespace {

// Well-formed XML starts with markup: white space, an optional byte-order
// mark, then '<'. (Documents in UTF-16 or UTF-32 are left to the parser.)
bool StartsLikeXml(const unsigned char* p, size_t size) {
  if (size >= 2 && ((p[0] == 0xFF && p[1] == 0xFE) || (p[0] == 0xFE && p[1] == 0xFF))) return true;
  if (size >= 4 && p[0] == 0 && p[1] == 0) return true;
  if (size >= 2 && (p[0] == 0 || p[1] == 0)) return true;
  size_t i = 0;
  if (size >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF) i = 3;
  while (i < size && (p[i] == ' ' || p[i] == '\t' || p[i] == '\r' || p[i] == '\n')) ++i;
  return i < size && p[i] == '<';
}

bool StartsWith(const char* p, const char* end, const char* prefix) {
  const size_t length = std::strlen(prefix);
  return size_t(end - p) >= length && std::memcmp(p, prefix, length) == 0;
}

// Every '&' outside comments, CDATA sections, processing instructions and a
// DOCTYPE starts one of the five predefined entities or a character
// reference: the parser would keep anything else as text, where a
// conforming reader rejects the document (entities of a DTD are never
// loaded, so they count as undefined).
bool HasOnlyKnownReferences(const char* p, const char* end) {
  static const char* const kEntities[] = {"amp;", "lt;", "gt;", "quot;", "apos;"};
  auto skipTo = [&](const char* from, const char* terminator) {
    const size_t length = std::strlen(terminator);
    for (const char* q = from; q + length <= end; ++q)
      if (std::memcmp(q, terminator, length) == 0) return q + length;
    return end;
  };
  while (p < end) {
    if (StartsWith(p, end, "<!--")) {
      p = skipTo(p + 4, "-->");
    } else if (StartsWith(p, end, "<![CDATA[")) {
      p = skipTo(p + 9, "]]>");
    } else if (StartsWith(p, end, "<?")) {
      p = skipTo(p + 2, "?>");
    } else if (StartsWith(p, end, "<!DOCTYPE")) {
      int depth = 0;
      for (p += 9; p < end && (*p != '>' || depth > 0); ++p) depth += *p == '[' ? 1 : *p == ']' ? -1 : 0;
      if (p < end) ++p;
    } else if (*p == '&') {
      ++p;
      bool known = false;
      for (const char* entity : kEntities) known = known || StartsWith(p, end, entity);
      if (!known && p < end && *p == '#') {
        const bool hex = p + 1 < end && p[1] == 'x';
        const char* digits = p + (hex ? 2 : 1);
        const char* q = digits;
        while (q < end &&
               (hex ? std::isxdigit(static_cast<unsigned char>(*q)) : std::isdigit(static_cast<unsigned char>(*q))))
          ++q;
        known = q > digits && q < end && *q == ';';
      }
      if (!known) return false;
    } else {
      ++p;
    }
  }
  return true;
}

// No element repeats an attribute name (the parser itself lets that pass).
bool HasUniqueAttributes(const pugi::xml_node& root) {
  std::vector<const char*> names;
  for (pugi::xml_node node = root; node;) {
    names.clear();
    for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) names.push_back(a.name());
    std::sort(names.begin(), names.end(), [](const char* a, const char* b) { return std::strcmp(a, b) < 0; });
    for (size_t i = 1; i < names.size(); ++i)
      if (std::strcmp(names[i - 1], names[i]) == 0) return false;
    // Depth first, without recursion.
    if (node.first_child()) {
      node = node.first_child();
      continue;
    }
    while (node && node != root && !node.next_sibling()) node = node.parent();
    if (!node || node == root) break;
    node = node.next_sibling();
  }
  return true;
}

// One root element and nothing but markup around it.
bool HasSingleRoot(const pugi::xml_document& document) {
  int elements = 0;
  for (pugi::xml_node node = document.first_child(); node; node = node.next_sibling()) {
    if (node.type() == pugi::node_element)
      ++elements;
    else if (node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata)
      return false;
  }
  return elements == 1;
}

}  // namespace

CTAFXmlStore::CTAFXmlStore(int refCount) : CTAFXmlNode(refCount) {}

CTAFXmlStore::~CTAFXmlStore() { Close(); }

LPSTR CTAFXmlStore::GetRootName(LPSTR buffer, DWORD size) {
  if (!buffer || size == 0) return nullptr;
  const char* name = m_element ? pugi::xml_node(m_element).name() : "";
  const size_t length = std::min<size_t>(std::strlen(name), size - 1);
  std::memcpy(buffer, name, length);
  buffer[length] = 0;
  return buffer;
}

BOOL CTAFXmlStore::IsOpen() { return m_document != nullptr; }

void CTAFXmlStore::Close() { Detach(); }

BOOL CTAFXmlStore::Load(const void* data, size_t size, DWORD flags, LPCSTR rootName) {
  Close();
  try {
    auto document = std::make_shared<ClXmlDocument>();
    if (!StartsLikeXml(static_cast<const unsigned char*>(data), size)) return 0;
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    const bool eightBit = size < 2 || (bytes[0] != 0 && bytes[1] != 0 && bytes[0] != 0xFF && bytes[0] != 0xFE);
    const char* text = static_cast<const char*>(data);
    if (eightBit && !HasOnlyKnownReferences(text, text + size)) return 0;
    // Whitespace-only text is dropped (parse_ws_pcdata is off); a DOCTYPE is
    // skipped and its entities are never expanded.
    const unsigned options = pugi::parse_default | pugi::parse_fragment;
    const pugi::xml_parse_result result = document->document.load_buffer(data, size, options, pugi::encoding_auto);
    if (!result || !HasSingleRoot(document->document)) return 0;
    pugi::xml_node root = document->document.document_element();
    if (!HasUniqueAttributes(root)) return 0;
    if (rootName && std::strcmp(root.name(), rootName) != 0) return 0;
    Attach(document, root.internal_object(), flags);
    return 1;
  } catch (...) {
    Close();
    return 0;
  }
}

BOOL CTAFXmlStore::Open(LPCSTR path, DWORD flags, LPCSTR rootName) {
  if (!path) return 0;
  Close();
  try {
    // Regular files only, and no larger than a document of the program's:
    // a device or a FIFO named in a document never reaches the parser.
    std::string content;
    if (!ReadWholeRegularFile(VrNativePath(path), kMaxWholeDocumentBytes, &content)) return 0;
    return Load(content.data(), content.size(), flags, rootName);
  } catch (...) {
    return 0;
  }
}

BOOL CTAFXmlStore::OpenText(LPCSTR text, DWORD flags, LPCSTR rootName) {
  if (!text) return 0;
  return Load(text, std::strlen(text), flags, rootName);
}

BOOL CTAFXmlStore::New(LPCSTR rootName, DWORD flags) {
  Close();
  if (!rootName) return 0;
  // The new document's text "<?xml version='1.0'?><%s></%s>" must fit in
  // 255 characters; a longer root name is refused.
  char text[256];
  const int length = std::snprintf(text, sizeof(text), "<?xml version='1.0'?><%s></%s>", rootName, rootName);
  if (length < 0 || length >= int(sizeof(text))) return 0;
  return Load(text, size_t(length), flags, nullptr);
}

BOOL CTAFXmlStore::Save(LPCSTR path) {
  if (!m_document || !path) return 0;
  try {
    std::ostringstream out;
    m_document->document.save(out, "\t", pugi::format_default, pugi::encoding_utf8);
    const std::string content = out.str();
    ClFileReplacement replacement;
    return replacement.Begin(VrNativePath(path)) && replacement.Write(content.data(), content.size(), 0) &&
           replacement.Commit();
  } catch (...) {
    return 0;
  }
}
