/*
 * Reads and writes RIFF/WAVE sounds through one object that is reading, writing or closed, as
 * m_mode tells. Open ends what went before, then takes the reading or the writing path. Reading
 * goes through ReadBytes and Seek, which hide whether the bytes lie in a file or in a resource
 * copied to memory, and leaves the position on the first sample for Read. Writing puts out a
 * header with zero sizes, gathers samples in m_buffer and lets Close fill in the sizes, so a file
 * is complete once Close has succeeded.
 */
#include "media/riff_wave_file.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/native_path.h"
#include "platform/regular_file.h"
#include "platform/resources.h"

namespace {

constexpr uint32_t kChunkHeaderBytes = 8;
constexpr uint32_t kPcmFormatBytes = 16;
constexpr uint32_t kFormatBytes = sizeof(WAVEFORMATEX);  // 18 with the extra-size field
constexpr uint32_t kRiffSizeOffset = 4;
constexpr uint32_t kFormOffset = 8;
constexpr uint32_t kFirstChunkOffset = 12;
constexpr size_t kWriteBufferBytes = 64 * 1024;

void PutLe32(uint8_t* p, uint32_t value) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(value >> (8 * i));
}
uint32_t GetLe32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

// The bytes of a resource of the program of the type, or empty.
std::vector<uint8_t> LoadResourceBytes(const char* name, const char* type) {
  HRSRC resource = FindResourceA(nullptr, name, type);
  if (!resource) return {};
  HGLOBAL loaded = LoadResource(nullptr, resource);
  const uint8_t* data = static_cast<const uint8_t*>(LockResource(loaded));
  if (!data) return {};
  return std::vector<uint8_t>(data, data + SizeofResource(nullptr, resource));
}

}  // namespace

ClRiffWaveFile::~ClRiffWaveFile() {
  Close();
  std::free(m_format);
}

HRESULT ClRiffWaveFile::Open(const char* path, const WAVEFORMATEX* format, DWORD mode) {
  if (!path) return E_INVALIDARG;
  Close();
  std::free(m_format);
  m_format = nullptr;
  if (mode == WAVE_FILE_READ) return OpenForReading(path);
  if (!format) return E_INVALIDARG;
  return OpenForWriting(path, *format);
}

bool ClRiffWaveFile::ReadBytes(void* out, size_t bytes) {
  if (m_file) return std::fread(out, 1, bytes, m_file) == bytes;
  // All or nothing for memory: a request beyond the end copies no byte and leaves the position.
  // The subtraction cannot wrap, since m_memoryAt stays within m_memory while it is open.
  if (bytes > m_memory.size() - m_memoryAt) return false;
  std::memcpy(out, m_memory.data() + m_memoryAt, bytes);
  m_memoryAt += bytes;
  return true;
}

bool ClRiffWaveFile::Seek(size_t offset) {
  if (m_file) return std::fseek(m_file, static_cast<long>(offset), SEEK_SET) == 0;
  if (offset > m_memory.size()) return false;
  m_memoryAt = offset;
  return true;
}

// Drops the file and the buffers without writing sizes or waiting samples; m_format is left to the
// caller.
void ClRiffWaveFile::Abandon() {
  if (m_file) std::fclose(m_file);
  m_file = nullptr;
  m_memory.clear();
  m_buffer.clear();
  m_mode = 0;
}

