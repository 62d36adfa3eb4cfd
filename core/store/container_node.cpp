/*
 * Gives one directory of a container file the interface of a store node. Access by name runs
 * FindItem on the shared directory and then checks the kind of the item, because children and
 * values share one set of names. Numbers are kept in the entry itself, while texts and binary data
 * go through ReadEntryData and WriteEntryData. Creating allocates the entry before adding the
 * item, and deleting frees the entry before removing the item. Methods that use the directory turn
 * down a null one, and changes are refused on a read-only node.
 */
#include "core/store/container_node.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "core/store/container_directory.h"
#include "core/store/entry_table.h"

using namespace container_format;

namespace {

constexpr DWORD kNotFound = CTAFContainerDirectory::kNotFound;

// Entry type of a value type, 0 for an unknown one.
DWORD EntryTypeOf(DWORD valueType) {
  switch (valueType) {
    case kStoreBinary:
      return kEntryBinary;
    case kStoreDword:
      return kEntryDword;
    case kStoreQword:
      return kEntryQword;
    case kStoreString:
      return kEntryString;
    case kStoreWString:
      return kEntryWString;
    case kStoreDouble:
      return kEntryDouble;
    default:
      // Equals kEntryFree, so an unknown value type cannot match the entry of a value.
      return 0;
  }
}

DWORD ValueTypeOf(DWORD entryType) {
  switch (entryType) {
    case kEntryBinary:
      return kStoreBinary;
    case kEntryDword:
      return kStoreDword;
    case kEntryQword:
      return kStoreQword;
    case kEntryString:
      return kStoreString;
    case kEntryWString:
      return kStoreWString;
    case kEntryDouble:
      return kStoreDouble;
    default:
      return kStoreNone;
  }
}

bool HasBackslash(LPCSTR name) { return std::strchr(name, '\\') != nullptr; }

}  // namespace

CTAFContainerNode::CTAFContainerNode(CTAFContainerDirectory* directory, BOOL readOnly, int refCount)
    : CTAFStoreNode(refCount), m_directory(directory) {
  // A node of a file opened read-only is read-only whatever it is asked to be.
  m_readOnly = readOnly || !directory || directory->GetFile()->IsReadOnly();
}

CTAFContainerNode::~CTAFContainerNode() {
  if (m_directory) m_directory->Release();
}

DWORD CTAFContainerNode::GetTypeTag() { return kStoreTagTAF; }

// Needs a non-null m_directory, which the callers check first. A name that belongs to a child
// gives kNotFound, just like an unknown one.
DWORD CTAFContainerNode::FindValue(LPCSTR name) const {
  const DWORD item = m_directory->FindItem(name);
  return item != kNotFound && m_directory->IsValueItem(item) ? item : kNotFound;
}

DWORD CTAFContainerNode::FindChild(LPCSTR name) const {
  const DWORD item = m_directory->FindItem(name);
  return item != kNotFound && m_directory->IsChildItem(item) ? item : kNotFound;
}

CTAFStoreNode* CTAFContainerNode::OpenChild(LPCSTR name) {
  if (!name || !m_directory) return nullptr;
  const DWORD item = FindChild(name);
  if (item == kNotFound) return nullptr;
  // GetDirectory hands over a reference; the new node takes it, and without a node it is released
  // here.
  CTAFContainerDirectory* child = m_directory->GetFile()->GetDirectory(m_directory->GetItemEntry(item));
  if (!child) return nullptr;
  CTAFStoreNode* node = new (std::nothrow) CTAFContainerNode(child, m_readOnly);
  if (!node) child->Release();
  return node;
}

CTAFStoreNode* CTAFContainerNode::OpenOrCreateChild(LPCSTR name) {
  if (m_readOnly) return OpenChild(name);
  if (!name || !m_directory) return nullptr;
  const DWORD item = m_directory->FindItem(name);
  if (item != kNotFound) return m_directory->IsChildItem(item) ? OpenChild(name) : nullptr;
  CTAFEntryTable* file = m_directory->GetFile();
  const DWORD entry = file->AllocEntry(kEntryNode, m_directory->GetEntry());
  if (entry == CTAFEntryTable::kNoEntry) return nullptr;
  if (!m_directory->AddItem(entry, name)) {
    // Without an item nothing would lead to the entry, so it is given back.
    file->FreeEntry(entry);
    return nullptr;
  }
  return OpenChild(name);
}

