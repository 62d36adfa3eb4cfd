/*
 * Keeps the entries of a container in one array addressed by index and shares one directory object
 * per node entry. AllocEntry and FreeEntry work first-fit around m_lowestFree and mark changes in
 * m_state. m_openDirectories holds plain pointers without references, so a directory has to report
 * its end through DirectoryClosed. When the last one goes, the table closes itself, and the base
 * Close drops the entries together with the change bits.
 */
#include "core/store/entry_table.h"

#include <algorithm>

#include "core/store/container_directory.h"

using namespace container_format;

CTAFEntryTable::~CTAFEntryTable() = default;

BOOL CTAFEntryTable::ReleaseRoot() {
  if (!m_root) return 0;
  CTAFContainerDirectory* root = m_root;
  // Cleared first because the release can come back through DirectoryClosed and close the table.
  // m_open is read again afterwards, so the caller must hold a life reference.
  m_root = nullptr;
  const BOOL wasOpen = m_open;
  root->Release();
  return wasOpen && !m_open;
}

BOOL CTAFEntryTable::Close() {
  FreeTable();
  m_open = 0;
  return 1;
}

void CTAFEntryTable::FreeTable() {
  m_entries.clear();
  m_entries.shrink_to_fit();
  m_entryCount = 0;
  m_lowestFree = 0;
  m_state = 0;
}

bool CTAFEntryTable::ResizeTable(DWORD count) {
  try {
    // Rounded up to a multiple of 8: a count of 9 gets 16 slots, while m_entryCount stays 9.
    m_entries.assign((size_t(count) + 7) / 8 * 8, Entry{});
  } catch (...) {
    return false;
  }
  m_entryCount = count;
  return true;
}

DWORD CTAFEntryTable::GetEntryDataSize(DWORD index) const {
  const Entry* entry = GetEntry(index);
  if (!entry) return 0;
  switch (entry->type) {
    case kEntryDword:
      return 4;
    case kEntryQword:
    case kEntryDouble:
      return 8;
    case kEntryNode:
    case kEntryBinary:
    case kEntryString:
    case kEntryWString:
      return entry->size;
    default:
      return 0;
  }
}

DWORD CTAFEntryTable::AllocEntry(DWORD type, DWORD owner) {
  if (!m_open || m_readOnly || type < kEntryNode || type > kEntryWString) return kNoEntry;
  // Entry 0 is the root and is not handed out. No entry from 1 up to m_lowestFree is free, so the
  // scan can start there.
  DWORD index = std::max<DWORD>(m_lowestFree, 1);
  while (index < m_entryCount && m_entries[index].type != kEntryFree) ++index;
  if (index == m_entryCount) {
    if (m_entryCount >= 0x0FFFFFFFu) return kNoEntry;  // the table must stay addressable in 32 bits
    if (m_entryCount == m_entries.size()) {
      try {
        // Growing can move the array, so pointers from GetEntry must not be kept across an
        // allocation.
        m_entries.resize(m_entries.size() + 8, Entry{});
      } catch (...) {
        return kNoEntry;
      }
    }
    ++m_entryCount;
  }
  m_entries[index] = Entry{type, owner, 0, 0};
  m_lowestFree = index + 1;
  MarkTableChanged();
  return index;
}

BOOL CTAFEntryTable::FreeEntry(DWORD index) {
  if (!m_open || m_readOnly || index == 0 || index >= m_entryCount) return 0;
  Entry& entry = m_entries[index];
  if (entry.type == kEntryFree) return 0;
  if (entry.type == kEntryNode) {
    for (CTAFContainerDirectory* directory : m_openDirectories)
      if (directory->GetEntry() == index) return 0;
    // A node's block begins with its item count. A count that cannot be read refuses the free just
    // as a nonzero one does.
    if (entry.size >= 4) {
      uint8_t count[4];
      if (!ReadEntryData(index, count, 4) || LoadU32(count) != 0) return 0;
    }
  }
  // Must run while the entry still describes its block, since MarkFreed gets only the index.
  if (entry.HasBlock() && entry.size != 0) MarkFreed(index);
  entry = Entry{};  // no stale owner or offsets stay behind on disk
  m_lowestFree = std::min(m_lowestFree, index);
  MarkTableChanged();
  return 1;
}

BOOL CTAFEntryTable::SetEntryValue(DWORD index, uint64_t value) {
  if (!m_open || m_readOnly || index >= m_entryCount) return 0;
  Entry& entry = m_entries[index];
  if (entry.GetValue() != value) {
    entry.SetValue(value);
    MarkTableChanged();
  }
  return 1;
}

CTAFContainerDirectory* CTAFEntryTable::GetDirectory(DWORD entry) {
  if (!m_open || !IsNodeEntry(entry)) return nullptr;
  for (CTAFContainerDirectory* directory : m_openDirectories) {
    if (directory->GetEntry() == entry) {
      directory->AddRef();
      return directory;
    }
  }
  try {
    // Room is made before loading, so push_back cannot throw and lose a loaded directory.
    m_openDirectories.reserve(m_openDirectories.size() + 1);
  } catch (...) {
    return nullptr;
  }
  CTAFContainerDirectory* directory = CTAFContainerDirectory::Load(this, entry);
  if (directory) m_openDirectories.push_back(directory);
  return directory;
}

bool CTAFEntryTable::HasOpenDirectoryWithin(DWORD entry) const {
  for (const CTAFContainerDirectory* directory : m_openDirectories) {
    // Walk up the owners; a consistent table reaches the root within its size.
    DWORD index = directory->GetEntry();
    // The step limit ends the walk when owners form a ring, such as 5 owned by 9 and 9 by 5.
    for (DWORD steps = 0; index < m_entryCount && steps <= m_entryCount; ++steps) {
      if (index == entry) return true;
      index = m_entries[index].owner;
    }
  }
  return false;
}

void CTAFEntryTable::DirectoryClosed(CTAFContainerDirectory* directory) {
  auto it = std::find(m_openDirectories.begin(), m_openDirectories.end(), directory);
  if (it == m_openDirectories.end()) return;
  m_openDirectories.erase(it);
  if (m_openDirectories.empty() && m_open) Close();
}