HRESULT ClRiffWaveFile::OpenForReading(const char* path) {
  m_file = VrOpenRegularFileStream(VrNativePath(path).c_str());
  if (!m_file) {
    m_memory = LoadResourceBytes(path, "WAVE");
    if (m_memory.empty()) m_memory = LoadResourceBytes(path, "WAV");
    if (m_memory.empty()) return E_FAIL;
    m_memoryAt = 0;
  }
  m_mode = WAVE_FILE_READ;
  // The RIFF chunk of form "WAVE", and its size as the end of the search.
  uint8_t header[kFirstChunkOffset];
  if (!ReadBytes(header, sizeof(header)) || std::memcmp(header, "RIFF", 4) != 0 ||
      std::memcmp(header + kFormOffset, "WAVE", 4) != 0) {
    Abandon();
    return E_FAIL;
  }
  // The RIFF size counts from the form on, so 36 there means an end at 8 + 36 = 44. In 64 bits a
  // size near the 32-bit limit cannot wrap.
  const uint64_t riffEnd = static_cast<uint64_t>(kFormOffset) + GetLe32(header + kRiffSizeOffset);
  // The format first, then the samples: each chunk is looked for from the
  // start of the RIFF body, so "data" may come before "fmt ".
  uint64_t at = 0;
  uint32_t size = 0;
  // ReadFormat relies on the position FindChunk leaves, just after the chunk's header, so it must
  // run before the next search moves it.
  const bool haveFormat = FindChunk("fmt ", riffEnd, &at, &size) && ReadFormat(size);
  const bool haveData = haveFormat && FindChunk("data", riffEnd, &at, &size) && at + kChunkHeaderBytes <= UINT32_MAX;
  if (haveData) {
    m_dataOffset = static_cast<uint32_t>(at + kChunkHeaderBytes);
    // A size that runs past the RIFF chunk is cut to it.
    const uint64_t room = riffEnd > m_dataOffset ? riffEnd - m_dataOffset : 0;
    // With riffEnd 1044 and the samples at 44 there is room for 1000 bytes, so a stated size of
    // 5000 becomes 1000.
    m_dataSize = static_cast<uint32_t>(size < room ? size : room);
  }
  if (!haveData || !Seek(m_dataOffset)) {
    std::free(m_format);
    m_format = nullptr;
    Abandon();
    return E_FAIL;
  }
  m_dataRead = 0;
  return S_OK;
}

bool ClRiffWaveFile::FindChunk(const char* id, uint64_t riffEnd, uint64_t* offset, uint32_t* size) {
  uint64_t at = kFirstChunkOffset;
  while (at + kChunkHeaderBytes <= riffEnd && Seek(static_cast<size_t>(at))) {
    uint8_t chunk[kChunkHeaderBytes];
    if (!ReadBytes(chunk, sizeof(chunk))) return false;
    const uint32_t chunkSize = GetLe32(chunk + 4);
    if (std::memcmp(chunk, id, 4) == 0) {
      *offset = at;
      *size = chunkSize;
      return true;
    }
    // An odd body is padded to an even length: size 5 moves on by 8 + 5 + 1 = 14. A step is at
    // least 8, so zero sizes cannot hold the loop.
    at += kChunkHeaderBytes + static_cast<uint64_t>(chunkSize) + (chunkSize & 1);
  }
  return false;
}

bool ClRiffWaveFile::ReadFormat(uint32_t size) {
  if (size < kPcmFormatBytes) return false;
  WAVEFORMATEX base{};
  if (!ReadBytes(&base, kPcmFormatBytes)) return false;
  uint16_t extra = 0;
  if (base.wFormatTag != WAVE_FORMAT_PCM && size >= kFormatBytes && !ReadBytes(&extra, sizeof(extra))) return false;
  // PCM takes no extra bytes, whatever the chunk says. Other formats need the full 18 bytes plus
  // the extra count: a count of 32 needs a chunk of 50 or more.
  if (base.wFormatTag != WAVE_FORMAT_PCM && kFormatBytes + static_cast<uint32_t>(extra) > size) return false;
  // Room for all 18 bytes even when the chunk has 16, so cbSize can be set. If the extra bytes
  // then cannot be read, OpenForReading frees this block.
  m_format = static_cast<WAVEFORMATEX*>(std::calloc(1, kFormatBytes + extra));
  if (!m_format) return false;
  std::memcpy(m_format, &base, kPcmFormatBytes);
  m_format->cbSize = extra;
  return !extra || ReadBytes(reinterpret_cast<uint8_t*>(m_format) + kFormatBytes, extra);
}

HRESULT ClRiffWaveFile::OpenForWriting(const char* path, const WAVEFORMATEX& format) {
  m_file = std::fopen(VrNativePath(path).c_str(), "w+b");
  if (!m_file) return E_FAIL;
  m_mode = WAVE_FILE_WRITE;
  // PCM keeps 16 bytes of the format; other formats their extra bytes too.
  const uint32_t formatBytes = format.wFormatTag == WAVE_FORMAT_PCM ? kPcmFormatBytes : kFormatBytes + format.cbSize;
  // Both size fields stay zero until Close. For PCM the header is 12 + 8 + 16 + 8 = 44 bytes,
  // which becomes m_dataOffset.
  std::vector<uint8_t> header(kFirstChunkOffset + kChunkHeaderBytes);
  std::memcpy(header.data(), "RIFF", 4);
  std::memcpy(header.data() + kFormOffset, "WAVE", 4);
  std::memcpy(header.data() + kFirstChunkOffset, "fmt ", 4);
  PutLe32(header.data() + kFirstChunkOffset + 4, formatBytes);
  const uint8_t* formatData = reinterpret_cast<const uint8_t*>(&format);
  header.insert(header.end(), formatData, formatData + formatBytes);
  if (formatBytes & 1) header.push_back(0);
  const uint8_t dataHeader[kChunkHeaderBytes] = {'d', 'a', 't', 'a', 0, 0, 0, 0};
  header.insert(header.end(), dataHeader, dataHeader + kChunkHeaderBytes);
  if (std::fwrite(header.data(), 1, header.size(), m_file) != header.size()) {
    Abandon();
    return E_FAIL;
  }
  m_dataOffset = static_cast<uint32_t>(header.size());
  m_dataWritten = 0;
  m_writeFailed = false;
  m_buffer.reserve(kWriteBufferBytes);
  return S_OK;
}

