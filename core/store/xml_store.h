// An XML value-store document, which is at the same time the node of its
// root element. Files are read as any well-formed XML (no DTD or external
// entity is ever loaded) and saved as UTF-8.
#pragma once

#include "core/store/xml_node.h"

class CTAFXmlStore : public CTAFXmlNode {
 public:
  explicit CTAFXmlStore(int refCount = 1);
  ~CTAFXmlStore() override;

  // The root element's tag name as stored, cut to size - 1 and terminated.
  virtual LPSTR GetRootName(LPSTR buffer, DWORD size);
  virtual BOOL IsOpen();
  // flags: CTAFXmlNode::kReadOnly, kTypedNames. A root name, when given,
  // must be the root element's name.
  virtual BOOL Open(LPCSTR path, DWORD flags, LPCSTR rootName);
  virtual BOOL OpenText(LPCSTR text, DWORD flags, LPCSTR rootName);
  // Writes the document to a temporary file renamed over the path.
  virtual BOOL Save(LPCSTR path);
  // A new document holding only an empty root element.
  virtual BOOL New(LPCSTR rootName, DWORD flags);
  virtual void Close();

 private:
  BOOL Load(const void* data, size_t size, DWORD flags, LPCSTR rootName);
};
