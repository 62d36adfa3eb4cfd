// On-disk layout of the binary container file: a 16-byte header, a table of
// 16-byte entries and a data area holding node directories and value blocks.
// Every number is little-endian.
#pragma once

#include <cstdint>
#include <cstring>

namespace container_format {

inline constexpr char kMagic[4] = {'T', 'C', 'L', 'A'};
inline constexpr uint32_t kHeaderSize = 16;
inline constexpr uint32_t kEntrySize = 16;
inline constexpr uint32_t kNoOwner = 0xFFFFFFFFu;
inline constexpr uint32_t kRootEntry = 0;

// Entry types.
enum : uint32_t {
  kEntryFree = 0,
  kEntryNode = 1,
  kEntryDword = 2,
  kEntryQword = 3,
  kEntryDouble = 4,
  kEntryBinary = 5,
  kEntryString = 6,
  kEntryWString = 7,
};

// Node directory block: three counters, item slots of 12 bytes, the names area.
inline constexpr uint32_t kDirHeaderSize = 12;
inline constexpr uint32_t kItemSize = 12;
inline constexpr uint32_t kItemsPerGrowth = 8;
inline constexpr uint32_t kItemGrowthBytes = kItemSize * kItemsPerGrowth;

inline uint32_t LoadU32(const void* p) {
  const uint8_t* b = static_cast<const uint8_t*>(p);
  return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

inline void StoreU32(void* p, uint32_t v) {
  uint8_t* b = static_cast<uint8_t*>(p);
  b[0] = uint8_t(v);
  b[1] = uint8_t(v >> 8);
  b[2] = uint8_t(v >> 16);
  b[3] = uint8_t(v >> 24);
}

struct Header {
  char magic[4];
  uint32_t tableOffset;
  uint32_t entryCount;
  uint32_t dataBase;

  void Load(const uint8_t* p) {
    std::memcpy(magic, p, 4);
    tableOffset = LoadU32(p + 4);
    entryCount = LoadU32(p + 8);
    dataBase = LoadU32(p + 12);
  }
  void Store(uint8_t* p) const {
    std::memcpy(p, magic, 4);
    StoreU32(p + 4, tableOffset);
    StoreU32(p + 8, entryCount);
    StoreU32(p + 12, dataBase);
  }
  bool HasMagic() const { return std::memcmp(magic, kMagic, 4) == 0; }

  // A header with the magic, its table right behind it.
  static Header Make(uint32_t entryCount, uint32_t dataBase) {
    Header header{{}, kHeaderSize, entryCount, dataBase};
    std::memcpy(header.magic, kMagic, sizeof(kMagic));
    return header;
  }
};

struct Entry {
  uint32_t type;
  uint32_t owner;
  // Where the block of a node, binary or text entry lies in the data area.
  // A DWORD, QWORD or double entry keeps its value in their place instead
  // (see GetValue).
  uint32_t offset;
  uint32_t size;

  void Load(const uint8_t* p) {
    type = LoadU32(p);
    owner = LoadU32(p + 4);
    offset = LoadU32(p + 8);
    size = LoadU32(p + 12);
  }
  void Store(uint8_t* p) const {
    StoreU32(p, type);
    StoreU32(p + 4, owner);
    StoreU32(p + 8, offset);
    StoreU32(p + 12, size);
  }
  // The value of a value entry: the low half is stored first.
  uint64_t GetValue() const { return uint64_t(size) << 32 | offset; }
  void SetValue(uint64_t value) {
    offset = uint32_t(value);
    size = uint32_t(value >> 32);
  }
  bool HasBlock() const {
    return type == kEntryNode || type == kEntryBinary || type == kEntryString || type == kEntryWString;
  }
};

}  // namespace container_format
