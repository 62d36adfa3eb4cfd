// ALSA capture devices: the listing from the PCM name hints, and a source
// that reads a capture device.
#include <alsa/asoundlib.h>

#include <cerrno>
#include <cstring>

#include "platform/capture_source.h"
#include "platform/sound_backend.h"

namespace {

constexpr unsigned kLatencyMicroseconds = 100000;
constexpr int kWaitMilliseconds = 10;

class AlsaCaptureSource : public VrCaptureSource {
 public:
  explicit AlsaCaptureSource(snd_pcm_t* pcm) : m_pcm(pcm) {}
  ~AlsaCaptureSource() override { snd_pcm_close(m_pcm); }

  // Samples wider or narrower than 8 bits are asked for as signed 16-bit little-endian. The 1 lets
  // ALSA resample when the hardware lacks the rate. The frame size is kept for Read, which counts
  // in frames but fills bytes.
  bool Configure(const WAVEFORMATEX& format) override {
    m_bytesPerFrame = format.nBlockAlign;
    const snd_pcm_format_t sampleFormat = format.wBitsPerSample == 8 ? SND_PCM_FORMAT_U8 : SND_PCM_FORMAT_S16_LE;
    return snd_pcm_set_params(m_pcm, sampleFormat, SND_PCM_ACCESS_RW_INTERLEAVED, format.nChannels,
                              format.nSamplesPerSec, 1, kLatencyMicroseconds) == 0;
  }

  // The explicit start makes recording begin here and not at the first read.
  void Begin() override {
    snd_pcm_prepare(m_pcm);
    snd_pcm_start(m_pcm);
  }

  // The device is opened non-blocking, so a read with no data returns at once and the loop waits
  // at most 10 ms before looking at stop again. It may return fewer frames than asked for.
  size_t Read(uint8_t* out, size_t maxFrames, const std::atomic<bool>& stop) override {
    while (!stop.load()) {
      const snd_pcm_sframes_t got = snd_pcm_readi(m_pcm, out, maxFrames);
      if (got > 0) return static_cast<size_t>(got);
      if (got == -EAGAIN || got == 0) {
        snd_pcm_wait(m_pcm, kWaitMilliseconds);
      } else if (snd_pcm_recover(m_pcm, static_cast<int>(got), 1) == 0) {
        // After an overrun, recovery leaves the stream prepared but not running, so it has to be
        // started again.
        snd_pcm_start(m_pcm);
      } else {
        // A device that failed for good gives silence in real time.
        snd_pcm_wait(m_pcm, kWaitMilliseconds);
        std::memset(out, 0, maxFrames * m_bytesPerFrame);
        return maxFrames;
      }
    }
    return 0;
  }

  // Drops frames still pending instead of draining them.
  void End() override { snd_pcm_drop(m_pcm); }

 private:
  snd_pcm_t* m_pcm;
  size_t m_bytesPerFrame = 1;
};

// ALSA descriptions can span several lines. Null text gives an empty string.
std::string FirstLine(const char* text) {
  std::string line = text ? text : "";
  const size_t end = line.find('\n');
  return end == std::string::npos ? line : line.substr(0, end);
}

}  // namespace

std::unique_ptr<VrCaptureSource> VrOpenAlsaCaptureSource(const std::string& name) {
  VrQuietAlsa();
  snd_pcm_t* pcm = nullptr;
  if (snd_pcm_open(&pcm, name.c_str(), SND_PCM_STREAM_CAPTURE, SND_PCM_NONBLOCK) < 0) return nullptr;
  // The source owns the handle from here and closes it in its destructor.
  return std::make_unique<AlsaCaptureSource>(pcm);
}

std::vector<VrCaptureDevice> VrListAlsaCaptureDevices() {
  VrQuietAlsa();
  std::vector<VrCaptureDevice> devices;
  void** hints = nullptr;
  if (snd_device_name_hint(-1, "pcm", &hints) < 0) return devices;
  for (void** hint = hints; *hint; ++hint) {
    char* name = snd_device_name_get_hint(*hint, "NAME");
    char* description = snd_device_name_get_hint(*hint, "DESC");
    char* direction = snd_device_name_get_hint(*hint, "IOID");
    // A hint without a direction serves both playback and capture.
    const bool capture = !direction || std::strcmp(direction, "Input") == 0;
    if (name && capture && std::strcmp(name, "null") != 0 && std::strcmp(name, "default") != 0) {
      std::string shown = FirstLine(description);
      // A device without a description is shown by its name. The -1 makes VrOpenCaptureSource open
      // it through ALSA.
      devices.push_back({name, shown.empty() ? name : shown, VrGuidFromName(name), -1});
    }
    // The hint strings are allocated for the caller, and free accepts the null ones.
    free(name);
    free(description);
    free(direction);
  }
  snd_device_name_free_hint(hints);
  return devices;
}
