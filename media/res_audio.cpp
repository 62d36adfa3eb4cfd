#include "media/res_audio.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/exception.h"
#include "core/sample_block.h"
#include "core/store/store_node.h"
#include "media/embedded_picture.h"
#include "media/resource_manager.h"
#include "platform/native_path.h"
#include "platform/regular_file.h"
#include "platform/sound_limits.h"

namespace {

constexpr double kBitsPerByte = 0.125;
// The decoder's samples are 16-bit.
constexpr int kOutputBitsPerSample = 16;
// Decoded sound beyond this many bytes (thousands of years at the highest
// rate) is a damaged length, not a sound.
constexpr double kMaxTotalBytes = 0x1p62;
constexpr int kMaxEmbedAttempts = 100;

ClResource* MakeAudio(ClResourceManager* manager) { return new (std::nothrow) ClResAudio(manager); }

// The store builds sound resources through its registry of kinds.
const bool g_registered = [] {
  ClResourceManager::RegisterFactory(RESOURCE_TYPE_AUDIO, MakeAudio);
  return true;
}();

// Gives up a resource that could not be made: it loses its use and the
// store's purge deletes it.
struct NewResourceGuard {
  ClResource* resource;
  ~NewResourceGuard() {
    if (resource) resource->RemoveUser();
  }
};

// The sound error of a stored sound, named by its file where it has one.
[[noreturn]] void ThrowSoundError(const char* name) {
  if (name && *name) throw ClErrSoundLoadFile(name);
  throw ClErrSoundLoad();
}

}  // namespace

ClResAudio::ClResAudio(ClResourceManager* manager) : ClResource(manager), m_cache(std::make_unique<ClSampleCache>()) {
  (void)g_registered;
}

ClResAudio::~ClResAudio() {
  CloseDecoder();
  if (!m_ownCopy.empty()) std::remove(m_ownCopy.c_str());
}

ClResAudio* ClResAudio::GetByFile(ClResourceManager* manager, const char* path, bool measure) {
  if (ClResource* found = manager->FindByFile(ClResourceManager::kAudioList, path)) {
    found->AddUser();
    return static_cast<ClResAudio*>(found);
  }
  auto* audio = static_cast<ClResAudio*>(manager->CreateByType(RESOURCE_TYPE_AUDIO));
  NewResourceGuard guard{audio};
  audio->OpenDecoder(path, measure);
  ClResID id;
  audio->GetResID(id);
  if (IsNullResID(id)) {
    NewResID(audio, id);
    audio->SetResID(id);
  }
  guard.resource = nullptr;
  return audio;
}

ClResAudio* ClResAudio::CreateFromNode(ClResourceManager* manager, CTAFStoreNode* node) {
  if (!node) return nullptr;
  auto* audio = static_cast<ClResAudio*>(manager->CreateByType(RESOURCE_TYPE_AUDIO));
  NewResourceGuard guard{audio};
  audio->Load(node);
  guard.resource = nullptr;
  return audio;
}

void ClResAudio::GetFileName(char* buffer) {
  std::lock_guard<VrRecursiveMutex> hold(m_lock);
  std::snprintf(buffer, MAX_PATH, "%s", m_fileName);
}

bool ClResAudio::IsOpen() const {
  std::lock_guard<VrRecursiveMutex> hold(m_lock);
  return m_decoder != nullptr;
}

void ClResAudio::CloseDecoder() {
  m_decoder.reset();
  m_decodeBuffer.clear();
  m_decodeBuffer.shrink_to_fit();
}

void ClResAudio::SetDecodeBufferSize(int64_t bytes) {
  if (static_cast<int64_t>(m_decodeBuffer.size()) == bytes) return;
  try {
    m_decodeBuffer.assign(static_cast<size_t>(bytes), 0);
  } catch (const std::bad_alloc&) {
    throw ClErrOutOfMemory();
  }
}

