// The binary container file ("TCLA"): a whole tree of nodes and values in
// one file. While open, new and grown blocks are appended; closing writes
// the table, or rewrites the file compactly when blocks were freed or moved.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/store/entry_table.h"

class CTAFContainerFile : public CTAFEntryTable {
 public:
  // Mode bits.
  enum : DWORD { kModeWrite = 1, kModeCreate = 2, kModeNew = 4 };

  CTAFContainerFile();

  // Mode 0: an existing file, read-only; 1: an existing file, writable;
  // 2: the existing file or a new one; 4: always a new, empty file.
  BOOL Open(LPCSTR path, DWORD mode);

  // Releases the owner's hold: the root directory goes, and the file closes
  // now, or when the last directory still held by a node is released.
  void Destroy();

  // Whether the last close wrote everything.
  BOOL LastCloseSucceeded() const { return m_closeSucceeded; }

  BOOL ReleaseRoot() override;
  BOOL IsFile() const override { return 1; }
  BOOL Close() override;
  BOOL ReadEntryData(DWORD entry, void* buffer, DWORD size) override;
  BOOL WriteEntryData(DWORD entry, const void* data, DWORD size) override;
  void MarkFreed(DWORD entry) override;
  bool IsBlockReadable(DWORD entry) const override;

 protected:
  ~CTAFContainerFile() override;

 private:
  enum class CompactResult { kDone, kNoFile, kFailed };

  bool ReadTable();
  CompactResult Compact();
  // Writes header and table without a compaction: in place when the table
  // fits before the data area, else appended with the header pointing at it.
  bool WriteTableInPlace();
  // Small blocks are served from a window of the file read ahead, so that
  // walking a document does not cost one system call per value.
  bool ReadCached(void* data, size_t size, uint64_t offset);
  void CloseHandle();

  char m_path[4096];
  container_format::Header m_header{};
  uint64_t m_start = 0;  // the container's start in the file
  int m_file = -1;
  uint64_t m_fileSize = 0;
  BOOL m_closeSucceeded = 1;
  std::vector<uint8_t> m_window;
  uint64_t m_windowOffset = 0;
};

// Owns a container file object and destroys it at the end of a scope.
struct CTAFContainerFileDeleter {
  void operator()(CTAFContainerFile* file) const { file->Destroy(); }
};
using CTAFContainerFilePtr = std::unique_ptr<CTAFContainerFile, CTAFContainerFileDeleter>;
