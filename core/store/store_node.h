// The value-store node: a counted tree node with named values of six types
// and named child nodes. The typed accessors, key paths, copying, moving and
// renaming are built here on the primitives that each backend (the binary
// container and the XML document) implements. No operation throws: failures
// are 0, NULL or -1.
#pragma once

#include <atomic>

#include "platform/guid.h"
#include "platform/types.h"

// Value types.
enum : DWORD {
  kStoreNone = 0,
  kStoreBinary = 1,
  kStoreDword = 2,
  kStoreQword = 3,
  kStoreString = 4,
  kStoreWString = 5,
  kStoreDouble = 6,
};

// Backend tags (GetTypeTag), also the document kinds of CTAFStoreFile::Create.
inline constexpr DWORD kStoreTagTAF = 0x544146;  // 'TAF'
inline constexpr DWORD kStoreTagXML = 0x584D4C;  // 'XML'

// Value of a temporary flag: 'TDAK' with 'T' in the most significant byte.
inline constexpr DWORD kStoreTempFlagValue = 0x5444414B;

// Names fetched internally (by index, during copies and tree searches) use
// buffers of this size; longer names are outside what the store supports.
inline constexpr DWORD kStoreNameBufferSize = 260;

class CTAFStoreNode {
 public:
  explicit CTAFStoreNode(int refCount = 1) : m_refCount(refCount) {}
  CTAFStoreNode(const CTAFStoreNode&) = delete;
  CTAFStoreNode& operator=(const CTAFStoreNode&) = delete;

  void AddRef() { m_refCount.fetch_add(1, std::memory_order_relaxed); }
  BOOL IsReadOnly() const { return m_readOnly; }

