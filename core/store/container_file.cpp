/*
 * Keeps a container file's entry table in memory and writes it back on closing. Open locks the
 * file for writing, checks header and table, then fetches the root directory. Until Close, block
 * writes go straight to the file, while table changes stay in memory and m_state collects what
 * closing has to do. Close then rewrites the file through Compact or stores the table with
 * WriteTableInPlace. Block offsets count from the header's dataBase, so m_header, m_entries and
 * m_fileSize must agree while the file is open.
 */
#include "core/store/container_file.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/store/container_directory.h"
#include "core/store/replace_file.h"
#include "platform/native_path.h"
#include "platform/regular_file.h"

using namespace container_format;

CTAFContainerFile::CTAFContainerFile() { m_path[0] = 0; }

CTAFContainerFile::~CTAFContainerFile() { CloseHandle(); }

void CTAFContainerFile::Destroy() {
  // The root's directory must go first, since it would otherwise still be on the list of open
  // directories tested below.
  ReleaseRoot();
  // With no directory held by a node any more, close now; otherwise the
  // last directory's release closes the file.
  if (m_open && m_openDirectories.empty()) Close();
  ReleaseLifeRef();
}

void CTAFContainerFile::CloseHandle() {
  if (m_file >= 0) ::close(m_file);
  m_file = -1;
  m_window.clear();
}

