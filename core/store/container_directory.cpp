/*
 * Edits the item list of one node of an entry table in memory, as a single block: a header (item
 * count, named count, offset of the names area), fixed-size slots holding entry, number and name
 * offset, then the names. Named items come first, sorted by strcmp, so a name is found by binary
 * search; items with only a number follow. Load reads and validates the block, additions and
 * renames reserve room before they move anything, and the last Release writes a changed block
 * back. Name offsets count from the start of the names area, and 0 means no name.
 */
#include "core/store/container_directory.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <new>

#include "core/store/entry_table.h"

using namespace container_format;

// Reads "#10" as 16 and "#-1" as 0xFFFFFFFF. Number is written only on success, which RenameItem
// depends on. A value above 32 bits fails, and FindItem and AddItem then treat the text as an
// ordinary name.
bool ParseItemNumberName(const char* name, DWORD& number) {
  // What "%lx" reads after the '#': white space, a sign, an optional "0x",
  // then hexadecimal digits; anything after them is ignored.
  if (!name || name[0] != '#') return false;
  const char* p = name + 1;
  while (std::isspace(static_cast<unsigned char>(*p))) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && std::isxdigit(static_cast<unsigned char>(p[2]))) p += 2;
  if (!std::isxdigit(static_cast<unsigned char>(*p))) return false;
  uint64_t value = 0;
  for (; std::isxdigit(static_cast<unsigned char>(*p)); ++p) {
    const int c = std::tolower(static_cast<unsigned char>(*p));
    value = value * 16 + uint64_t(c <= '9' ? c - '0' : c - 'a' + 10);
    if (value > 0xFFFFFFFFu) return false;
  }
  number = negative ? DWORD(0u - uint32_t(value)) : DWORD(value);
  return true;
}

CTAFContainerDirectory::CTAFContainerDirectory(CTAFEntryTable* file, DWORD entry) : m_file(file), m_entry(entry) {
  m_file->AddLifeRef();
}

CTAFContainerDirectory::~CTAFContainerDirectory() { m_file->ReleaseLifeRef(); }

// Gives null for an entry that is no node, for an unreadable or damaged block and when memory runs
// out. A node of size 0 is valid and gets a minimal block in memory.
CTAFContainerDirectory* CTAFContainerDirectory::Load(CTAFEntryTable* file, DWORD entry) {
  if (!file->IsNodeEntry(entry)) return nullptr;
  const DWORD size = file->GetEntry(entry)->size;
  if (size != 0 && !file->IsBlockReadable(entry)) return nullptr;
  CTAFContainerDirectory* directory = new (std::nothrow) CTAFContainerDirectory(file, entry);
  if (!directory) return nullptr;
  try {
    if (size == 0) {
      // An empty node: counts {0, 0, 12}, then the unused first byte of the names area.
      directory->m_block.assign(kDirHeaderSize + 1, 0);
      StoreU32(directory->m_block.data() + 8, kDirHeaderSize);
      directory->m_used = kDirHeaderSize + 1;
    } else {
      directory->m_block.resize(size);
      directory->m_used = size;
      if (!file->ReadEntryData(entry, directory->m_block.data(), size) || !directory->Validate()) {
        delete directory;
        return nullptr;
      }
    }
  } catch (...) {
    delete directory;
    return nullptr;
  }
  return directory;
}

bool CTAFContainerDirectory::Validate() const {
  // Everything a damaged block could get wrong that would make a later
  // operation read or write outside it.
  if (m_used < kDirHeaderSize) return false;
  const uint8_t* b = m_block.data();
  const DWORD items = LoadU32(b), named = LoadU32(b + 4), namesOffset = LoadU32(b + 8);
  if (namesOffset < kDirHeaderSize || (namesOffset - kDirHeaderSize) % kItemSize != 0 || namesOffset >= m_used)
    return false;
  const DWORD slots = (namesOffset - kDirHeaderSize) / kItemSize;
  if (items > slots || named > items) return false;
  // Named items are sorted, unique, and their names fill the names area
  // exactly after its unused first byte.
  const DWORD namesLength = m_used - namesOffset;
  const char* names = reinterpret_cast<const char*>(b + namesOffset);
  if (names[namesLength - 1] != 0 && namesLength > 1) return false;
  std::vector<DWORD> offsets;
  offsets.reserve(named);
  for (DWORD i = 0; i < items; ++i) {
    const DWORD offset = LoadU32(b + 12 + 12 * i + 8);
    if (i >= named) {
      if (offset != 0) return false;
      continue;
    }
    if (offset == 0 || offset >= namesLength) return false;
    offsets.push_back(offset);
  }
  std::sort(offsets.begin(), offsets.end());
  // With "ab" at 1 and "c" at 4, which take 3 and 2 bytes, expected runs 1, 4, 6 and the area must
  // be 6 bytes long. Gaps, overlaps and shared names all fail.
  DWORD expected = 1;
  for (DWORD offset : offsets) {
    if (offset != expected) return false;
    const void* end = std::memchr(names + offset, 0, namesLength - offset);
    if (!end) return false;
    expected = DWORD(static_cast<const char*>(end) - names) + 1;
  }
  if (expected != namesLength) return false;
  // LowerBound needs strictly rising names. strcmp can run now because each name was found to end
  // inside the area.
  for (DWORD i = 1; i < named; ++i)
    if (std::strcmp(names + LoadU32(b + 12 + 12 * (i - 1) + 8), names + LoadU32(b + 12 + 12 * i + 8)) >= 0)
      return false;
  return true;
}