  virtual ~CTAFStoreNode();
  virtual BOOL Release();
  virtual DWORD GetTypeTag() = 0;
  virtual BOOL AllowsDuplicateNames();
  virtual CTAFStoreNode* OpenChildAt(DWORD index);
  virtual CTAFStoreNode* OpenChild(LPCSTR name) = 0;
  virtual CTAFStoreNode* OpenOrCreateChild(LPCSTR name) = 0;
  virtual BOOL DeleteChildAt(DWORD index);
  virtual BOOL DeleteChild(LPCSTR name) = 0;
  virtual BOOL GetChildName(DWORD index, LPSTR buffer, DWORD size) = 0;
  virtual BOOL RenameChild(LPCSTR oldName, LPCSTR newName);
  virtual BOOL CopyChild(LPCSTR sourceName, LPCSTR destName, CTAFStoreNode* destNode, BOOL guard);
  virtual BOOL MoveChild(LPCSTR oldName, LPCSTR newName, CTAFStoreNode* destNode, BOOL guard);
  virtual CTAFStoreNode* AddChild(LPCSTR name);
  // Bytes read, or -1 (then the size bytes at def, when given, were copied).
  virtual int GetValue(DWORD type, LPCSTR name, void* buffer, DWORD size, const void* def) = 0;
  virtual BOOL SetValue(DWORD type, LPCSTR name, const void* data, DWORD size) = 0;
  virtual BOOL DeleteValue(LPCSTR name) = 0;
  virtual BOOL ValueExists(LPCSTR name) = 0;
  virtual BOOL GetValueName(DWORD index, LPSTR buffer, DWORD size) = 0;
  virtual BOOL RenameValue(LPCSTR oldName, LPCSTR newName);
  virtual BOOL CopyValue(LPCSTR sourceName, LPCSTR destName, CTAFStoreNode* destNode);
  virtual BOOL MoveValue(LPCSTR oldName, LPCSTR newName, CTAFStoreNode* destNode);
  virtual int GetValueSize(LPCSTR name);
  virtual DWORD GetValueType(LPCSTR name);
  virtual CTAFStoreNode* OpenKey(LPCSTR path);
  virtual CTAFStoreNode* CreateKey(LPCSTR path);
  virtual BOOL DeleteKey(LPCSTR path);
  virtual BOOL RenameKey(LPCSTR path, LPCSTR newPath);
  virtual BOOL CopyContents(CTAFStoreNode* source, LPCSTR flagName);
  virtual BOOL CopyFrom(CTAFStoreNode* source, BOOL guard);
  virtual BOOL CopyKey(LPCSTR sourcePath, LPCSTR destPath, CTAFStoreNode* destNode, BOOL guard);
  virtual BOOL MoveKey(LPCSTR sourcePath, LPCSTR destPath, CTAFStoreNode* destNode, BOOL guard);
  virtual BOOL CopyInto(LPCSTR path, CTAFStoreNode* source, BOOL guard);
  virtual int GetWString(LPCSTR name, WCHAR* buffer, DWORD sizeInBytes, const WCHAR* def);
  virtual int GetString(LPCSTR name, LPSTR buffer, DWORD size, LPCSTR def);
  virtual BOOL SetWString(LPCSTR name, const WCHAR* text);
  virtual BOOL SetString(LPCSTR name, LPCSTR text);
  virtual DWORD GetDword(LPCSTR name, DWORD def);
  virtual BOOL SetDword(LPCSTR name, DWORD value);
  virtual QWORD GetQword(LPCSTR name, QWORD def);
  virtual BOOL SetQword(LPCSTR name, QWORD value);
  virtual double GetDouble(LPCSTR name, double def);
  virtual BOOL SetDouble(LPCSTR name, double value);
  virtual int GetBinary(LPCSTR name, void* buffer, DWORD size, const void* def);
  virtual BOOL SetBinary(LPCSTR name, const void* data, DWORD size);
  virtual BOOL GetGuid(LPCSTR name, GUID* out, const GUID* def);
  virtual BOOL SetGuid(LPCSTR name, const GUID& guid);
  virtual int GetCompressed(LPCSTR name, void* buffer, DWORD size, const void* def);
  virtual BOOL SetCompressed(LPCSTR name, const void* data, DWORD size);
  virtual int GetCompressedSize(LPCSTR name);
  virtual BOOL IsCompressed(LPCSTR name);
  // list: NUL-terminated entries ended by an empty one.
  virtual int GetEnum(LPCSTR name, LPCSTR list, int def);
  virtual int SetEnum(LPCSTR name, LPCSTR list, int index);
  // The returned name is owned by the caller until DeleteTempFlag.
  virtual LPSTR CreateTempFlag();
  virtual void DeleteTempFlag(LPSTR flagName);
  virtual BOOL HasTempFlag(LPCSTR flagName);
  virtual BOOL HasTempFlagInTree(LPCSTR flagName);

 protected:
  // Walks a key path from this node; see OpenKey, CreateKey and DeleteKey.
  // *lastPart (when given) receives where the last part of the path starts.
  CTAFStoreNode* WalkPath(LPCSTR path, bool includeLast, bool create, LPCSTR* lastPart);
  // The deepest node that exists on the way to the parent of the path's last
  // part (this node when not even the first part exists).
  CTAFStoreNode* DeepestExistingParent(LPCSTR path);

  std::atomic<int> m_refCount;
  BOOL m_readOnly = 0;
};

// Releases a node at the end of a scope.
class CTAFNodeRef {
 public:
  explicit CTAFNodeRef(CTAFStoreNode* node = nullptr) : m_node(node) {}
  ~CTAFNodeRef() {
    if (m_node) m_node->Release();
  }
  CTAFNodeRef(const CTAFNodeRef&) = delete;
  CTAFNodeRef& operator=(const CTAFNodeRef&) = delete;
  CTAFStoreNode* get() const { return m_node; }
  CTAFStoreNode* operator->() const { return m_node; }
  explicit operator bool() const { return m_node != nullptr; }
  void reset(CTAFStoreNode* node = nullptr) {
    if (m_node) m_node->Release();
    m_node = node;
  }

 private:
  CTAFStoreNode* m_node;
};
