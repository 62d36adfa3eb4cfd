#include "imaging/exif_file.h"

#include <climits>
#include <cstring>

#include "platform/native_path.h"
#include "platform/regular_file.h"

namespace {

const uint8_t kExifHeader[6] = {'E', 'x', 'i', 'f', 0, 0};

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
  uint8_t segment[4];
  while (!feof(m_file) && fread(segment, 1, 4, m_file) == 4) {
    if (segment[0] != 0xFF) return false;  // not a marker: the stream is corrupt
    const uint8_t marker = segment[1];
    if (marker == 0xD9 || marker == 0xDA) return false;  // end of image or start of scan
    const unsigned length = (unsigned{segment[2]} << 8) | segment[3];
    if (length < 2) return false;  // the length counts itself
    long remaining = static_cast<long>(length) - 2;
    if (marker == 0xE1 && remaining >= 6) {
      uint8_t signature[6];
      if (fread(signature, 1, 6, m_file) != 6) return false;
      if (memcmp(signature, kExifHeader, 6) == 0) return ReadTiffHeader();
      remaining -= 6;  // another APP1 block (XMP...): the Exif block may follow
    }
    if (fseek(m_file, remaining, SEEK_CUR) != 0) return false;
  }
  return false;
}
