// Structure operations of the value-store node: child access by index, key
// paths, and copying, moving and renaming of values, children and subtrees.
#include "core/store/store_node.h"

#include <cstring>
#include <vector>

namespace {

// Child operations take single names. Since MoveChild passes them on to MoveKey, a backslash would
// otherwise be read as a path separator.
bool HasBackslash(LPCSTR name) { return std::strchr(name, '\\') != nullptr; }

// Copies one path part into a name buffer; false when it does not fit.
bool CopyPart(LPCSTR begin, LPCSTR end, char (&buffer)[kStoreNameBufferSize]) {
  const size_t length = size_t(end - begin);
  // One byte is kept for the NUL, so a part may have at most 259 characters.
  if (length >= kStoreNameBufferSize) return false;
  std::memcpy(buffer, begin, length);
  buffer[length] = 0;
  return true;
}

}  // namespace

CTAFStoreNode::~CTAFStoreNode() = default;

BOOL CTAFStoreNode::Release() {
  // fetch_sub returns the count before the decrement, so 1 means that this was the last reference.
  // The acquire-release order makes the other holders' writes visible before the delete.
  if (m_refCount.fetch_sub(1, std::memory_order_acq_rel) > 1) return 0;
  delete this;
  return 1;
}

BOOL CTAFStoreNode::AllowsDuplicateNames() { return 0; }

// Goes from index to name to child, which is exact only while names are unique. A backend that
// allows duplicates has to open by position itself.
CTAFStoreNode* CTAFStoreNode::OpenChildAt(DWORD index) {
  char name[kStoreNameBufferSize];
  if (!GetChildName(index, name, sizeof(name))) return nullptr;
  return OpenChild(name);
}

BOOL CTAFStoreNode::DeleteChildAt(DWORD index) {
  if (m_readOnly) return 0;
  char name[kStoreNameBufferSize];
  if (!GetChildName(index, name, sizeof(name))) return 0;
  return DeleteChild(name);
}

BOOL CTAFStoreNode::RenameChild(LPCSTR oldName, LPCSTR newName) {
  if (m_readOnly || !oldName || !newName || HasBackslash(oldName) || HasBackslash(newName)) return 0;
  // Passing this node rather than NULL matters: MoveChild sends a NULL destination back here, and
  // the two would call each other without end.
  return MoveChild(oldName, newName, this, 1);
}

BOOL CTAFStoreNode::CopyChild(LPCSTR sourceName, LPCSTR destName, CTAFStoreNode* destNode, BOOL guard) {
  if (!sourceName || !destName) return 0;
  if (!destNode) destNode = this;
  if (HasBackslash(sourceName) || HasBackslash(destName)) return 0;
  if (destNode == this && std::strcmp(sourceName, destName) == 0) return 0;
  // The source must exist before anything is created at the destination.
  CTAFNodeRef source(OpenChild(sourceName));
  if (!source) return 0;
  CTAFNodeRef dest(destNode->OpenOrCreateChild(destName));
  if (!dest) return 0;
  return dest->CopyFrom(source.get(), guard);
}

BOOL CTAFStoreNode::MoveChild(LPCSTR oldName, LPCSTR newName, CTAFStoreNode* destNode, BOOL guard) {
  if (!destNode) return RenameChild(oldName, newName);
  if (!oldName || !newName || HasBackslash(oldName) || HasBackslash(newName)) return 0;
  if (destNode == this && std::strcmp(oldName, newName) == 0) return 0;
  return MoveKey(oldName, newName, destNode, guard);
}

CTAFStoreNode* CTAFStoreNode::AddChild(LPCSTR name) {
  if (m_readOnly) return nullptr;
  return OpenOrCreateChild(name);
}

BOOL CTAFStoreNode::RenameValue(LPCSTR oldName, LPCSTR newName) { return MoveValue(oldName, newName, this); }

BOOL CTAFStoreNode::CopyValue(LPCSTR sourceName, LPCSTR destName, CTAFStoreNode* destNode) {
  if (!sourceName || !destName) return 0;
  if (!destNode) destNode = this;
  if (destNode == this && std::strcmp(sourceName, destName) == 0) return 0;
  const int size = GetValueSize(sourceName);
  if (size < 0) return 0;
  const DWORD type = GetValueType(sourceName);
  std::vector<char> buffer;
  try {
    // The extra byte keeps data() a valid pointer for a value of size 0.
    buffer.resize(size_t(size) + 1);
  } catch (...) {
    return 0;
  }
  const int read = GetValue(type, sourceName, buffer.data(), DWORD(size), nullptr);
  if (read < 0) return 0;
  return destNode->SetValue(type, destName, buffer.data(), DWORD(read));
}

