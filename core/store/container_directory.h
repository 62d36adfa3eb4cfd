// The loaded directory block of one node entry of a container file: the
// node's items (values and children), sorted names first, then the unnamed
// items, and the names area. Directories are shared by every node object
// opened on the same entry and keep their file alive.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/types.h"

class CTAFEntryTable;

class CTAFContainerDirectory {
 public:
  static constexpr DWORD kNotFound = 0xFFFFFFFFu;

  // Loads the block of a node entry (an empty directory for a block of size
  // 0); NULL when the block cannot be read or is not a consistent directory.
  static CTAFContainerDirectory* Load(CTAFEntryTable* file, DWORD entry);

  void AddRef() { ++m_refCount; }
  // The last release writes a changed block back and leaves the file's list
  // of open directories.
  void Release();

  CTAFEntryTable* GetFile() const { return m_file; }
  DWORD GetEntry() const { return m_entry; }
  // Changes whenever an item is added, removed or renamed.
  uint32_t GetGeneration() const { return m_generation; }

  DWORD GetItemCount() const;
  DWORD GetItemEntry(DWORD item) const;
  // NULL for an unnamed item.
  const char* GetItemName(DWORD item) const;
  // The name callers see: the item's name, or "#%08x" of its number.
  void GetDisplayName(DWORD item, char* buffer, DWORD size) const;

  // The item of a name ("#hex" names find the item of that number), or kNotFound.
  DWORD FindItem(const char* name) const;

  // Adds an item for an entry: a named one at its sorted place, or for a
  // "#hex" name an unnamed one with that number. 0 when out of memory.
  BOOL AddItem(DWORD entry, const char* name);
  void RemoveItem(DWORD item);
  // Refused when the new name is taken (by this item too).
  BOOL RenameItem(DWORD item, const char* newName);

  // Entries of items: valid only when the entry is owned by this directory.
  bool IsChildItem(DWORD item) const;
  bool IsValueItem(DWORD item) const;

 private:
  CTAFContainerDirectory(CTAFEntryTable* file, DWORD entry);
  ~CTAFContainerDirectory();
  CTAFContainerDirectory(const CTAFContainerDirectory&) = delete;
  CTAFContainerDirectory& operator=(const CTAFContainerDirectory&) = delete;

  bool Validate() const;
  DWORD SlotCount() const;
  DWORD NamedCount() const;
  DWORD NamesOffset() const;
  DWORD NamesLength() const { return m_used - NamesOffset(); }
  uint8_t* Slot(DWORD item) { return m_block.data() + 12 + 12 * item; }
  const uint8_t* Slot(DWORD item) const { return m_block.data() + 12 + 12 * item; }
  DWORD FindNumber(DWORD number) const;
  // Where a name is or would go among the named items.
  DWORD LowerBound(const char* name) const;
  DWORD NewNumber();
  bool Reserve(DWORD bytes);
  void InsertItem(DWORD entry, DWORD number, const char* name);
  void Changed();

  CTAFEntryTable* m_file;
  DWORD m_entry;
  int m_refCount = 1;
  std::vector<uint8_t> m_block;  // its size is the allocated size
  DWORD m_used = 0;
  bool m_changed = false;
  DWORD m_nextNumber = 0xFFFFFFFEu;
  uint32_t m_generation = 0;
};

// Parses a "#hex" item name; false for other names and numbers beyond 32 bits.
bool ParseItemNumberName(const char* name, DWORD& number);
