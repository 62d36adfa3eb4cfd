// A node of an XML value-store document: an element whose attributes are
// the values, whose first text is the value with the empty name and whose
// child elements are the child nodes. Several children may share a name.
#pragma once

#include <cstdint>
#include <memory>

#include "core/store/store_node.h"

namespace pugi {
struct xml_node_struct;
struct xml_attribute_struct;
}  // namespace pugi
struct ClXmlDocument;

class CTAFXmlNode : public CTAFStoreNode {
 public:
  // Open flags.
  enum : DWORD { kReadOnly = 1, kTypedNames = 2 };

  explicit CTAFXmlNode(int refCount = 1);
  ~CTAFXmlNode() override;

  DWORD GetTypeTag() override;
  BOOL AllowsDuplicateNames() override;
  CTAFStoreNode* OpenChildAt(DWORD index) override;
  CTAFStoreNode* OpenChild(LPCSTR name) override;
  CTAFStoreNode* OpenOrCreateChild(LPCSTR name) override;
  BOOL DeleteChildAt(DWORD index) override;
  BOOL DeleteChild(LPCSTR name) override;
  BOOL GetChildName(DWORD index, LPSTR buffer, DWORD size) override;
  CTAFStoreNode* AddChild(LPCSTR name) override;
  int GetValue(DWORD type, LPCSTR name, void* buffer, DWORD size, const void* def) override;
  BOOL SetValue(DWORD type, LPCSTR name, const void* data, DWORD size) override;
  BOOL DeleteValue(LPCSTR name) override;
  BOOL ValueExists(LPCSTR name) override;
  BOOL GetValueName(DWORD index, LPSTR buffer, DWORD size) override;
  int GetValueSize(LPCSTR name) override;
  DWORD GetValueType(LPCSTR name) override;

  // The document lets go of the element (it was removed): the node then
  // refuses every operation.
  void Forget();
  pugi::xml_node_struct* Element() const { return m_element; }

 protected:
  // Binds the node to an element of a document with the given open flags.
  void Attach(const std::shared_ptr<ClXmlDocument>& document, pugi::xml_node_struct* element, DWORD flags);
  void Detach();

  std::shared_ptr<ClXmlDocument> m_document;
  pugi::xml_node_struct* m_element = nullptr;
  DWORD m_flags = 0;
  BOOL m_hasText = 0;

 private:
  // The last child element and attribute found by index, so that a loop
  // over all of them costs one pass.
  struct ChildCursor {
    DWORD index = 0;
    pugi::xml_node_struct* element = nullptr;
    uint64_t generation = 0;
  };
  struct AttributeCursor {
    DWORD index = 0;
    pugi::xml_attribute_struct* attribute = nullptr;
    uint64_t generation = 0;
  };

  pugi::xml_node_struct* ChildElementAt(DWORD index);
  pugi::xml_attribute_struct* AttributeAt(DWORD index);
  void StructureChanged();
  CTAFStoreNode* MakeChild(pugi::xml_node_struct* element);
  BOOL RemoveChildElement(pugi::xml_node_struct* element);

  ChildCursor m_childCursor;
  AttributeCursor m_attributeCursor;
};