BOOL CTAFStoreNode::MoveValue(LPCSTR oldName, LPCSTR newName, CTAFStoreNode* destNode) {
  if (!destNode) return RenameValue(oldName, newName);
  // The old value is deleted only after the copy succeeded, so a failed move keeps it.
  if (!CopyValue(oldName, newName, destNode)) return 0;
  return DeleteValue(oldName);
}

int CTAFStoreNode::GetValueSize(LPCSTR) { return -1; }

DWORD CTAFStoreNode::GetValueType(LPCSTR) { return kStoreNone; }

// Returns a counted reference that the caller must release. For "\a\b\c" the leading backslash is
// skipped, the loop opens a and b, and lastPart points at "c" inside the caller's string;
// includeLast opens c as well. A path without a backslash leaves the loop unused and gives this
// node as the parent. With create set, parts made before a later failure stay.
CTAFStoreNode* CTAFStoreNode::WalkPath(LPCSTR path, bool includeLast, bool create, LPCSTR* lastPart) {
  if (!path) return nullptr;
  if (*path == '\\') ++path;
  // Counts this node like an opened one, so each step can release the node it leaves.
  AddRef();
  CTAFStoreNode* node = this;
  LPCSTR part = path;
  char name[kStoreNameBufferSize];
  for (LPCSTR end = std::strchr(part, '\\'); end; end = std::strchr(part, '\\')) {
    CTAFStoreNode* next =
        CopyPart(part, end, name) ? (create ? node->OpenOrCreateChild(name) : node->OpenChild(name)) : nullptr;
    node->Release();
    if (!next) return nullptr;
    node = next;
    part = end + 1;
  }
  if (lastPart) *lastPart = part;
  if (includeLast) {
    CTAFStoreNode* next = nullptr;
    if (std::strlen(part) < kStoreNameBufferSize) next = create ? node->OpenOrCreateChild(part) : node->OpenChild(part);
    node->Release();
    return next;
  }
  return node;
}

// Does not return NULL, and the caller releases the result. With only a present, "a\b\c" gives a;
// the last part is not looked at. The path must not be NULL, which MoveKey checks first.
CTAFStoreNode* CTAFStoreNode::DeepestExistingParent(LPCSTR path) {
  if (*path == '\\') ++path;
  AddRef();
  CTAFStoreNode* node = this;
  char name[kStoreNameBufferSize];
  for (LPCSTR end = std::strchr(path, '\\'); end; end = std::strchr(path, '\\')) {
    if (!CopyPart(path, end, name)) break;
    CTAFStoreNode* next = node->OpenChild(name);
    if (!next) break;
    node->Release();
    node = next;
    path = end + 1;
  }
  return node;
}

CTAFStoreNode* CTAFStoreNode::OpenKey(LPCSTR path) { return WalkPath(path, true, false, nullptr); }

CTAFStoreNode* CTAFStoreNode::CreateKey(LPCSTR path) {
  // On a read-only node this only opens what exists.
  if (m_readOnly) return OpenKey(path);
  LPCSTR last = nullptr;
  CTAFNodeRef parent(WalkPath(path, false, true, &last));
  if (!parent) return nullptr;
  return parent->OpenOrCreateChild(last);
}

BOOL CTAFStoreNode::DeleteKey(LPCSTR path) {
  if (m_readOnly) return 0;
  LPCSTR last = nullptr;
  CTAFNodeRef parent(WalkPath(path, false, false, &last));
  if (!parent) return 0;
  return parent->DeleteChild(last);
}

BOOL CTAFStoreNode::RenameKey(LPCSTR path, LPCSTR newPath) {
  if (m_readOnly) return 0;
  return MoveKey(path, newPath, this, 1);
}

// Merges the source into this node: values and children with other names stay. The result 1 says
// that the walk ran, not that each item arrived.
BOOL CTAFStoreNode::CopyContents(CTAFStoreNode* source, LPCSTR flagName) {
  if (!source) return 0;
  // The flag marks the node being copied into. When A is copied to A\B, the walk through A meets
  // B; without this stop it would copy B into itself over and over.
  if (flagName && source->HasTempFlag(flagName)) return 0;
  source->AddRef();
  CTAFNodeRef holder(source);
  char name[kStoreNameBufferSize];
  for (DWORD i = 0; source->GetValueName(i, name, sizeof(name)); ++i) source->CopyValue(name, name, this);
  // Two children named "Item" can be told apart only by position, so when both sides allow
  // duplicates the copy opens by index and uses AddChild.
  const bool byIndex = AllowsDuplicateNames() && source->AllowsDuplicateNames();
  for (DWORD i = 0; source->GetChildName(i, name, sizeof(name)); ++i) {
    CTAFNodeRef child(byIndex ? source->OpenChildAt(i) : source->OpenChild(name));
    if (!child) continue;
    // Tested before the destination child is made, so a flagged child leaves no empty copy behind.
    if (flagName && child->HasTempFlag(flagName)) continue;
    CTAFNodeRef dest(byIndex ? AddChild(name) : OpenOrCreateChild(name));
    if (dest) dest->CopyContents(child.get(), flagName);
  }
  return 1;
}