void ClResAudio::OpenDecoder(const char* path, bool measure) {
  if (!path || !*path) throw ClErrProgram();
  std::lock_guard<VrRecursiveMutex> hold(m_lock);
  CloseDecoder();
  m_decoder = VrSoundDecoder::Open(path);
  if (!m_decoder) throw ClErrSoundLoadFile(path);
  m_format = m_decoder->GetFormat();
  // Every size below is taken from the format: one outside what the sound
  // path handles is refused first.
  if (m_format.samplesPerSecond < 1 || m_format.samplesPerSecond > kVrSoundMaxRate || m_format.channels < 1 ||
      m_format.channels > kVrSoundMaxChannels || m_format.bitsPerSample != kOutputBitsPerSample ||
      m_format.blockAlign != m_format.channels * (kOutputBitsPerSample / 8)) {
    CloseDecoder();
    throw ClErrSoundLoadFile(path);
  }
  try {
    SetDecodeBufferSize(kOpenDecodeBytes);
    MeasureDuration(measure);
  } catch (...) {
    CloseDecoder();
    throw;
  }
  const double totalBytes = static_cast<double>(m_format.channels) * m_duration * m_format.bitsPerSample *
                            m_format.samplesPerSecond * kBitsPerByte;
  if (!(totalBytes >= 1.0 && totalBytes < kMaxTotalBytes)) {
    CloseDecoder();
    throw ClErrSoundLoadFile(path);
  }
  m_totalBytes = static_cast<int64_t>(totalBytes);
  m_cache->SetStale();
  std::snprintf(m_fileName, MAX_PATH, "%s", path);
}

void ClResAudio::MeasureDuration(bool measure) {
  m_streamDuration = static_cast<double>(m_decoder->GetDuration()) / kVrSoundTimeUnitsPerSecond;
  m_duration = m_streamDuration;
  // A file that reports no length is measured whatever the caller asked.
  if (!measure && m_streamDuration > 0) return;
  const int64_t frames = m_format.samplesPerSecond / kMeasureBlocksPerSecond;
  const int64_t bytes = frames * m_format.blockAlign;
  if (bytes <= 0) return;
  SetDecodeBufferSize(bytes);
  if (!m_cache->Reserve(bytes)) throw ClErrOutOfMemory();
  m_decoder->SeekToFrame(0);
  int64_t count = 0;
  while (m_decoder->Decode(m_decodeBuffer.data(), static_cast<size_t>(bytes)) == VrSoundDecodeResult::Ok) ++count;
  double measured = static_cast<double>(count * frames) / m_format.samplesPerSecond;
  if (std::fabs(m_duration - measured) > kDurationTolerance) m_duration = measured;
  m_cache->SetStale();
}

ClTime ClResAudio::GetLength() const {
  std::lock_guard<VrRecursiveMutex> hold(m_lock);
  return ClTime(m_duration);
}

void ClResAudio::GetFormat(ClSampleFormat* out) const {
  if (!out) return;
  std::lock_guard<VrRecursiveMutex> hold(m_lock);
  out->formatTag = SAMPLE_FORMAT_PCM;
  out->channels = m_format.channels;
  out->samplesPerSecond = m_format.samplesPerSecond;
  out->bytesPerFrame = m_format.bitsPerSample * m_format.channels / 8;
  out->bitsPerSample = m_format.bitsPerSample;
}

double ClResAudio::GetPeakLevel() const {
  std::lock_guard<VrRecursiveMutex> hold(m_lock);
  return m_peakLevel;
}

void ClResAudio::SetPeakLevel(double peak) {
  std::lock_guard<VrRecursiveMutex> hold(m_lock);
  m_peakLevel = peak;
}

void ClResAudio::ResetSampleCache() {
  std::lock_guard<VrRecursiveMutex> hold(m_lock);
  m_cache = std::make_unique<ClSampleCache>();
}

void ClResAudio::SeekToByte(int64_t byte) {
  // Decoded positions are exact sample frames: the stream's own clock is
  // not consulted, so a file whose reported length is off still reads its
  // sound at the decoded place.
  m_decoder->SeekToFrame(byte / m_format.blockAlign);
}

bool ClResAudio::DecodeWindow(int64_t start) {
  const int64_t size = static_cast<int64_t>(m_decodeBuffer.size());
  if (m_decoder->GetNextFrame() * m_format.blockAlign != start) SeekToByte(start);
  if (m_decoder->Decode(m_decodeBuffer.data(), static_cast<size_t>(size)) != VrSoundDecodeResult::Ok) {
    m_cache->Clear();
    m_cache->SetStale();
    return false;
  }
  m_cache->Fill(m_decodeBuffer.data(), size, start);
  return true;
}

