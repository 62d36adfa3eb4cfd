// Fake capture sources: silence, a tone or a WAV file, on the platform's
// clock (real time, or the clock a test drives).
#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <numbers>

#include "platform/capture_source.h"
#include "platform/clock.h"
#include "platform/sound_capture.h"
#include "platform/sound_device.h"

namespace {

constexpr double kNanosecondsPerSecond = 1e9;
// How long VrWaitForFakeCapture waits for the sources before it gives up.
constexpr std::chrono::seconds kCatchUpPatience{30};
constexpr double kFullScale = 32768.0;
constexpr int kSampleMin = -32768;
constexpr int kSampleMax = 32767;
// Unsigned 8-bit samples are centred on 128, not 0.
constexpr int kUnsignedSilence = 128;
constexpr int kByteShift = 8;
constexpr uint32_t kRiffHeaderBytes = 12;
constexpr uint32_t kChunkHeaderBytes = 8;
constexpr uint32_t kPcmFormatBytes = 16;

struct StoredSource {
  VrFakeCaptureKind kind;
  std::string name;
  double frequency;
  double amplitude;
  std::string wavePath;
};

// Guards the registered sources, which are kept apart from the list of those capturing now.
std::mutex sourcesLock;
std::vector<StoredSource> sources;

class FakeSource;

// The sources capturing now, each with the clock reading it waits for (0:
// not waiting), for VrWaitForFakeCapture.
std::mutex capturingLock;
std::condition_variable capturingChanged;
std::vector<std::pair<const FakeSource*, uint64_t>> capturing;

// Does nothing to the list if the source is no longer in it. The notification makes
// VrWaitForFakeCapture test its condition again.
void SetWaitingFor(const FakeSource* source, uint64_t due) {
  {
    std::lock_guard<std::mutex> guard(capturingLock);
    for (auto& entry : capturing)
      if (entry.first == source) entry.second = due;
  }
  capturingChanged.notify_all();
}

// Erasing first means a repeated Begin leaves one entry, and switching off twice is harmless:
// Stopped, End and the destructor may all do it. A new entry starts at 0, not waiting.
void SetCapturing(const FakeSource* source, bool on) {
  {
    std::lock_guard<std::mutex> guard(capturingLock);
    capturing.erase(
        std::remove_if(capturing.begin(), capturing.end(), [&](const auto& e) { return e.first == source; }),
        capturing.end());
    if (on) capturing.emplace_back(source, 0);
  }
  capturingChanged.notify_all();
}

// The top byte is widened to unsigned before the shift, so a value of 0x80 or more does not run
// into a sign bit. The bytes 44 AC 00 00 give 44100.
uint32_t ReadLe32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }
uint16_t ReadLe16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// Reads a PCM WAV file: its format and samples. False when it is none.
bool LoadWave(const std::string& path, WAVEFORMATEX* format, std::vector<uint8_t>* samples) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return false;
  std::vector<uint8_t> bytes;
  uint8_t block[65536];
  size_t got;
  while ((got = std::fread(block, 1, sizeof(block), file)) > 0) bytes.insert(bytes.end(), block, block + got);
  std::fclose(file);
  if (bytes.size() < kRiffHeaderBytes || std::memcmp(bytes.data(), "RIFF", 4) != 0 ||
      std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
    return false;
  bool haveFormat = false, haveData = false;
  size_t at = kRiffHeaderBytes;
  // Walks the chunks in whatever order they come, skipping unknown ones. A later format or data
  // chunk replaces an earlier one.
  while (at + kChunkHeaderBytes <= bytes.size()) {
    const uint32_t size = ReadLe32(bytes.data() + at + 4);
    const size_t body = at + kChunkHeaderBytes;
    // A chunk that claims more bytes than remain ends the walk, so a cut-off data chunk is not
    // used. The loop condition keeps the subtraction from going below zero.
    if (size > bytes.size() - body) break;
    if (std::memcmp(bytes.data() + at, "fmt ", 4) == 0 && size >= kPcmFormatBytes) {
      const uint8_t* p = bytes.data() + body;
      *format = WAVEFORMATEX{
          ReadLe16(p), ReadLe16(p + 2), ReadLe32(p + 4), ReadLe32(p + 8), ReadLe16(p + 12), ReadLe16(p + 14), 0};
      haveFormat = true;
    } else if (std::memcmp(bytes.data() + at, "data", 4) == 0) {
      samples->assign(bytes.begin() + static_cast<ptrdiff_t>(body),
                      bytes.begin() + static_cast<ptrdiff_t>(body + size));
      haveData = true;
    }
    // Chunks are padded to an even length: a 5-byte chunk whose body starts at 20 puts the next
    // header at 26.
    at = body + size + (size & 1);
  }
  return haveFormat && haveData;
}