BOOL CTAFContainerNode::DeleteChild(LPCSTR name) {
  if (m_readOnly || !name || !m_directory) return 0;
  const DWORD item = FindChild(name);
  if (item == kNotFound) return 0;
  CTAFEntryTable* file = m_directory->GetFile();
  const DWORD entry = m_directory->GetItemEntry(item);
  // A node of the subtree still held by someone would be left on a freed entry.
  if (file->HasOpenDirectoryWithin(entry)) return 0;
  {
    // The child's reference has to end with this block, before the entry is freed. Deleting shifts
    // the remaining items, so index 0 is read again until none is left; an index counting up would
    // skip items. An unnamed item is listed with a name like "#0000000a", which FindItem accepts
    // as well.
    CTAFNodeRef child(OpenChild(name));
    if (!child) return 0;
    char part[kStoreNameBufferSize];
    while (child->GetValueName(0, part, sizeof(part)))
      if (!child->DeleteValue(part)) return 0;
    while (child->GetChildName(0, part, sizeof(part)))
      if (!child->DeleteChild(part)) return 0;
  }
  if (!file->FreeEntry(entry)) return 0;
  // Looked up with FindItem, not FindChild: the entry is already freed, so the kind check on it
  // can no longer be relied on.
  m_directory->RemoveItem(m_directory->FindItem(name));
  return 1;
}

// Resumes at the cursor, so listing 0, 1, 2 and so on walks the items once. With value, child,
// value, child, child index 0 stores item 1; index 1 starts there and finds item 3. A smaller
// index or a changed generation, also one caused through another node on the same directory,
// restarts at item 0.
DWORD CTAFContainerNode::FindByIndex(Cursor& cursor, DWORD index, bool children) {
  DWORD item = 0, ordinal = 0;
  if (cursor.valid && cursor.generation == m_directory->GetGeneration() && index >= cursor.ordinal) {
    item = cursor.item;
    ordinal = cursor.ordinal;
  }
  const DWORD count = m_directory->GetItemCount();
  for (; item < count; ++item) {
    if (!(children ? m_directory->IsChildItem(item) : m_directory->IsValueItem(item))) continue;
    if (ordinal == index) {
      cursor = Cursor{item, ordinal, m_directory->GetGeneration(), true};
      return item;
    }
    ++ordinal;
  }
  return kNotFound;
}

BOOL CTAFContainerNode::GetChildName(DWORD index, LPSTR buffer, DWORD size) {
  if (!buffer || size == 0 || !m_directory) return 0;
  const DWORD item = FindByIndex(m_childCursor, index, true);
  if (item == kNotFound) return 0;
  m_directory->GetDisplayName(item, buffer, size);
  return 1;
}

BOOL CTAFContainerNode::GetValueName(DWORD index, LPSTR buffer, DWORD size) {
  if (!buffer || size == 0 || !m_directory) return 0;
  const DWORD item = FindByIndex(m_valueCursor, index, false);
  if (item == kNotFound) return 0;
  m_directory->GetDisplayName(item, buffer, size);
  return 1;
}

BOOL CTAFContainerNode::RenameChild(LPCSTR oldName, LPCSTR newName) {
  if (m_readOnly || !oldName || !newName || !m_directory || HasBackslash(oldName) || HasBackslash(newName)) return 0;
  const DWORD item = FindChild(oldName);
  return item != kNotFound && m_directory->RenameItem(item, newName);
}

BOOL CTAFContainerNode::RenameValue(LPCSTR oldName, LPCSTR newName) {
  if (m_readOnly || !oldName || !newName || !m_directory) return 0;
  const DWORD item = FindValue(oldName);
  return item != kNotFound && m_directory->RenameItem(item, newName);
}

// Returns the number of bytes copied, or -1 on failure, also when the default was filled in. The
// default must hold size bytes, since that many are copied. The type has to match the stored one;
// nothing is converted.
int CTAFContainerNode::GetValue(DWORD type, LPCSTR name, void* buffer, DWORD size, const void* def) {
  auto fail = [&]() {
    if (def && buffer && size) std::memcpy(buffer, def, size);
    return -1;
  };
  if (!name || !buffer || size == 0 || !m_directory) return fail();
  const DWORD entryType = EntryTypeOf(type);
  const DWORD item = entryType ? FindValue(name) : kNotFound;
  if (item == kNotFound) return fail();
  CTAFEntryTable* file = m_directory->GetFile();
  const DWORD index = m_directory->GetItemEntry(item);
  const Entry entry = *file->GetEntry(index);
  if (entry.type != entryType) return fail();
  switch (entryType) {
    case kEntryDword: {
      if (size < 4) return fail();
      const uint32_t value = uint32_t(entry.GetValue());
      std::memcpy(buffer, &value, 4);
      return 4;
    }
    case kEntryQword:
    case kEntryDouble: {
      if (size < 8) return fail();
      const uint64_t bits = entry.GetValue();
      std::memcpy(buffer, &bits, 8);
      return 8;
    }
    default:
      break;
  }
  // A buffer that is too small gets the first part without an error: 4 bytes of a 10-byte text
  // return 4, with no terminator. An empty block counts as a failure and yields the default.
  const DWORD n = std::min(size, entry.size);
  if (n == 0 || !file->ReadEntryData(index, buffer, n)) return fail();
  // A text stored without its terminator is terminated when there is room.
  char* text = static_cast<char*>(buffer);
  if (entryType == kEntryString && text[n - 1] != 0 && n < size) text[n] = 0;
  if (entryType == kEntryWString && n < size) {
    const bool terminated = n % 2 == 0 && n >= 2 && text[n - 1] == 0 && text[n - 2] == 0;
    // Rounds up to a whole 2-byte unit and adds one more: with n = 3 end is 6, so bytes 3 to 5 are
    // cleared as far as the buffer reaches. The result stays 3.
    const DWORD end = ((n + 1) & ~1u) + 2;
    if (!terminated)
      for (DWORD i = n; i < size && i < end; ++i) text[i] = 0;
  }
  return int(n);
}

