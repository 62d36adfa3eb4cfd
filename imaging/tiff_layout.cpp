#include "imaging/tiff_layout.h"

#include <tiffio.h>

#include <algorithm>
#include <climits>
#include <cstdarg>
#include <cstdio>

#include "platform/bound_math.h"

namespace {

// The most the library may allocate at once while it reads the directory
// (its strip and tile tables): a file that needs more is no picture.
constexpr tmsize_t kMaxDirectoryAllocation = tmsize_t{64} << 20;
// Samples wider than a double are no picture the reader decodes.
constexpr uint32_t kMaxBitsPerSample = 64;
// The tags of the entries hidden from the picture library, and the
// private tag they become.
constexpr uint16_t kHiddenTags[] = {TIFFTAG_SUBIFD, TIFFTAG_EXIFIFD, TIFFTAG_PHOTOSHOP};
constexpr uint16_t kUnreadTag = 65000;
// A directory: its entry count, then its entries, in classic TIFF and in
// BigTIFF.
constexpr uint32_t kClassicCountBytes = 2;
constexpr uint32_t kClassicEntryBytes = 12;
constexpr uint32_t kBigCountBytes = 8;
constexpr uint32_t kBigEntryBytes = 20;
// No directory the library reads holds more entries.
constexpr uint64_t kMostEntries = 65535;

// The read procedures of the picture library's TIFF reader: absolute
// positions of the handle, whole reads or none.
using Client = ClTiffClient;

tmsize_t ReadProc(thandle_t handle, void* buffer, tmsize_t size) {
  auto* client = static_cast<Client*>(handle);
  if (size <= 0 || static_cast<uint64_t>(size) > UINT_MAX) return 0;
  return client->io->read_proc(buffer, static_cast<unsigned>(size), 1, client->handle) * size;
}
tmsize_t WriteProc(thandle_t, void*, tmsize_t) { return 0; }
toff_t SeekProc(thandle_t handle, toff_t offset, int whence) {
  auto* client = static_cast<Client*>(handle);
  client->io->seek_proc(client->handle, static_cast<long>(offset), whence);
  return static_cast<toff_t>(client->io->tell_proc(client->handle));
}
int CloseProc(thandle_t) { return 0; }
toff_t SizeProc(thandle_t handle) {
  auto* client = static_cast<Client*>(handle);
  const long position = client->io->tell_proc(client->handle);
  client->io->seek_proc(client->handle, 0, SEEK_END);
  const long size = client->io->tell_proc(client->handle);
  client->io->seek_proc(client->handle, position, SEEK_SET);
  return size < 0 ? 0 : static_cast<toff_t>(size);
}
int MapProc(thandle_t, void**, toff_t*) { return 0; }
void UnmapProc(thandle_t, void*, toff_t) {}
int KeepQuiet(TIFF*, void*, const char*, const char*, va_list) { return 1; }

uint32_t Field16(TIFF* tiff, uint32_t tag) {
  uint16_t value = 0;
  return TIFFGetFieldDefaulted(tiff, tag, &value) ? value : 0;
}

uint64_t FileSize(Client& client) { return SizeProc(&client); }

// The pixels of a subsampled YCbCr block, by the library's field (2 x 2
// when the file names none); 1 for another picture or a subsampling the
// format does not allow (1, 2 or 4 across and down).
uint32_t SubsampledBlockPixels(TIFF* tiff, uint32_t photometric, uint32_t samplesPerPixel) {
  constexpr uint32_t kYCbCrSamples = 3;
  uint16_t across = 1;
  uint16_t down = 1;
  if (photometric != PHOTOMETRIC_YCBCR || samplesPerPixel != kYCbCrSamples ||
      !TIFFGetFieldDefaulted(tiff, TIFFTAG_YCBCRSUBSAMPLING, &across, &down))
    return 1;
  const auto allowed = [](uint16_t factor) { return factor == 1 || factor == 2 || factor == 4; };
  return allowed(across) && allowed(down) ? uint32_t{across} * down : 1;
}

// A number of the file's byte order.
uint64_t Number(const uint8_t* p, uint32_t bytes, bool bigEndian) {
  uint64_t value = 0;
  for (uint32_t i = 0; i < bytes; ++i) value = value << 8 | p[bigEndian ? i : bytes - 1 - i];
  return value;
}

// The entries of the current directory with a hidden tag, renamed.
void FindHiddenEntries(Client& client, TIFF* tiff, uint64_t fileSize, ClTiffLayout* layout) {
  const bool big = TIFFIsBigTIFF(tiff);
  const bool bigEndian = TIFFIsBigEndian(tiff);
  const uint64_t directory = TIFFCurrentDirOffset(tiff);
  const uint32_t countBytes = big ? kBigCountBytes : kClassicCountBytes;
  const uint32_t entryBytes = big ? kBigEntryBytes : kClassicEntryBytes;
  uint8_t countField[kBigCountBytes] = {};
  if (directory >= fileSize || fileSize - directory < countBytes) return;
  if (client.io->seek_proc(client.handle, static_cast<long>(directory), SEEK_SET) != 0 ||
      client.io->read_proc(countField, countBytes, 1, client.handle) != 1)
    return;
  const uint64_t count = Number(countField, countBytes, bigEndian);
  const uint64_t present = std::min({count, kMostEntries, (fileSize - directory - countBytes) / entryBytes});
  std::vector<uint8_t> entries(present * entryBytes);
  if (entries.empty() ||
      client.io->read_proc(entries.data(), static_cast<unsigned>(entries.size()), 1, client.handle) != 1)
    return;
  for (uint64_t i = 0; i < present; ++i) {
    const uint64_t tag = Number(&entries[i * entryBytes], 2, bigEndian);
    if (std::find(std::begin(kHiddenTags), std::end(kHiddenTags), tag) == std::end(kHiddenTags)) continue;
    const uint64_t at = directory + countBytes + i * entryBytes;
    const uint8_t high = kUnreadTag >> 8;
    const uint8_t low = kUnreadTag & 0xFF;
    layout->hiddenEntries.push_back({at, bigEndian ? high : low});
    layout->hiddenEntries.push_back({at + 1, bigEndian ? low : high});
  }
}

// The bytes of the strips or tiles present in the file; together they
// hold at most the file.
uint64_t CodedBytes(TIFF* tiff, uint64_t fileSize) {
  const uint32_t count = TIFFIsTiled(tiff) ? TIFFNumberOfTiles(tiff) : TIFFNumberOfStrips(tiff);
  uint64_t coded = 0;
  for (uint32_t i = 0; i < count && coded < fileSize; ++i) {
    int error = 0;
    const uint64_t offset = TIFFGetStrileOffsetWithErr(tiff, i, &error);
    if (error) continue;
    const uint64_t bytes = TIFFGetStrileByteCountWithErr(tiff, i, &error);
    if (error || offset >= fileSize) continue;
    coded += std::min(bytes, fileSize - offset);
  }
  return std::min(coded, fileSize);
}

bool ReadOpen(Client& client, TIFF* tiff, ClTiffLayout* layout) {
  uint32_t width = 0;
  uint32_t height = 0;
  if (!TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width) || !TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height))
    return false;
  layout->width = width;
  layout->height = height;
  layout->samplesPerPixel = Field16(tiff, TIFFTAG_SAMPLESPERPIXEL);
  layout->bitsPerSample = Field16(tiff, TIFFTAG_BITSPERSAMPLE);
  layout->sampleFormat = Field16(tiff, TIFFTAG_SAMPLEFORMAT);
  layout->compression = Field16(tiff, TIFFTAG_COMPRESSION);
  uint16_t photometric = 0;
  layout->photometric = TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric) ? photometric : PHOTOMETRIC_MINISWHITE;
  if (width == 0 || height == 0 || layout->samplesPerPixel == 0 || layout->bitsPerSample == 0 ||
      layout->bitsPerSample > kMaxBitsPerSample)
    return false;
  layout->subsampledBlockPixels = SubsampledBlockPixels(tiff, layout->photometric, layout->samplesPerPixel);
  layout->rowBytes = TIFFScanlineSize64(tiff);
  layout->planarConfig = Field16(tiff, TIFFTAG_PLANARCONFIG);
  layout->tiled = TIFFIsTiled(tiff);
  if (layout->tiled) {
    uint32_t tileWidth = 0;
    uint32_t tileLength = 0;
    if (!TIFFGetField(tiff, TIFFTAG_TILEWIDTH, &tileWidth) || !TIFFGetField(tiff, TIFFTAG_TILELENGTH, &tileLength))
      return false;
    layout->blockBytes = TIFFTileSize64(tiff);
    layout->decodedPixels = SaturatingProduct(RoundUp(width, tileWidth), RoundUp(height, tileLength));
    layout->codedRowPixels = tileWidth;
  } else {
    layout->blockBytes = TIFFStripSize64(tiff);
    layout->decodedPixels = uint64_t{width} * height;
    layout->codedRowPixels = width;
  }
  // The library's figures are 0 when they overflow.
  if (layout->rowBytes == 0 || layout->blockBytes == 0 || layout->decodedPixels == 0) return false;
  const uint64_t fileSize = FileSize(client);
  layout->codedBytes = CodedBytes(tiff, fileSize);
  FindHiddenEntries(client, tiff, fileSize, layout);
  return true;
}

}  // namespace

TIFF* OpenTiffQuietly(ClTiffClient* client) {
  TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
  if (!options) return nullptr;
  TIFFOpenOptionsSetMaxSingleMemAlloc(options, kMaxDirectoryAllocation);
  TIFFOpenOptionsSetErrorHandlerExtR(options, KeepQuiet, nullptr);
  TIFFOpenOptionsSetWarningHandlerExtR(options, KeepQuiet, nullptr);
  // "m": no mapping, as the picture library's procedures map nothing.
  TIFF* tiff = TIFFClientOpenExt("", "rm", client, ReadProc, WriteProc, SeekProc, CloseProc, SizeProc, MapProc,
                                 UnmapProc, options);
  TIFFOpenOptionsFree(options);
  return tiff;
}

bool ReadTiffLayout(FreeImageIO& io, fi_handle handle, ClTiffLayout* layout) {
  *layout = ClTiffLayout{};
  Client client{&io, handle};
  TIFF* tiff = OpenTiffQuietly(&client);
  if (!tiff) return false;
  const bool read = ReadOpen(client, tiff, layout);
  TIFFClose(tiff);
  return read;
}
