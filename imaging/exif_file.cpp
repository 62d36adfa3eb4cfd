#include "imaging/exif_file.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

#include "platform/native_path.h"
#include "platform/regular_file.h"

namespace {

const uint8_t kExifHeader[6] = {'E', 'x', 'i', 'f', 0, 0};
constexpr uint8_t kMarkerPrefix = 0xFF;
constexpr uint8_t kStartOfScan = 0xDA;
constexpr uint8_t kEndOfImage = 0xD9;
constexpr uint8_t kExifBlock = 0xE1;
constexpr size_t kStartOfImageBytes = 2;
// A segment's marker and length; the length counts its own two bytes.
constexpr size_t kSegmentHeaderBytes = 4;
constexpr size_t kLengthBytes = 2;

}  // namespace

ClExifFile::~ClExifFile() { Close(); }

void ClExifFile::Close() {
  if (!m_file) return;
  m_ifd.Clear();
  fclose(m_file);
  m_file = nullptr;
}

bool ClExifFile::Open(const char* path) {
  Close();
  if (!path) return false;
  // A device, FIFO or socket named like a picture is refused unread.
  m_file = VrOpenRegularFileStream(VrNativePath(path).c_str());
  if (!m_file) return false;

  uint8_t magic[2] = {0, 0};
  if (fread(magic, 1, 2, m_file) != 2) magic[0] = magic[1] = 0;
  bool ok = false;
  if ((magic[0] == 'I' && magic[1] == 'I') || (magic[0] == 'M' && magic[1] == 'M')) {
    ok = fseek(m_file, 0, SEEK_SET) == 0 && ReadTiffHeader();
  } else if (magic[0] == 0xFF && magic[1] == 0xD8) {
    ok = FindExifInJpeg();
  }
  if (!ok) Close();
  return ok;
}

bool ClExifFile::ReadTiffHeader() {
  const long position = ftell(m_file);
  if (position < 0 || position > INT32_MAX) return false;
  uint8_t header[8];
  if (fread(header, 1, 8, m_file) != 8) return false;
  const bool bigEndian = header[0] == 'M' && header[1] == 'M';
  if (!bigEndian && !(header[0] == 'I' && header[1] == 'I')) return false;
  uint16_t magic;
  uint32_t offset;
  memcpy(&magic, header + 2, 2);
  memcpy(&offset, header + 4, 4);
  if (bigEndian) {
    magic = static_cast<uint16_t>((magic >> 8) | (magic << 8));
    offset = __builtin_bswap32(offset);
  }
  if (magic != 42) return false;
  return m_ifd.Read(m_file, bigEndian, offset, static_cast<int32_t>(position));
}

bool ClExifFile::FindExifInJpeg() {
  // The segment headers are read from the file's first bytes, in one read.
  std::vector<uint8_t> head(kExifSearchBytes);
  if (fseek(m_file, 0, SEEK_SET) != 0) return false;
  head.resize(fread(head.data(), 1, head.size(), m_file));
  size_t at = kStartOfImageBytes;
  while (head.size() - std::min(at, head.size()) >= kSegmentHeaderBytes) {
    if (head[at] != kMarkerPrefix) return false;  // not a marker: the stream is corrupt
    const uint8_t marker = head[at + 1];
    if (marker == kEndOfImage || marker == kStartOfScan) return false;
    const size_t length = size_t{head[at + 2]} << 8 | head[at + 3];
    if (length < kLengthBytes) return false;
    const size_t body = at + kSegmentHeaderBytes;
    if (marker == kExifBlock && length - kLengthBytes >= sizeof kExifHeader &&
        head.size() - std::min(body, head.size()) >= sizeof kExifHeader &&
        memcmp(head.data() + body, kExifHeader, sizeof kExifHeader) == 0) {
      // The directory is read from the file: it may reach past the bytes
      // read here.
      return fseek(m_file, static_cast<long>(body + sizeof kExifHeader), SEEK_SET) == 0 && ReadTiffHeader();
    }
    // Another block (XMP in an APP1 block among them): the Exif block may follow.
    at += kLengthBytes + length;
  }
  // The Exif block is not among the first bytes, or the file ends first.
  return false;
}
