// The entry table of an open container: fixed-size entries, one per node or
// value, allocation and freeing of entries, and the shared node directories.
// The container file derives from it and adds the file itself.
#pragma once

#include <cstdint>
#include <vector>

#include "core/store/container_format.h"
#include "platform/types.h"

class CTAFContainerDirectory;

class CTAFEntryTable {
 public:
  static constexpr DWORD kNoEntry = 0xFFFFFFFFu;

  CTAFEntryTable() = default;
  CTAFEntryTable(const CTAFEntryTable&) = delete;
  CTAFEntryTable& operator=(const CTAFEntryTable&) = delete;

  // Releases the cached root directory; 1 when that closed the file.
  virtual BOOL ReleaseRoot();
  virtual BOOL IsFile() const { return 0; }
  // Writes what changed and closes; 0 when the file could not be written
  // completely. The base only frees the table.
  virtual BOOL Close();
  virtual BOOL ReadEntryData(DWORD entry, void* buffer, DWORD size) = 0;
  virtual BOOL WriteEntryData(DWORD entry, const void* data, DWORD size) = 0;
  // The block of a freed entry is no longer needed.
  virtual void MarkFreed(DWORD entry) = 0;
  // Whether the block of an entry lies inside the data (checked before
  // anything is allocated for it).
  virtual bool IsBlockReadable(DWORD entry) const = 0;

  BOOL IsOpen() const { return m_open; }
  BOOL IsReadOnly() const { return m_readOnly; }
  DWORD GetEntryCount() const { return m_entryCount; }
  // NULL past the table.
  const container_format::Entry* GetEntry(DWORD index) const {
    return index < m_entryCount ? &m_entries[index] : nullptr;
  }
  bool IsNodeEntry(DWORD index) const {
    return index < m_entryCount && m_entries[index].type == container_format::kEntryNode;
  }
  // The size of an entry's data as callers see it.
  DWORD GetEntryDataSize(DWORD index) const;

  // A new entry {type, owner, 0, 0}; kNoEntry on a read-only or closed file.
  DWORD AllocEntry(DWORD type, DWORD owner);
  // Refused for a node whose directory is open or that still has items.
  BOOL FreeEntry(DWORD index);
  // Fixed-size values live in the entry itself.
  BOOL SetEntryValue(DWORD index, uint64_t value);

  // The directory of a node entry (a new reference), or NULL.
  CTAFContainerDirectory* GetDirectory(DWORD entry);
  // Whether a directory at or below the entry is open.
  bool HasOpenDirectoryWithin(DWORD entry) const;
  // Called by a directory whose last reference went.
  void DirectoryClosed(CTAFContainerDirectory* directory);
  // A directory block could not be written back: no caller hears of it
  // then, so the close reports it.
  void NoteLostWrite() { m_lostWrite = true; }

  // Open directories and the owner each hold the table alive.
  void AddLifeRef() { ++m_lifeRefs; }
  void ReleaseLifeRef() {
    if (--m_lifeRefs == 0) delete this;
  }

 protected:
  virtual ~CTAFEntryTable();

  // Sizes the table for count entries, all zero.
  bool ResizeTable(DWORD count);
  void FreeTable();
  void MarkTableChanged() { m_state |= kTableChanged; }
  void RequestCompaction() { m_state |= kCompactionNeeded; }

  enum : int { kTableChanged = 1, kCompactionNeeded = 4 };

  BOOL m_readOnly = 1;
  BOOL m_open = 0;
  DWORD m_entryCount = 0;
  std::vector<container_format::Entry> m_entries;  // capacity in steps of 8
  int m_state = 0;
  CTAFContainerDirectory* m_root = nullptr;
  std::vector<CTAFContainerDirectory*> m_openDirectories;
  DWORD m_lowestFree = 0;
  int m_lifeRefs = 1;
  bool m_lostWrite = false;
};