void ClResAudio::ReadAt(ClSampleBlock& block) {
  uint8_t* out = block.GetData();
  if (!out) throw ClErrOutOfMemory();
  std::lock_guard<VrRecursiveMutex> hold(m_lock);
  const ClSampleFormat& format = block.GetFormat();
  const int64_t frameBytes = static_cast<int64_t>(format.channels) * (format.bitsPerSample / 8);
  const int64_t wanted = static_cast<int64_t>(block.GetCount()) * frameBytes;
  if (wanted <= 0) return;
  if (!m_decoder || frameBytes <= 0 || frameBytes != m_format.blockAlign) {
    std::memset(out, 0, static_cast<size_t>(wanted));
    return;
  }
  // The block's first frame in the decoded stream: its own position when it
  // is at the decoded rate (exact), else its time mapped onto the bytes.
  int64_t first;
  if (format.samplesPerSecond == m_format.samplesPerSecond) {
    first = block.GetPosition() * frameBytes;
  } else {
    double seconds = static_cast<double>(block.GetTime().GetTicks()) / ClTime::kTicksPerSecond;
    first = static_cast<int64_t>(seconds / m_duration * static_cast<double>(m_totalBytes) + 0.5);
    first -= first % frameBytes;
  }
  // Sound before the start of the stream is silent.
  int64_t skip = 0;
  if (first < 0) {
    skip = std::min(-first, wanted);
    std::memset(out, 0, static_cast<size_t>(skip));
    first = 0;
  }
  const int64_t length = wanted - skip;
  if (length <= 0) return;
  out += skip;

  const int64_t twoSeconds = static_cast<int64_t>(m_format.averageBytesPerSecond) * kWindowSeconds;
  int64_t window = std::max(static_cast<int64_t>(static_cast<double>(length) * kWindowMargin), twoSeconds);
  window -= window % frameBytes;
  window = std::max(window, m_cache->GetCapacity());
  if (static_cast<int64_t>(m_decodeBuffer.size()) != window) {
    SetDecodeBufferSize(window);
  }
  if (!m_cache->Reserve(window)) throw ClErrOutOfMemory();

  if (m_cache->IsStale() || first < m_cache->GetStart() || first >= m_cache->GetStart() + window) {
    if (!DecodeWindow(first)) {
      std::memset(out, 0, static_cast<size_t>(length));
      return;
    }
  }
  const int64_t start = m_cache->GetStart();
  const int64_t inWindow = start + window - first;
  const int64_t head = std::min(inWindow, length);
  m_cache->CopyOut(out, head, first - start);
  if (inWindow > length) return;
  // The read reaches the end of the window: the next one is decoded now,
  // so that the read that begins there finds it.
  bool decoded = DecodeWindow(start + window);
  if (inWindow < length) {
    if (decoded) {
      m_cache->CopyOut(out + head, length - head, 0);
    } else {
      std::memset(out + head, 0, static_cast<size_t>(length - head));
    }
  }
}

void ClResAudio::Load(CTAFStoreNode* node) {
  ClResource::LoadInfo(node);
  char name[MAX_PATH] = {};
  node->GetString("AudioName", name, MAX_PATH, "");
  SetPeakLevel(node->GetDouble("PeakVol", -1.0));
  if (node->ValueExists("OrigAudio")) {
    SetEmbedded();
    LoadEmbedded(node, name);
  } else {
    // Kept when the file cannot be opened: the name is what the user is
    // asked to find.
    {
      std::lock_guard<VrRecursiveMutex> hold(m_lock);
      std::snprintf(m_fileName, MAX_PATH, "%s", name);
    }
    OpenDecoder(name, true);
  }
}