bool ClRiffWaveFile::FlushBuffer() {
  if (m_buffer.empty()) return true;
  const bool written = std::fwrite(m_buffer.data(), 1, m_buffer.size(), m_file) == m_buffer.size();
  // The buffer is emptied even when the write fails; m_writeFailed remembers the loss, so that
  // Close reports it although later writes succeed.
  m_buffer.clear();
  if (!written) m_writeFailed = true;
  return written;
}

HRESULT ClRiffWaveFile::Write(UINT length, const BYTE* data, UINT* written) {
  if (!data || !written) return E_INVALIDARG;
  *written = 0;
  if (m_mode != WAVE_FILE_WRITE || !m_file) return CO_E_NOTINITIALIZED;
  while (*written < length) {
    // A full buffer goes out when more data comes, not at once. With 60000 bytes waiting, a Write
    // of 10000 adds 5536, flushes 65536 and keeps 4464. On failure *written tells how many were
    // taken.
    if (m_buffer.size() == kWriteBufferBytes && !FlushBuffer()) return E_FAIL;
    const size_t piece = std::min<size_t>(length - *written, kWriteBufferBytes - m_buffer.size());
    m_buffer.insert(m_buffer.end(), data + *written, data + *written + piece);
    *written += static_cast<UINT>(piece);
    m_dataWritten += static_cast<uint32_t>(piece);
  }
  return S_OK;
}

HRESULT ClRiffWaveFile::Read(UINT length, BYTE* data, UINT* read) {
  if (!data || !read) return E_INVALIDARG;
  *read = 0;
  if (m_mode != WAVE_FILE_READ) return CO_E_NOTINITIALIZED;
  // At the end of the data wanted is 0 and the result is S_OK with *read 0; E_FAIL means the
  // source gave fewer bytes than the data size promised.
  const UINT wanted = std::min<UINT>(length, m_dataSize - m_dataRead);
  if (m_file) {
    *read = static_cast<UINT>(std::fread(data, 1, wanted, m_file));
  } else {
    *read = static_cast<UINT>(std::min<size_t>(wanted, m_memory.size() - m_memoryAt));
    std::memcpy(data, m_memory.data() + m_memoryAt, *read);
    m_memoryAt += *read;
  }
  m_dataRead += *read;
  return *read == wanted ? S_OK : E_FAIL;
}

HRESULT ClRiffWaveFile::Close() {
  if (m_mode == 0) return S_OK;
  HRESULT result = S_OK;
  if (m_mode == WAVE_FILE_WRITE && m_file) {
    bool ok = FlushBuffer() && !m_writeFailed;
    // An odd data chunk is followed by a pad byte that its size leaves out.
    if (ok && (m_dataWritten & 1)) ok = std::fputc(0, m_file) != EOF;
    // Five bytes after a 44-byte header end at 44 + 5 + 1 = 50: the RIFF size becomes 42 and the
    // data size 5.
    const uint32_t end = m_dataOffset + m_dataWritten + (m_dataWritten & 1);
    uint8_t size[4];
    PutLe32(size, end - kFormOffset);
    ok = ok && std::fseek(m_file, kRiffSizeOffset, SEEK_SET) == 0 && std::fwrite(size, 1, 4, m_file) == 4;
    PutLe32(size, m_dataWritten);
    ok = ok && std::fseek(m_file, static_cast<long>(m_dataOffset - 4), SEEK_SET) == 0 &&
         std::fwrite(size, 1, 4, m_file) == 4;
    if (std::fclose(m_file) != 0) ok = false;
    m_file = nullptr;
    if (!ok) result = E_FAIL;
  }
  Abandon();
  return result;
}
