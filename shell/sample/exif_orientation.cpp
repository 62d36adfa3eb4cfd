#include "shell/sample/exif_orientation.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

constexpr uint16_t kOrientationTag = 274;
constexpr uint16_t kShortType = 3;

// The block's layout: marker and length, "Exif" and two NULs, then a TIFF
// header (8 bytes) and one directory of one entry (2 + 12 + 4 bytes).
constexpr size_t kMarkerBytes = 4;
constexpr size_t kExifNameBytes = 6;
constexpr size_t kTiffBytes = 8 + 2 + 12 + 4;
constexpr size_t kBlockBytes = kMarkerBytes + kExifNameBytes + kTiffBytes;

// Writes numbers into the block one after another. Its size is known to
// the compiler, so the bounds checks of an optimised build see every write
// within it.
class BlockWriter {
 public:
  explicit BlockWriter(std::array<uint8_t, kBlockBytes>& block) : m_block(block) {}

  void Put8(uint8_t value) { m_block.at(m_at++) = value; }
  void Put16(uint16_t value, bool bigEndian) {
    Put8(static_cast<uint8_t>(bigEndian ? value >> 8 : value));
    Put8(static_cast<uint8_t>(bigEndian ? value : value >> 8));
  }
  void Put32(uint32_t value) {
    for (int i = 0; i < 4; ++i) Put8(static_cast<uint8_t>(value >> (8 * i)));
  }

 private:
  std::array<uint8_t, kBlockBytes>& m_block;
  size_t m_at = 0;
};

// APP1 "Exif": a little-endian TIFF header and one directory of one entry.
std::array<uint8_t, kBlockBytes> ExifBlock(int orientation) {
  std::array<uint8_t, kBlockBytes> block{};
  BlockWriter out(block);
  out.Put16(0xFFE1, true);
  out.Put16(static_cast<uint16_t>(kBlockBytes - 2), true);  // the length counts itself, not the marker
  for (const char c : {'E', 'x', 'i', 'f', '\0', '\0'}) out.Put8(static_cast<uint8_t>(c));
  for (const char c : {'I', 'I'}) out.Put8(static_cast<uint8_t>(c));
  out.Put16(42, false);
  out.Put32(8);  // the first directory follows the header
  out.Put16(1, false);
  out.Put16(kOrientationTag, false);
  out.Put16(kShortType, false);
  out.Put32(1);
  out.Put16(static_cast<uint16_t>(orientation), false);
  out.Put16(0, false);
  out.Put32(0);  // no next directory
  return block;
}

}  // namespace

bool WriteJpegOrientation(const std::string& path, int orientation) {
  if (orientation < 1 || orientation > 8) return false;
  std::vector<uint8_t> bytes;
  {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  if (bytes.size() < 4 || bytes[0] != 0xFF || bytes[1] != 0xD8) return false;
  const std::array<uint8_t, kBlockBytes> block = ExifBlock(orientation);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  // The start-of-image marker, the block, then the rest of the file.
  constexpr std::streamsize kStartBytes = 2;
  out.write(reinterpret_cast<const char*>(bytes.data()), kStartBytes);
  out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(block.size()));
  out.write(reinterpret_cast<const char*>(bytes.data()) + kStartBytes,
            static_cast<std::streamsize>(bytes.size()) - kStartBytes);
  return static_cast<bool>(out.flush());
}