void ClResAudio::LoadEmbedded(CTAFStoreNode* node, const char* name) {
  // Until the bytes turn out to be a sound, the resource is the entry as
  // stored, named as the file names it: a missing, silent sound.
  {
    std::lock_guard<VrRecursiveMutex> hold(m_lock);
    std::snprintf(m_fileName, MAX_PATH, "%s", name);
  }
  m_kept = KeptEntry{};
  m_kept.loaded = true;
  m_kept.hadPeak = node->ValueExists("PeakVol") != 0;
  m_kept.claimedSize = node->GetDword("OrigSize", 0);
  // The stored value's size bounds the bytes it holds in every form (text
  // is longer than the bytes it stands for): a larger claim is damage, and
  // nothing is allocated for it.
  const int stored = node->GetValueSize("OrigAudio");
  if (stored > 0) {
    try {
      m_kept.bytes.resize(static_cast<size_t>(stored));
    } catch (const std::bad_alloc&) {
      throw ClErrOutOfMemory();
    }
    const int read = ReadStoredBytes(node, "OrigAudio", m_kept.bytes.data(), static_cast<DWORD>(stored));
    m_kept.bytes.resize(static_cast<size_t>(std::max(read, 0)));
    m_kept.unread = read < 0 && node->GetTypeTag() != kStoreTagXML;
  }
  const DWORD size = m_kept.claimedSize;
  if (size == 0 || size > m_kept.bytes.size()) ThrowSoundError(name);
  // The copy keeps the name's extension (MakeTempFile's own without one).
  const char* dot = name ? std::strrchr(name, '.') : nullptr;
  if (dot && std::strpbrk(dot, "/\\")) dot = nullptr;
  ClResourceManager* manager = GetManager();
  if (!manager) throw ClErrProgram();
  char path[MAX_PATH] = {};
  bool opened = false;
  size_t written = 0;
  for (int attempt = 0; attempt < kMaxEmbedAttempts; ++attempt) {
    // Written through the descriptor that made the file.
    const int fd = manager->MakeTempFile(dot, path);
    FILE* file = fdopen(fd, "wb");
    if (!file) {
      close(fd);
      std::remove(path);
      continue;
    }
    opened = true;
    written = std::fwrite(m_kept.bytes.data(), 1, size, file);
    std::fclose(file);
    if (written == size) break;
    std::remove(path);
  }
  if (!opened) throw ClErrProgram();
  if (written != size) throw ClErrConfiguration();
  try {
    OpenDecoder(path, true);
  } catch (...) {
    std::remove(path);
    {
      std::lock_guard<VrRecursiveMutex> hold(m_lock);
      std::snprintf(m_fileName, MAX_PATH, "%s", name);
    }
    throw;
  }
  m_ownCopy = path;
  // A sound that opened is saved from its file, as any embedded sound.
  m_kept = KeptEntry{};
}

void ClResAudio::Save(CTAFStoreNode* node) {
  if (m_kept.loaded && IsEmbedded() && !IsOpen()) {
    SaveKeptEntry(node);
    return;
  }
  SaveInfo(node);
  node->SetDouble("PeakVol", GetPeakLevel());
  char name[MAX_PATH];
  GetFileName(name);
  node->SetString("AudioName", name);
  if (!IsEmbedded()) return;
  try {
    EmbedFile(node);
  } catch (const ClErrNonFatal& error) {
    // The project is saved without the sound's bytes.
    error.Report(nullptr);
  }
}

void ClResAudio::SaveKeptEntry(CTAFStoreNode* node) {
  char name[MAX_PATH];
  GetFileName(name);
  // Bytes a container holds that could not be read are not given up for
  // an entry without them: the save fails and the old file stays.
  if (m_kept.unread) throw ClErrSoundLoadFile(name);
  SaveInfo(node);
  if (m_kept.hadPeak) node->SetDouble("PeakVol", GetPeakLevel());
  node->SetString("AudioName", name);
  // An entry that held no bytes is marked as holding none.
  const DWORD claimed = m_kept.bytes.empty() ? 0 : m_kept.claimedSize;
  if (!node->SetBinary("OrigAudio", m_kept.bytes.data(), static_cast<DWORD>(m_kept.bytes.size())) ||
      !node->SetDword("OrigSize", claimed)) {
    throw ClErrSoundLoadFile(name);
  }
}

void ClResAudio::EmbedFile(CTAFStoreNode* node) {
  char name[MAX_PATH];
  GetFileName(name);
  if (!*name) throw ClErrProgram();
  FILE* file = VrOpenRegularFileStream(VrNativePath(name).c_str());
  if (!file) throw ClErrSoundLoadFile(name);
  std::vector<uint8_t> bytes;
  std::fseek(file, 0, SEEK_END);
  long size = std::ftell(file);
  std::fseek(file, 0, SEEK_SET);
  try {
    bytes.resize(static_cast<size_t>(std::max(size, 0L)));
  } catch (const std::bad_alloc&) {
    std::fclose(file);
    throw ClErrOutOfMemory();
  }
  size_t read = std::fread(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
  if (read != bytes.size()) throw ClErrProgram();
  if (!node->SetBinary("OrigAudio", bytes.data(), static_cast<DWORD>(bytes.size())) ||
      !node->SetDword("OrigSize", static_cast<DWORD>(bytes.size()))) {
    throw ClErrProgram();
  }
}
