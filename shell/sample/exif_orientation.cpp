#include "shell/sample/exif_orientation.h"

#include <cstdint>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

constexpr uint16_t kOrientationTag = 274;
constexpr uint16_t kShortType = 3;

void Put16(std::vector<uint8_t>& bytes, uint16_t value, bool bigEndian) {
  if (bigEndian) {
    bytes.push_back(static_cast<uint8_t>(value >> 8));
    bytes.push_back(static_cast<uint8_t>(value));
  } else {
    bytes.push_back(static_cast<uint8_t>(value));
    bytes.push_back(static_cast<uint8_t>(value >> 8));
  }
}

void Put32(std::vector<uint8_t>& bytes, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// APP1 "Exif": a little-endian TIFF header and one directory of one entry.
std::vector<uint8_t> ExifBlock(int orientation) {
  std::vector<uint8_t> tiff = {'I', 'I', 42, 0};
  Put32(tiff, 8);  // the first directory follows the header
  Put16(tiff, 1, false);
  Put16(tiff, kOrientationTag, false);
  Put16(tiff, kShortType, false);
  Put32(tiff, 1);
  Put16(tiff, static_cast<uint16_t>(orientation), false);
  Put16(tiff, 0, false);
  Put32(tiff, 0);  // no next directory
  std::vector<uint8_t> block = {0xFF, 0xE1};
  Put16(block, static_cast<uint16_t>(2 + 6 + tiff.size()), true);
  block.insert(block.end(), {'E', 'x', 'i', 'f', 0, 0});
  block.insert(block.end(), tiff.begin(), tiff.end());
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
  const std::vector<uint8_t> block = ExifBlock(orientation);
  bytes.insert(bytes.begin() + 2, block.begin(), block.end());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out.flush());
}