// A change is written to the file only when the last reference goes. DirectoryClosed comes before
// the deletion, because the destructor gives up the reference that this object holds on the file.
void CTAFContainerDirectory::Release() {
  if (--m_refCount > 0) return;
  if (m_changed && m_file->IsOpen() && !m_file->IsReadOnly() &&
      !m_file->WriteEntryData(m_entry, m_block.data(), m_used))
    m_file->NoteLostWrite();
  m_file->DirectoryClosed(this);
  delete this;
}

DWORD CTAFContainerDirectory::GetItemCount() const { return LoadU32(m_block.data()); }
DWORD CTAFContainerDirectory::NamedCount() const { return LoadU32(m_block.data() + 4); }
DWORD CTAFContainerDirectory::NamesOffset() const { return LoadU32(m_block.data() + 8); }
DWORD CTAFContainerDirectory::SlotCount() const { return (NamesOffset() - kDirHeaderSize) / kItemSize; }

DWORD CTAFContainerDirectory::GetItemEntry(DWORD item) const { return LoadU32(Slot(item)); }

const char* CTAFContainerDirectory::GetItemName(DWORD item) const {
  const DWORD offset = LoadU32(Slot(item) + 8);
  if (item >= NamedCount() || offset == 0) return nullptr;
  return reinterpret_cast<const char*>(m_block.data() + NamesOffset() + offset);
}

void CTAFContainerDirectory::GetDisplayName(DWORD item, char* buffer, DWORD size) const {
  if (!buffer || size == 0) return;
  const char* name = GetItemName(item);
  char number[16];
  if (!name) {
    std::snprintf(number, sizeof(number), "#%08x", unsigned(LoadU32(Slot(item) + 4)));
    name = number;
  }
  const size_t length = std::min<size_t>(std::strlen(name), size - 1);
  std::memcpy(buffer, name, length);
  buffer[length] = 0;
}

bool CTAFContainerDirectory::IsChildItem(DWORD item) const {
  const DWORD entry = GetItemEntry(item);
  // An item that points back to this node, or at a node that another entry owns, is not a child.
  return entry != m_entry && m_file->IsNodeEntry(entry) && m_file->GetEntry(entry)->owner == m_entry;
}

bool CTAFContainerDirectory::IsValueItem(DWORD item) const {
  const Entry* entry = m_file->GetEntry(GetItemEntry(item));
  return entry && entry->owner == m_entry && entry->type >= kEntryDword && entry->type <= kEntryWString;
}

DWORD CTAFContainerDirectory::FindNumber(DWORD number) const {
  const DWORD count = GetItemCount();
  for (DWORD i = 0; i < count; ++i)
    if (LoadU32(Slot(i) + 4) == number) return i;
  return kNotFound;
}

// Finds the first named position whose name is not below the given one, which is also where
// InsertItem puts a new name. With "a", "c", "e", looking for "d" gives 2; a name above them all
// gives the named count.
DWORD CTAFContainerDirectory::LowerBound(const char* name) const {
  DWORD low = 0, high = NamedCount();
  while (low < high) {
    const DWORD middle = low + (high - low) / 2;
    if (std::strcmp(GetItemName(middle), name) < 0)
      low = middle + 1;
    else
      high = middle;
  }
  return low;
}

DWORD CTAFContainerDirectory::FindItem(const char* name) const {
  if (!name) return kNotFound;
  DWORD number;
  // Named items carry numbers too, so a "#" name can find them as well, by a scan over the slots.
  if (ParseItemNumberName(name, number)) return FindNumber(number);
  const DWORD position = LowerBound(name);
  if (position < NamedCount() && std::strcmp(GetItemName(position), name) == 0) return position;
  return kNotFound;
}

// Searches downwards from the last number tried: after 0xF0000000 the step to 0xEFFFFFFF clears
// the tested bit, and the search starts again at 0xFFFFFFFE. The number is not taken until an item
// with it is inserted, so a failed add leaves it to the next call.
DWORD CTAFContainerDirectory::NewNumber() {
  while (FindNumber(m_nextNumber) != kNotFound) {
    --m_nextNumber;
    if (!(m_nextNumber & 0x10000000u)) m_nextNumber = 0xFFFFFFFEu;
  }
  return m_nextNumber;
}