class FakeSource : public VrCaptureSource {
 public:
  explicit FakeSource(const StoredSource& source) : m_source(source) {}
  ~FakeSource() override { SetCapturing(this, false); }

  // Nothing is converted: a WAV file must match the requested tag, channels, rate and sample width
  // exactly. Silence and tones are generated in the requested format and need no such check.
  bool Configure(const WAVEFORMATEX& format) override {
    m_format = format;
    if (m_source.kind != VR_FAKE_WAVE_FILE) return true;
    WAVEFORMATEX fileFormat{};
    if (!LoadWave(m_source.wavePath, &fileFormat, &m_samples)) return false;
    return fileFormat.wFormatTag == format.wFormatTag && fileFormat.nChannels == format.nChannels &&
           fileFormat.nSamplesPerSec == format.nSamplesPerSec && fileFormat.wBitsPerSample == format.wBitsPerSample;
  }

  // Takes the start time before the source is listed as capturing. Its entry then reads as not
  // waiting, so VrWaitForFakeCapture holds on until the first Read has reached its wait.
  void Begin() override {
    m_start = VrClockNanoseconds();
    m_frames = 0;
    SetCapturing(this, true);
  }

  size_t Read(uint8_t* out, size_t maxFrames, const std::atomic<bool>& stop) override {
    // The moment the last frame of this block would have been recorded. It is computed from the
    // total frame count, so rounding does not build up from block to block: at 44100 Hz, blocks of
    // 441 frames fall due 10 ms and 20 ms after the start.
    const uint64_t due = m_start + static_cast<uint64_t>(std::llround(static_cast<double>(m_frames + maxFrames) *
                                                                      kNanosecondsPerSecond / m_format.nSamplesPerSec));
    if (due > VrClockNanoseconds()) {
      // Publishes the due time only for the length of the wait. Back at 0, the source counts as
      // busy while it fills the block and until its next Read waits again.
      SetWaitingFor(this, due);
      const bool reached = VrWaitForClock(due, stop);
      SetWaitingFor(this, 0);
      if (!reached) return Stopped();
    }
    // Also needed when the block was already due, since the wait that looks at stop was then
    // skipped.
    if (stop.load()) return Stopped();
    const size_t frameBytes = m_format.nBlockAlign;
    for (size_t f = 0; f < maxFrames; ++f) {
      uint8_t* frame = out + f * frameBytes;
      const uint64_t n = m_frames + f;
      if (m_source.kind == VR_FAKE_WAVE_FILE) {
        // Frames past the end of the file become silence; the file does not loop. A partial frame
        // at the end is silenced too.
        const size_t at = static_cast<size_t>(n) * frameBytes;
        if (at + frameBytes <= m_samples.size())
          std::memcpy(frame, m_samples.data() + at, frameBytes);
        else
          WriteSample(frame, 0);
      } else {
        WriteSample(frame, m_source.kind == VR_FAKE_TONE
                               ? VrFakeToneSample(m_source.frequency, m_source.amplitude, m_format.nSamplesPerSec, n)
                               : 0);
      }
    }
    // Counts the whole block even past the file's end, because the due times depend on it.
    m_frames += maxFrames;
    return maxFrames;
  }

  void End() override { SetCapturing(this, false); }

 private:
  // A stopped source no longer holds up VrWaitForFakeCapture.
  size_t Stopped() {
    SetCapturing(this, false);
    return 0;
  }

