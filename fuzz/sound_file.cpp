// Sound files: read as a RIFF/WAVE file to the end of its samples, and
// decoded as a sound resource with reads at the start, the middle and past
// the end.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/exception.h"
#include "core/sample_block.h"
#include "media/res_audio.h"
#include "media/resource_manager.h"
#include "media/riff_wave_file.h"
#include "memory_file.h"

namespace {

constexpr size_t kMaxInput = 256 * 1024;
constexpr int kBlockFrames = 4096;

void ReadWave(const char* path) {
  ClRiffWaveFile wave;
  if (wave.Open(path, nullptr, WAVE_FILE_READ) != S_OK) return;
  std::vector<BYTE> buffer(8192);
  for (;;) {
    UINT read = 0;
    if (wave.Read(static_cast<UINT>(buffer.size()), buffer.data(), &read) != S_OK || read == 0) break;
  }
  wave.Close();
}

void ReadResource(const char* path) {
  ClResourceManager manager;
  ClResAudio* audio = nullptr;
  try {
    audio = ClResAudio::GetByFile(&manager, path, true);
  } catch (const ClException&) {
    return;
  }
  ClSampleFormat format = ClSampleFormat::Pcm(2, 44100, 16);
  audio->GetFormat(&format);
  const int64_t frames = format.bytesPerFrame > 0 ? audio->GetTotalBytes() / format.bytesPerFrame : 0;
  for (const int64_t at : {int64_t{0}, frames / 2, frames + 10}) {
    try {
      ClSampleBlock block(kBlockFrames, format, at);
      audio->ReadAt(block);
    } catch (const ClException&) {
    }
  }
  audio->RemoveUser();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kMaxInput) return 0;
  fuzz::MemoryFile input(data, size);
  if (input.GetPath().empty()) return 0;
  ReadWave(input.GetPath().c_str());
  ReadResource(input.GetPath().c_str());
  return 0;
}