// Relies on SetValue having checked that numbers come with at least 4 or 8 bytes and that data is
// not null.
BOOL CTAFContainerNode::WriteValue(DWORD entry, DWORD type, const void* data, DWORD size) {
  CTAFEntryTable* file = m_directory->GetFile();
  switch (type) {
    case kStoreDword: {
      uint32_t value;
      std::memcpy(&value, data, 4);
      return file->SetEntryValue(entry, value);
    }
    case kStoreQword:
    case kStoreDouble: {
      uint64_t bits;
      std::memcpy(&bits, data, 8);
      return file->SetEntryValue(entry, bits);
    }
    case kStoreString:
    case kStoreWString: {
      // Stored with exactly one terminator, whether the caller's count
      // includes it (a copied value) or not (a text).
      const DWORD unit = type == kStoreString ? 1 : 2;
      const BYTE* bytes = static_cast<const BYTE*>(data);
      // An odd last byte of a wide text is dropped. A narrow "ab" given with size 2 or 3 is stored
      // as 3 bytes either way. Size 0 stores one zero unit, so an empty text does not become an
      // empty block, which GetValue would report as a failure.
      size -= size % unit;
      bool terminated = size >= unit;
      for (DWORD i = size - (terminated ? unit : 0); terminated && i < size; ++i) terminated = bytes[i] == 0;
      if (terminated) return file->WriteEntryData(entry, data, size);
      std::vector<BYTE> text;
      try {
        text.assign(bytes, bytes + size);
        text.resize(size_t(size) + unit, 0);
      } catch (...) {
        return 0;
      }
      return file->WriteEntryData(entry, text.data(), DWORD(text.size()));
    }
    default:
      return file->WriteEntryData(entry, data, size);
  }
}

BOOL CTAFContainerNode::SetValue(DWORD type, LPCSTR name, const void* data, DWORD size) {
  if (!name || m_readOnly || (!data && size) || !m_directory) return 0;
  const DWORD entryType = EntryTypeOf(type);
  if (!entryType) return 0;
  if ((type == kStoreDword && size < 4) || ((type == kStoreQword || type == kStoreDouble) && size < 8)) return 0;
  static const BYTE kNoData = 0;
  if (!data) data = &kNoData;
  CTAFEntryTable* file = m_directory->GetFile();
  const DWORD item = m_directory->FindItem(name);
  if (item != kNotFound) {
    if (!m_directory->IsValueItem(item)) return 0;
    const DWORD entry = m_directory->GetItemEntry(item);
    // An existing value keeps its type; to change it, the value has to be deleted first.
    if (file->GetEntry(entry)->type != entryType) return 0;
    return WriteValue(entry, type, data, size);
  }
  const DWORD entry = file->AllocEntry(entryType, m_directory->GetEntry());
  if (entry == CTAFEntryTable::kNoEntry) return 0;
  // The data is written before the item is added, so a failed write leaves no name behind.
  if (!WriteValue(entry, type, data, size) || !m_directory->AddItem(entry, name)) {
    file->FreeEntry(entry);
    return 0;
  }
  return 1;
}

BOOL CTAFContainerNode::DeleteValue(LPCSTR name) {
  if (m_readOnly || !name || !m_directory) return 0;
  const DWORD item = FindValue(name);
  // The entry goes first: if it cannot be freed, the item stays in the directory.
  if (item == kNotFound || !m_directory->GetFile()->FreeEntry(m_directory->GetItemEntry(item))) return 0;
  m_directory->RemoveItem(item);
  return 1;
}

BOOL CTAFContainerNode::ValueExists(LPCSTR name) { return name && m_directory && FindValue(name) != kNotFound; }

int CTAFContainerNode::GetValueSize(LPCSTR name) {
  if (!name || !m_directory) return -1;
  const DWORD item = FindValue(name);
  if (item == kNotFound) return -1;
  // Numbers skip the block check: their offset and size fields hold the value, and IsBlockReadable
  // is false for them, which would give -1.
  CTAFEntryTable* file = m_directory->GetFile();
  const DWORD entry = m_directory->GetItemEntry(item);
  // A block outside the file (a damaged entry) cannot be read: no size.
  if (file->GetEntry(entry)->HasBlock() && !file->IsBlockReadable(entry)) return -1;
  return int(file->GetEntryDataSize(entry));
}

DWORD CTAFContainerNode::GetValueType(LPCSTR name) {
  if (!name || !m_directory) return kStoreNone;
  const DWORD item = FindValue(name);
  if (item == kNotFound) return kStoreNone;
  return ValueTypeOf(m_directory->GetFile()->GetEntry(m_directory->GetItemEntry(item))->type);
}
