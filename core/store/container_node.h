// A node of a binary container file, on the node's shared directory.
#pragma once

#include "core/store/store_node.h"

class CTAFContainerDirectory;

class CTAFContainerNode : public CTAFStoreNode {
 public:
  // Takes over the caller's reference on the directory.
  CTAFContainerNode(CTAFContainerDirectory* directory, BOOL readOnly, int refCount = 1);
  ~CTAFContainerNode() override;

  DWORD GetTypeTag() override;
  CTAFStoreNode* OpenChild(LPCSTR name) override;
  CTAFStoreNode* OpenOrCreateChild(LPCSTR name) override;
  BOOL DeleteChild(LPCSTR name) override;
  BOOL GetChildName(DWORD index, LPSTR buffer, DWORD size) override;
  BOOL RenameChild(LPCSTR oldName, LPCSTR newName) override;
  int GetValue(DWORD type, LPCSTR name, void* buffer, DWORD size, const void* def) override;
  BOOL SetValue(DWORD type, LPCSTR name, const void* data, DWORD size) override;
  BOOL DeleteValue(LPCSTR name) override;
  BOOL ValueExists(LPCSTR name) override;
  BOOL GetValueName(DWORD index, LPSTR buffer, DWORD size) override;
  BOOL RenameValue(LPCSTR oldName, LPCSTR newName) override;
  int GetValueSize(LPCSTR name) override;
  DWORD GetValueType(LPCSTR name) override;

 private:
  // Position of the last item found by index, per kind; it is valid only
  // while the directory's items stay as they were.
  struct Cursor {
    DWORD item = 0;
    DWORD ordinal = 0;
    uint32_t generation = 0;
    bool valid = false;
  };

  // The item of the index-th child (or value), or kNotFound.
  DWORD FindByIndex(Cursor& cursor, DWORD index, bool children);
  // The item of a name that is a value (or child) owned by this node.
  DWORD FindValue(LPCSTR name) const;
  DWORD FindChild(LPCSTR name) const;
  BOOL WriteValue(DWORD entry, DWORD type, const void* data, DWORD size);

  CTAFContainerDirectory* m_directory;
  Cursor m_childCursor;
  Cursor m_valueCursor;
};