  // Writes the same sample to each channel. In 8 bits the high byte is shifted to the unsigned
  // range: -32768 becomes 0, 0 becomes 128 and 32767 becomes 255. Other widths are written as
  // 16-bit little-endian.
  void WriteSample(uint8_t* frame, int16_t sample) const {
    for (int c = 0; c < m_format.nChannels; ++c) {
      if (m_format.wBitsPerSample == 8) {
        frame[c] = static_cast<uint8_t>((sample >> kByteShift) + kUnsignedSilence);
      } else {
        frame[2 * c] = static_cast<uint8_t>(sample & 0xFF);
        frame[2 * c + 1] = static_cast<uint8_t>((static_cast<uint16_t>(sample) >> kByteShift) & 0xFF);
      }
    }
  }

  StoredSource m_source;
  WAVEFORMATEX m_format{};
  std::vector<uint8_t> m_samples;
  uint64_t m_start = 0;  // the clock's reading at the first sample
  // Frames delivered since Begin, which is both the position in the sound and the base for the
  // next due time.
  uint64_t m_frames = 0;
};

}  // namespace

// Depends only on its arguments, so the sample for a given n can be worked out separately. At 1000
// Hz, rate 8000 and amplitude 0.5, n = 2 is a quarter period and gives 16384.
int16_t VrFakeToneSample(double frequency, double amplitude, DWORD rate, uint64_t n) {
  const double phase = 2.0 * std::numbers::pi * frequency * static_cast<double>(n) / rate;
  const long value = std::lround(amplitude * kFullScale * std::sin(phase));
  // Full amplitude peaks at 32768, one more than 16 bits hold, so it is clamped to 32767.
  return static_cast<int16_t>(value < kSampleMin ? kSampleMin : value > kSampleMax ? kSampleMax : value);
}

// Name and path are copied into strings, with null stored as empty, so the caller need not keep
// them.
void VrAddFakeCaptureSource(const VrFakeCaptureSource& source) {
  std::lock_guard<std::mutex> guard(sourcesLock);
  sources.push_back({source.kind, source.name ? source.name : "", source.frequency, source.amplitude,
                     source.wavePath ? source.wavePath : ""});
}

void VrRemoveFakeCaptureSources() {
  std::lock_guard<std::mutex> guard(sourcesLock);
  sources.clear();
}

// Call it after advancing the driven clock: it returns true once each capturing source has taken
// what is due and waits for a later time. With the clock at 50 ms, a source waiting for 40 ms is
// still behind. With none capturing it returns at once; the 30-second limit runs in real time and
// gives false.
bool VrWaitForFakeCapture() {
  std::unique_lock<std::mutex> lock(capturingLock);
  return capturingChanged.wait_for(lock, kCatchUpPatience, [] {
    const uint64_t now = VrClockNanoseconds();
    return std::all_of(capturing.begin(), capturing.end(), [now](const auto& e) { return e.second > now; });
  });
}

std::vector<VrCaptureDevice> VrListCaptureDevices() {
  switch (VrGetSoundDeviceMode()) {
    case VR_SOUND_NONE:
      return {};
    case VR_SOUND_ALSA:
      return VrListAlsaCaptureDevices();
    case VR_SOUND_NULL:
      break;
  }
  std::lock_guard<std::mutex> guard(sourcesLock);
  std::vector<VrCaptureDevice> devices;
  // The index is the source's place in the list at this moment, so it is meaningful only until the
  // sources change. The prefix keeps the GUID text apart from that of an ALSA device of the same
  // name.
  for (size_t i = 0; i < sources.size(); ++i)
    devices.push_back(
        {sources[i].name, sources[i].name, VrGuidFromName("fake:" + sources[i].name), static_cast<int>(i)});
  return devices;
}

std::unique_ptr<VrCaptureSource> VrOpenCaptureSource(const VrCaptureDevice& device) {
  if (device.fakeIndex < 0) return VrOpenAlsaCaptureSource(device.name);
  std::lock_guard<std::mutex> guard(sourcesLock);
  if (static_cast<size_t>(device.fakeIndex) >= sources.size()) return nullptr;
  // The source gets its own copy of the settings, so clearing the list does not disturb one
  // already open.
  return std::make_unique<FakeSource>(sources[static_cast<size_t>(device.fakeIndex)]);
}
