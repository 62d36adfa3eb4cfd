#include "imaging/tiff_layout.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr uint16_t kTagWidth = 256;
constexpr uint16_t kTagHeight = 257;
constexpr uint16_t kTagBitsPerSample = 258;
constexpr uint16_t kTagCompression = 259;
constexpr uint16_t kTagStripOffsets = 273;
constexpr uint16_t kTagSamplesPerPixel = 277;
constexpr uint16_t kTagStripByteCounts = 279;
constexpr uint16_t kTagTileOffsets = 324;
constexpr uint16_t kTagTileByteCounts = 325;
constexpr uint16_t kTypeShort = 3;
constexpr uint16_t kTypeLong = 4;
constexpr uint32_t kEntryBytes = 12;
constexpr uint32_t kHeaderBytes = 8;

// Random reads of the file from the TIFF's start.
class TiffReader {
 public:
  TiffReader(FreeImageIO& io, fi_handle handle) : m_io(io), m_handle(handle) {
    const long start = io.tell_proc(handle);
    if (start < 0 || io.seek_proc(handle, 0, SEEK_END) != 0) return;
    const long end = io.tell_proc(handle);
    if (end < start) return;
    m_base = static_cast<uint64_t>(start);
    m_size = static_cast<uint64_t>(end) - m_base;
    m_ok = true;
  }
  bool ok() const { return m_ok; }
  uint64_t size() const { return m_size; }
  bool bigEndian = false;

  bool Read(uint64_t offset, void* out, uint32_t bytes) {
    if (!m_ok || offset > m_size || bytes > m_size - offset) return false;
    return m_io.seek_proc(m_handle, static_cast<long>(m_base + offset), SEEK_SET) == 0 &&
           m_io.read_proc(out, 1, bytes, m_handle) == bytes;
  }
  uint32_t Number(const uint8_t* p, uint32_t bytes) const {
    uint32_t value = 0;
    for (uint32_t i = 0; i < bytes; ++i) {
      const uint32_t byte = p[bigEndian ? i : bytes - 1 - i];
      value = value << 8 | byte;
    }
    return value;
  }

 private:
  FreeImageIO& m_io;
  fi_handle m_handle;
  uint64_t m_base = 0;
  uint64_t m_size = 0;
  bool m_ok = false;
};

struct Entry {
  uint16_t tag;
  uint16_t type;
  uint32_t count;
  uint8_t value[4];
};

// The entry's numbers (SHORT or LONG), read from the entry or from where it
// points; none when they lie outside the file.
std::vector<uint32_t> Numbers(TiffReader& file, const Entry& entry) {
  const uint32_t size = entry.type == kTypeShort ? 2 : entry.type == kTypeLong ? 4 : 0;
  if (size == 0 || entry.count == 0 || entry.count > file.size() / size + 1) return {};
  const uint64_t bytes = uint64_t{entry.count} * size;
  std::vector<uint8_t> raw(bytes);
  if (bytes <= sizeof entry.value) {
    std::copy(entry.value, entry.value + bytes, raw.begin());
  } else if (!file.Read(file.Number(entry.value, 4), raw.data(), static_cast<uint32_t>(bytes))) {
    return {};
  }
  std::vector<uint32_t> numbers(entry.count);
  for (uint32_t i = 0; i < entry.count; ++i) numbers[i] = file.Number(&raw[uint64_t{i} * size], size);
  return numbers;
}

bool IsTagRead(uint16_t tag) {
  return tag == kTagWidth || tag == kTagHeight || tag == kTagBitsPerSample || tag == kTagCompression ||
         tag == kTagStripOffsets || tag == kTagSamplesPerPixel || tag == kTagStripByteCounts ||
         tag == kTagTileOffsets || tag == kTagTileByteCounts;
}

// What the strips or tiles at those offsets hold of the file.
uint64_t PresentBytes(const TiffReader& file, const std::vector<uint32_t>& offsets,
                      const std::vector<uint32_t>& counts) {
  uint64_t present = 0;
  for (size_t i = 0; i < offsets.size() && i < counts.size(); ++i) {
    if (offsets[i] < file.size()) present += std::min<uint64_t>(counts[i], file.size() - offsets[i]);
  }
  return present;
}

}  // namespace

bool ReadTiffLayout(FreeImageIO& io, fi_handle handle, ClTiffLayout* layout) {
  TiffReader file(io, handle);
  uint8_t header[kHeaderBytes];
  if (!file.ok() || !file.Read(0, header, kHeaderBytes)) return false;
  if (header[0] == 'M' && header[1] == 'M') {
    file.bigEndian = true;
  } else if (header[0] != 'I' || header[1] != 'I') {
    return false;
  }
  constexpr uint32_t kClassicVersion = 42;
  if (file.Number(header + 2, 2) != kClassicVersion) return false;
  const uint32_t directory = file.Number(header + 4, 4);
  uint8_t countBytes[2];
  if (!file.Read(directory, countBytes, 2)) return false;
  const uint32_t count = file.Number(countBytes, 2);
  std::vector<uint32_t> stripOffsets, stripCounts, tileOffsets, tileCounts;
  bool hasCounts = false;
  std::vector<uint16_t> seen;
  for (uint32_t i = 0; i < count; ++i) {
    uint8_t raw[kEntryBytes];
    if (!file.Read(uint64_t{directory} + 2 + uint64_t{i} * kEntryBytes, raw, kEntryBytes)) break;
    Entry entry{static_cast<uint16_t>(file.Number(raw, 2)),
                static_cast<uint16_t>(file.Number(raw + 2, 2)),
                file.Number(raw + 4, 4),
                {raw[8], raw[9], raw[10], raw[11]}};
    // The reader keeps the first entry of a tag.
    if (!IsTagRead(entry.tag) || std::find(seen.begin(), seen.end(), entry.tag) != seen.end()) continue;
    seen.push_back(entry.tag);
    const std::vector<uint32_t> numbers = Numbers(file, entry);
    const uint32_t first = numbers.empty() ? 0 : numbers[0];
    switch (entry.tag) {
      case kTagWidth:
        layout->width = first;
        break;
      case kTagHeight:
        layout->height = first;
        break;
      case kTagBitsPerSample:
        for (const uint32_t bits : numbers) layout->bitsPerSample = std::max(layout->bitsPerSample, bits);
        break;
      case kTagCompression:
        if (!numbers.empty()) layout->compression = first;
        break;
      case kTagSamplesPerPixel:
        if (first) layout->samplesPerPixel = first;
        break;
      case kTagStripOffsets:
        stripOffsets = numbers;
        break;
      case kTagStripByteCounts:
        stripCounts = numbers;
        hasCounts = true;
        break;
      case kTagTileOffsets:
        tileOffsets = numbers;
        break;
      case kTagTileByteCounts:
        tileCounts = numbers;
        hasCounts = true;
        break;
      default:
        break;
    }
  }
  if (layout->width == 0 || layout->height == 0) return false;
  // Strips may overlap: together they hold at most the file.
  const uint64_t present =
      hasCounts ? PresentBytes(file, stripOffsets, stripCounts) + PresentBytes(file, tileOffsets, tileCounts)
                : file.size();
  layout->codedBytes = std::min(present, file.size());
  return true;
}
