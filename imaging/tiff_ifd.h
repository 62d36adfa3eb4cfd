// One image file directory (IFD) of a TIFF structure: its entries, read from
// an open file, looked up by tag and read as numbers.
#pragma once

#include <cstdint>
#include <cstdio>

#include "core/ref_object.h"

// TIFF field types.
enum {
  TIFF_TYPE_BYTE = 1,
  TIFF_TYPE_ASCII = 2,
  TIFF_TYPE_SHORT = 3,
  TIFF_TYPE_LONG = 4,
  TIFF_TYPE_RATIONAL = 5,
  TIFF_TYPE_SBYTE = 6,
  TIFF_TYPE_UNDEFINED = 7,
  TIFF_TYPE_SSHORT = 8,
  TIFF_TYPE_SLONG = 9,
  TIFF_TYPE_SRATIONAL = 10,
  TIFF_TYPE_FLOAT = 11,
  TIFF_TYPE_DOUBLE = 12
};

// The tag of the camera's orientation in IFD0.
enum { TIFF_TAG_ORIENTATION = 274 };

class ClTiffIfd : public ClRefObject {
 public:
  // One 12-byte directory entry: tag, type and count in the machine's byte
  // order, the value field as stored in the file.
  struct Entry {
    uint16_t tag;
    uint16_t type;
    uint32_t count;
    uint8_t value[4];
  };
  static_assert(sizeof(Entry) == 12);

  ClTiffIfd() = default;
  ClTiffIfd(const ClTiffIfd&) = delete;
  ClTiffIfd& operator=(const ClTiffIfd&) = delete;
  ~ClTiffIfd() override;

  // Reads the directory at base + offset of the file (which stays the
  // caller's). A file that ends early yields fewer entries.
  bool Read(FILE* file, bool bigEndian, uint32_t offset, int32_t base);
  // Entry count 0, next offset 0, the entries freed.
  void Clear();

  // Index of the last entry with the tag, or -1.
  int FindTag(uint16_t tag) const;
  // Copies up to bufferSize bytes' worth of the entry's values, in the
  // machine's byte order, when the entry has exactly that type; returns the
  // number of values copied.
  int GetValues(int index, int type, void* buffer, uint32_t bufferSize) const;
  // The entry's first value as a number, or the default when the entry is
  // missing, holds no number or the number does not fit.
  int32_t GetNumber(int index, int32_t defaultValue) const;

  // Bytes of one value of a type (0 for an unknown type).
  static uint32_t TypeSize(int type);

  uint16_t GetEntryCount() const { return m_entryCount; }
  const Entry* GetEntry(int index) const { return index >= 0 && index < m_entryCount ? &m_entries[index] : nullptr; }
  uint32_t GetNextIfdOffset() const { return m_nextIfdOffset; }

 private:
  FILE* m_file = nullptr;
  int32_t m_base = 0;
  int32_t m_bigEndian = 0;
  uint16_t m_entryCount = 0;
  Entry* m_entries = nullptr;
  uint32_t m_nextIfdOffset = 0;
};