// Grows the block but leaves m_used alone. Growth may move the memory, so pointers from
// GetItemName or Slot must not be kept across it.
bool CTAFContainerDirectory::Reserve(DWORD bytes) {
  if (bytes <= m_block.size()) return true;
  try {
    m_block.resize(bytes, 0);
  } catch (...) {
    return false;
  }
  return true;
}

void CTAFContainerDirectory::Changed() {
  m_changed = true;
  ++m_generation;
}

void CTAFContainerDirectory::InsertItem(DWORD entry, DWORD number, const char* name) {
  // Room has been reserved by the caller.
  uint8_t* b = m_block.data();
  DWORD items = GetItemCount(), named = NamedCount(), namesOffset = NamesOffset();
  const DWORD namesLength = m_used - namesOffset;
  if (items == SlotCount()) {
    // No slot is free, so the names area moves up to make room. The stored name offsets stay right
    // because they count from its start.
    std::memmove(b + namesOffset + kItemGrowthBytes, b + namesOffset, namesLength);
    std::memset(b + namesOffset, 0, kItemGrowthBytes);
    namesOffset += kItemGrowthBytes;
    // Stored before LowerBound runs, since GetItemName finds the names through this field.
    StoreU32(b + 8, namesOffset);
  }
  const DWORD position = name ? LowerBound(name) : items;
  std::memmove(Slot(position + 1), Slot(position), size_t(items - position) * kItemSize);
  DWORD nameOffset = 0;
  DWORD newNamesLength = namesLength;
  if (name) {
    // Only the slots are kept sorted; the text itself goes to the end of the names area.
    const size_t length = std::strlen(name) + 1;
    std::memcpy(b + namesOffset + namesLength, name, length);
    nameOffset = namesLength;
    newNamesLength += DWORD(length);
    StoreU32(b + 4, ++named);
  }
  StoreU32(Slot(position), entry);
  StoreU32(Slot(position) + 4, number);
  StoreU32(Slot(position) + 8, nameOffset);
  StoreU32(b, ++items);
  m_used = namesOffset + newNamesLength;
  Changed();
}

BOOL CTAFContainerDirectory::AddItem(DWORD entry, const char* name) {
  if (!name) return 0;
  DWORD number;
  const bool byNumber = ParseItemNumberName(name, number);
  if (!byNumber) number = NewNumber();
  const uint64_t nameBytes = byNumber ? 0 : std::strlen(name) + 1;
  // Summed in 64 bits, so that a block past the 32-bit range is refused and does not wrap.
  const uint64_t needed = uint64_t(m_used) + nameBytes + (GetItemCount() == SlotCount() ? kItemGrowthBytes : 0);
  if (needed > 0xFFFFFFFFu || !Reserve(DWORD(needed))) return 0;
  InsertItem(entry, number, byNumber ? nullptr : name);
  return 1;
}

void CTAFContainerDirectory::RemoveItem(DWORD item) {
  uint8_t* b = m_block.data();
  DWORD items = GetItemCount(), named = NamedCount();
  const DWORD namesOffset = NamesOffset();
  if (item >= items) return;
  if (item < named) {
    const DWORD offset = LoadU32(Slot(item) + 8);
    const DWORD namesLength = m_used - namesOffset;
    const DWORD length = DWORD(std::strlen(reinterpret_cast<const char*>(b + namesOffset + offset)) + 1);
    std::memmove(b + namesOffset + offset, b + namesOffset + offset + length, namesLength - offset - length);
    std::memset(b + namesOffset + namesLength - length, 0, length);
    // Names behind the removed one have moved down: with "ab" at 1 and "c" at 4, removing "ab" (3
    // bytes) turns 4 into 1.
    for (DWORD i = 0; i < named; ++i) {
      const DWORD other = LoadU32(Slot(i) + 8);
      if (other > offset) StoreU32(Slot(i) + 8, other - length);
    }
    m_used -= length;
    StoreU32(b + 4, --named);
  }
  std::memmove(Slot(item), Slot(item + 1), size_t(items - item - 1) * kItemSize);
  std::memset(Slot(items - 1), 0, kItemSize);  // unused slots hold zeros, never leftovers
  StoreU32(b, --items);
  Changed();
}

BOOL CTAFContainerDirectory::RenameItem(DWORD item, const char* newName) {
  if (!newName || item >= GetItemCount() || FindItem(newName) != kNotFound) return 0;
  // Reserve first so that removing and adding again cannot fail half way.
  if (!Reserve(DWORD(std::min<uint64_t>(0xFFFFFFFFu, uint64_t(m_used) + std::strlen(newName) + 1 + kItemGrowthBytes))))
    return 0;
  // Entry and number are read before RemoveItem, which shifts the slots and may put another item
  // at this index.
  const DWORD entry = GetItemEntry(item);
  DWORD number = LoadU32(Slot(item) + 4);
  RemoveItem(item);
  // An ordinary name keeps the old number; a "#" name replaces it and leaves the item without a
  // name.
  const bool byNumber = ParseItemNumberName(newName, number);
  InsertItem(entry, number, byNumber ? nullptr : newName);
  return 1;
}