BOOL CTAFStoreNode::CopyFrom(CTAFStoreNode* source, BOOL guard) {
  if (!source || m_readOnly) return 0;
  source->AddRef();
  CTAFNodeRef holder(source);
  LPSTR flag = nullptr;
  // Nodes of different backends cannot lie inside each other, so only a copy within one form needs
  // the flag.
  if (guard && source->GetTypeTag() == GetTypeTag()) flag = CreateTempFlag();
  CopyContents(source, flag);
  DeleteTempFlag(flag);
  return 1;
}

BOOL CTAFStoreNode::CopyKey(LPCSTR sourcePath, LPCSTR destPath, CTAFStoreNode* destNode, BOOL guard) {
  if (!sourcePath || !destPath) return 0;
  if (!destNode) destNode = this;
  if (destNode == this && std::strcmp(sourcePath, destPath) == 0) return 0;
  // The source must exist before anything is created at the destination.
  CTAFNodeRef source(OpenKey(sourcePath));
  if (!source) return 0;
  CTAFNodeRef dest(destNode->CreateKey(destPath));
  if (!dest) return 0;
  return dest->CopyFrom(source.get(), guard);
}

BOOL CTAFStoreNode::MoveKey(LPCSTR sourcePath, LPCSTR destPath, CTAFStoreNode* destNode, BOOL guard) {
  if (!destNode) return RenameKey(sourcePath, destPath);
  if (!sourcePath || !destPath) return 0;
  if (guard && destNode->GetTypeTag() == GetTypeTag()) {
    // Refuse a destination inside the source. The flag goes on the deepest
    // node that already exists on the destination's way, so a refused move
    // creates nothing.
    CTAFNodeRef source(OpenKey(sourcePath));
    if (source) {
      CTAFNodeRef parent(destNode->DeepestExistingParent(destPath));
      LPSTR flag = parent->CreateTempFlag();
      // Moving A to A\B\C with no B present flags A itself, and the search from A finds the flag.
      // Moving A to D\A flags D or a node above it, outside A's tree, and goes ahead.
      const BOOL inside = flag && source->HasTempFlagInTree(flag);
      // Removed before either outcome, since the flag is an ordinary value and would remain in the
      // store.
      parent->DeleteTempFlag(flag);
      if (inside) return 0;
    }
  }
  // The copy is guarded whatever the caller passed. The source is deleted only after CopyKey
  // reports success.
  if (!CopyKey(sourcePath, destPath, destNode, 1)) return 0;
  return DeleteKey(sourcePath);
}

BOOL CTAFStoreNode::CopyInto(LPCSTR path, CTAFStoreNode* source, BOOL guard) {
  if (m_readOnly) return 0;
  CTAFStoreNode* target = nullptr;
  if (!path || !*path) {
    // An empty path means this node; the added reference balances the release by the holder below.
    AddRef();
    target = this;
  } else {
    target = CreateKey(path);
  }
  if (!target) return 0;
  CTAFNodeRef holder(target);
  return target->CopyFrom(source, guard);
}

// The value must match as well as the name, and a missing flag reads as 0.
BOOL CTAFStoreNode::HasTempFlag(LPCSTR flagName) { return flagName && GetDword(flagName, 0) == kStoreTempFlagValue; }

BOOL CTAFStoreNode::HasTempFlagInTree(LPCSTR flagName) {
  if (!flagName) return 0;
  if (HasTempFlag(flagName)) return 1;
  // By index, so that children sharing a name in the XML form are all seen.
  for (DWORD i = 0;; ++i) {
    char name[kStoreNameBufferSize];
    // The name itself is not used; the call only tells whether a child number i exists, and its
    // failure ends the search.
    if (!GetChildName(i, name, sizeof(name))) return 0;
    CTAFNodeRef child(OpenChildAt(i));
    if (child && child->HasTempFlagInTree(flagName)) return 1;
  }
}
