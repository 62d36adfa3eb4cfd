// A RIFF/WAVE sound file: written as a "fmt " chunk and a "data" chunk whose
// sizes are fixed when the file is closed, or read from a file or, when no
// such file exists, from a "WAVE" (or "WAV") resource of the program.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include "platform/guid.h"
#include "platform/wave_format.h"

#ifndef CO_E_NOTINITIALIZED
#define CO_E_NOTINITIALIZED ((HRESULT)0x800401F0)
#endif

enum { WAVE_FILE_READ = 1, WAVE_FILE_WRITE = 2 };

class ClRiffWaveFile {
 public:
  ClRiffWaveFile() = default;
  ClRiffWaveFile(const ClRiffWaveFile&) = delete;
  ClRiffWaveFile& operator=(const ClRiffWaveFile&) = delete;
  ~ClRiffWaveFile();

  // Read mode (1): reads the header; the format is the file's (GetFormat).
  // Any other mode: creates the file for the format and starts its data.
  // E_INVALIDARG for a missing path or format, E_FAIL when the file cannot
  // be opened or is no RIFF/WAVE file.
  HRESULT Open(const char* path, const WAVEFORMATEX* format, DWORD mode);
  // Appends samples (write mode). E_INVALIDARG for null arguments,
  // CO_E_NOTINITIALIZED when not open for writing, E_FAIL when the file
  // cannot be written.
  HRESULT Write(UINT length, const BYTE* data, UINT* written);
  // Reads the next samples (read mode), at most to the end of the data.
  HRESULT Read(UINT length, BYTE* data, UINT* read);
  // Write mode: writes what is buffered and the chunk sizes. Both modes:
  // closes the file.
  HRESULT Close();

  // Read mode: the file's format (18 bytes and its extra bytes) and the
  // size of its samples.
  const WAVEFORMATEX* GetFormat() const { return m_format; }
  DWORD GetDataSize() const { return m_dataSize; }

 private:
  HRESULT OpenForReading(const char* path);
  HRESULT OpenForWriting(const char* path, const WAVEFORMATEX& format);
  // The chunk with the id, looked for from the start of the RIFF body:
  // the offset of its header and its size.
  bool FindChunk(const char* id, uint64_t riffEnd, uint64_t* offset, uint32_t* size);
  // Reads the "fmt " chunk's body of the size into the format.
  bool ReadFormat(uint32_t size);
  bool ReadBytes(void* out, size_t bytes);
  bool Seek(size_t offset);
  bool FlushBuffer();
  void Abandon();

  WAVEFORMATEX* m_format = nullptr;  // read mode; owned
  FILE* m_file = nullptr;
  std::vector<uint8_t> m_memory;  // a resource read from memory
  size_t m_memoryAt = 0;
  uint32_t m_dataOffset = 0;  // first byte of the samples
  uint32_t m_dataRead = 0;
  uint32_t m_dataSize = 0;
  std::vector<uint8_t> m_buffer;  // write mode: samples not yet in the file
  uint32_t m_dataWritten = 0;
  bool m_writeFailed = false;
  DWORD m_mode = 0;
};