BOOL CTAFContainerFile::Open(LPCSTR path, DWORD mode) {
  if (m_open || !path) return 0;
  const std::string nativePath = VrNativePath(path);
  if (nativePath.size() >= sizeof(m_path)) return 0;
  std::memcpy(m_path, nativePath.c_str(), nativePath.size() + 1);
  m_readOnly = (mode & (kModeWrite | kModeCreate | kModeNew)) == 0;

  int fd = -1;
  bool created = false;
  if (!(mode & kModeNew)) {
    // Regular files only: a device or a FIFO is no container.
    fd = VrOpenRegularFile(m_path, !m_readOnly);
    if (fd < 0 && (errno != ENOENT || !(mode & kModeCreate))) return 0;
  }
  if (fd < 0) {
    // Opened without O_TRUNC: an existing file is emptied further down, once the lock is held, so
    // a file that another writer has locked keeps its contents.
    fd = ::open(m_path, O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return 0;
    created = true;
  }
  // One writer at a time; readers share the file with it.
  if (!m_readOnly && flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return 0;
  }
  m_file = fd;
  if (created) {
    Header header = Header::Make(0, kHeaderSize);
    uint8_t bytes[kHeaderSize];
    header.Store(bytes);
    if (ftruncate(fd, 0) != 0 || !WriteFileAt(fd, bytes, sizeof(bytes), 0)) {
      CloseHandle();
      return 0;
    }
  }
  struct stat info;
  uint8_t bytes[kHeaderSize];
  if (fstat(fd, &info) != 0 || !ReadFileAt(fd, bytes, sizeof(bytes), m_start)) {
    CloseHandle();
    return 0;
  }
  m_fileSize = uint64_t(info.st_size);
  m_header.Load(bytes);
  if (!m_header.HasMagic() || !ReadTable()) {
    CloseHandle();
    FreeTable();
    return 0;
  }
  m_state = 0;
  // Set before the root is fetched, because IsBlockReadable turns down every block while m_open is
  // 0.
  m_open = 1;
  m_closeSucceeded = 1;
  m_lostWrite = false;
  m_root = GetDirectory(kRootEntry);
  return 1;
}

bool CTAFContainerFile::ReadTable() {
  // Held in 64 bits so that the products below cannot wrap. The limit 0x0FFFFFFF keeps the table
  // size within 32 bits: times 16 it is 0xFFFFFFF0.
  const uint64_t count = m_header.entryCount;
  // Every count and offset is checked against the file before it is used.
  if (count > 0x0FFFFFFFu || m_header.tableOffset < kHeaderSize || m_header.dataBase < kHeaderSize ||
      m_header.dataBase > m_fileSize || uint64_t(m_header.tableOffset) + kEntrySize * count > m_fileSize)
    return false;
  if (count == 0) {
    if (!ResizeTable(0)) return false;
    if (!m_readOnly) {
      // A new file's root exists in memory; the table is not marked changed for it.
      if (!ResizeTable(1)) return false;
      m_entries[0] = Entry{kEntryNode, kNoOwner, 0, 0};
    }
    m_lowestFree = 1;
    return true;
  }
  std::vector<uint8_t> raw;
  try {
    raw.resize(size_t(count) * kEntrySize);
  } catch (...) {
    return false;
  }
  if (!ResizeTable(DWORD(count)) || !ReadFileAt(m_file, raw.data(), raw.size(), m_header.tableOffset)) return false;
  for (DWORD i = 0; i < count; ++i) m_entries[i].Load(raw.data() + size_t(i) * kEntrySize);
  m_lowestFree = 1;
  return true;
}

BOOL CTAFContainerFile::ReleaseRoot() { return CTAFEntryTable::ReleaseRoot(); }

bool CTAFContainerFile::IsBlockReadable(DWORD entry) const {
  const Entry* e = GetEntry(entry);
  return m_open && e && e->HasBlock() && m_start + m_header.dataBase + e->offset + e->size <= m_fileSize;
}

BOOL CTAFContainerFile::ReadEntryData(DWORD entry, void* buffer, DWORD size) {
  if (!IsBlockReadable(entry) || size > GetEntry(entry)->size) return 0;
  return ReadCached(buffer, size, m_start + m_header.dataBase + GetEntry(entry)->offset);
}

// Expects a range inside the file, as checked by IsBlockReadable; otherwise m_fileSize - offset
// could wrap. In a 50000-byte file, a read of 100 bytes at 1000 fills the window with 49000 bytes,
// and one at 1100 is then copied from memory.
bool CTAFContainerFile::ReadCached(void* data, size_t size, uint64_t offset) {
  constexpr size_t kSmallBlock = 16 * 1024, kWindow = 64 * 1024;
  if (size > kSmallBlock) return ReadFileAt(m_file, data, size, offset);
  if (offset < m_windowOffset || offset + size > m_windowOffset + m_window.size()) {
    const size_t length = size_t(std::min<uint64_t>(kWindow, m_fileSize - offset));
    try {
      m_window.resize(length);
    } catch (...) {
      return ReadFileAt(m_file, data, size, offset);
    }
    if (!ReadFileAt(m_file, m_window.data(), length, offset)) {
      m_window.clear();
      return false;
    }
    m_windowOffset = offset;
  }
  std::memcpy(data, m_window.data() + (offset - m_windowOffset), size);
  return true;
}

// A 10-byte block rewritten with 12 bytes moves to the end of the file; with 8 it stays and its
// size shrinks. Both change the table and leave unused bytes for compaction. With 10 it is
// overwritten and the table stays as it was.
BOOL CTAFContainerFile::WriteEntryData(DWORD entry, const void* data, DWORD size) {
  if (!m_open || m_readOnly || entry >= m_entryCount) return 0;
  Entry& e = m_entries[entry];
  if (!e.HasBlock() || (size && !data)) return 0;
  DWORD offset = e.offset;
  uint64_t position;
  if (size > e.size || !IsBlockReadable(entry)) {
    // A grown block goes to the end of the file, and so does one whose old
    // place lies outside the file (a damaged entry), which would otherwise
    // be written far beyond its end.
    const uint64_t relative = m_fileSize - m_start - m_header.dataBase;
    if (relative > 0xFFFFFFFFu) return 0;
    offset = DWORD(relative);
    position = m_fileSize;
  } else {
    position = m_start + m_header.dataBase + uint64_t(e.offset);
  }
  m_window.clear();
  if (size && !WriteFileAt(m_file, data, size, position)) return 0;
  if (position + size > m_fileSize) m_fileSize = position + size;
  // The entry changes after the write has succeeded, so a failed append leaves it on its old
  // block.
  if (offset != e.offset || size != e.size) {
    e.offset = offset;
    e.size = size;
    MarkTableChanged();
    RequestCompaction();
  }
  return 1;
}

void CTAFContainerFile::MarkFreed(DWORD) { RequestCompaction(); }

bool CTAFContainerFile::WriteTableInPlace() {
  std::vector<uint8_t> raw;
  try {
    raw.resize(size_t(m_header.entryCount) * kEntrySize);
  } catch (...) {
    return false;
  }
  for (DWORD i = 0; i < m_header.entryCount; ++i) m_entries[i].Store(raw.data() + size_t(i) * kEntrySize);
  const bool fits = uint64_t(m_header.tableOffset) + raw.size() <= m_header.dataBase;
  if (!fits) {
    // Append the table and point the header at it; blocks stay where they are.
    if (m_fileSize > 0xFFFFFFFFu) return false;
    // An appended table lies behind dataBase, so the next writable close finds that it does not
    // fit and tries a compaction even without changes.
    m_header.tableOffset = DWORD(m_fileSize - m_start);
  }
  uint8_t header[kHeaderSize];
  m_header.Store(header);
  if (!WriteFileAt(m_file, raw.data(), raw.size(), m_start + m_header.tableOffset)) return false;
  // The table must be on disk before the header points at it; until then the old header still
  // leads to the old table.
  if (!fits && fsync(m_file) != 0) return false;
  return WriteFileAt(m_file, header, sizeof(header), m_start);
}

CTAFContainerFile::CompactResult CTAFContainerFile::Compact() {
  // The compact copy is made beside the file and renamed over it only when
  // it is complete and on disk.
  ClFileReplacement replacement;
  if (!replacement.Begin(m_path)) return CompactResult::kNoFile;

  const DWORD count = m_header.entryCount;
  // Works on a copy, so that after a failure m_entries still holds the offsets WriteTableInPlace
  // needs.
  std::vector<Entry> entries(m_entries.begin(), m_entries.begin() + count);
  // The data area begins right behind the table: 3 entries give 16 + 48 = 64. Blocks follow in
  // table order without gaps, so blocks of 10 and 20 bytes get offsets 0 and 10.
  Header header = Header::Make(count, DWORD(kHeaderSize + kEntrySize * count));
  bool ok = true;
  uint64_t position = 0;
  std::vector<uint8_t> chunk(1 << 16);
  for (DWORD i = 0; ok && i < count; ++i) {
    Entry& e = entries[i];
    if (!e.HasBlock()) continue;
    const uint64_t source = m_start + m_header.dataBase + uint64_t(e.offset);
    if (position + e.size > 0xFFFFFFFFu || (e.size && source + e.size > m_fileSize)) {
      ok = false;
      break;
    }
    for (DWORD done = 0; ok && done < e.size;) {
      const size_t n = std::min<size_t>(chunk.size(), e.size - done);
      ok = ReadFileAt(m_file, chunk.data(), n, source + done) &&
           replacement.Write(chunk.data(), n, header.dataBase + position + done);
      done += DWORD(n);
    }
    e.offset = DWORD(position);
    position += e.size;
  }
  if (ok) {
    std::vector<uint8_t> raw(size_t(count) * kEntrySize + kHeaderSize);
    header.Store(raw.data());
    for (DWORD i = 0; i < count; ++i) entries[i].Store(raw.data() + kHeaderSize + size_t(i) * kEntrySize);
    ok = replacement.Write(raw.data(), raw.size(), 0) &&
         ftruncate(replacement.Descriptor(), off_t(header.dataBase + position)) == 0;
  }
  if (!ok || !replacement.Commit()) return CompactResult::kFailed;
  // m_file still refers to the replaced file, which these offsets no longer describe, so the
  // caller must close it without further block access.
  m_header = header;
  std::copy(entries.begin(), entries.end(), m_entries.begin());
  m_state = 0;
  return CompactResult::kDone;
}

BOOL CTAFContainerFile::Close() {
  if (!m_open) return 1;
  bool ok = true;
  if (!m_readOnly && m_file >= 0) {
    // Trailing free entries are cut off, down to the root at most: with entries 3 and 4 free out
    // of 5, the count becomes 3.
    if (m_state & kTableChanged) {
      while (m_entryCount > 1 && m_entries[m_entryCount - 1].type == kEntryFree) --m_entryCount;
      m_header.entryCount = m_entryCount;
    }
    // In a new file table and data area both start at 16, so once its table has changed, the
    // root's entry alone ends at 32 and leads to Compact.
    const bool tableFits =
        uint64_t(m_header.tableOffset) + kEntrySize * uint64_t(m_header.entryCount) <= m_header.dataBase;
    if ((m_state & kCompactionNeeded) || !tableFits) {
      const CompactResult result = Compact();
      // Without a compact copy the table is still written consistently;
      // a failed copy leaves the original file and is reported.
      if (result != CompactResult::kDone) ok = WriteTableInPlace() && result == CompactResult::kNoFile;
    } else if (m_state & kTableChanged) {
      ok = WriteTableInPlace();
    }
  }
  CloseHandle();
  CTAFEntryTable::Close();
  m_openDirectories.clear();
  m_closeSucceeded = ok && !m_lostWrite;
  return m_closeSucceeded;
}
