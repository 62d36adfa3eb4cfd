// The ALSA output: buffers are handed to the "default" PCM device; the play
// head is what was handed over minus what the device still holds.
#include <alsa/asoundlib.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <mutex>
#include <thread>

#include "platform/sound_backend.h"

namespace {

// Requested as the overall latency in snd_pcm_set_params, a tenth of a second.
constexpr unsigned kLatencyMicroseconds = 100000;
constexpr int kWaitMilliseconds = 10;

void IgnoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

class AlsaWaveOut : public VrWaveOutBackend {
 public:
  AlsaWaveOut(snd_pcm_t* pcm, const WAVEFORMATEX& format)
      : m_pcm(pcm), m_bytesPerFrame(format.nBlockAlign), m_rate(format.nSamplesPerSec) {}
  ~AlsaWaveOut() override { snd_pcm_close(m_pcm); }

  size_t Play(const uint8_t* data, size_t bytes, std::chrono::steady_clock::time_point) override {
    // A trailing partial frame is dropped: 10 bytes at 4 per frame make 2 frames, and 8 is
    // returned.
    const size_t frames = bytes / m_bytesPerFrame;
    size_t done = 0;
    while (done < frames && !m_interrupted.load()) {
      snd_pcm_sframes_t written;
      {
        std::lock_guard<std::mutex> guard(m_pcmLock);
        if (m_broken) break;
        // The device is non-blocking, so it may take fewer frames than offered; the loop offers
        // the rest again. The count is raised under the same lock, so GetPlayedFrames never sees
        // one without the other.
        written = snd_pcm_writei(m_pcm, data + done * m_bytesPerFrame, frames - done);
        if (written > 0) m_written += static_cast<uint64_t>(written);
      }
      if (written > 0) {
        done += static_cast<size_t>(written);
      } else if (written == -EAGAIN) {
        // Waits without the lock and only briefly, so the position stays readable and an interrupt
        // is noticed soon.
        snd_pcm_wait(m_pcm, kWaitMilliseconds);
      } else {
        std::lock_guard<std::mutex> guard(m_pcmLock);
        // Recovers from an underrun or a suspend, after which the loop retries the same frames.
        if (snd_pcm_recover(m_pcm, static_cast<int>(written), 1) < 0) m_broken = true;
      }
    }
    if (done < frames && m_broken && !m_interrupted.load()) {
      // A device that failed for good keeps time without sound.
      std::this_thread::sleep_for(std::chrono::duration<double>(static_cast<double>(frames - done) / m_rate));
      std::lock_guard<std::mutex> guard(m_pcmLock);
      // Counted as played, so the position still advances on a failed device.
      m_written += frames - done;
      done = frames;
    }
    return done * m_bytesPerFrame;
  }

  void Drain() override {
    // A tail shorter than the start threshold would never be heard.
    std::lock_guard<std::mutex> guard(m_pcmLock);
    if (!m_broken && snd_pcm_state(m_pcm) == SND_PCM_STATE_PREPARED) snd_pcm_start(m_pcm);
  }

  // Stays set until Reset clears it; until then Play writes nothing further.
  void Interrupt() override { m_interrupted.store(true); }

  void Reset() override {
    std::lock_guard<std::mutex> guard(m_pcmLock);
    if (!m_broken) {
      // Dropping discards the pending sound and stops the stream, which must be prepared again
      // before it accepts frames.
      snd_pcm_drop(m_pcm);
      snd_pcm_prepare(m_pcm);
    }
    m_written = 0;
    m_interrupted.store(false);
  }

  uint64_t GetPlayedFrames() override {
    std::lock_guard<std::mutex> guard(m_pcmLock);
    snd_pcm_sframes_t delay = 0;
    if (m_broken || snd_pcm_delay(m_pcm, &delay) < 0 || delay < 0) return m_written;
    const uint64_t held = static_cast<uint64_t>(delay);
    // With 10000 frames written and 4410 still held, 5590 have been played. A delay above the
    // count gives 0, as the unsigned subtraction would wrap.
    return held < m_written ? m_written - held : 0;
  }

 private:
  snd_pcm_t* m_pcm;
  const uint32_t m_bytesPerFrame;
  const uint32_t m_rate;
  std::mutex m_pcmLock;
  std::atomic<bool> m_interrupted{false};
  // Once set it is never cleared, not even by Reset.
  bool m_broken = false;
  uint64_t m_written = 0;
};

}  // namespace

void VrQuietAlsa() {
  // The handler is global to the library, so installing it once is enough.
  static std::once_flag once;
  std::call_once(once, [] { snd_lib_error_set_handler(IgnoreAlsaError); });
}

std::unique_ptr<VrWaveOutBackend> VrCreateAlsaWaveOut(const WAVEFORMATEX& format) {
  VrQuietAlsa();
  snd_pcm_t* pcm = nullptr;
  // Non-blocking mode is what makes a full buffer show up as -EAGAIN in Play.
  if (snd_pcm_open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0) return nullptr;
  // 8-bit PCM in this format is unsigned, 16-bit is signed.
  const snd_pcm_format_t sampleFormat = format.wBitsPerSample == 8 ? SND_PCM_FORMAT_U8 : SND_PCM_FORMAT_S16_LE;
  if (snd_pcm_set_params(pcm, sampleFormat, SND_PCM_ACCESS_RW_INTERLEAVED, format.nChannels, format.nSamplesPerSec, 1,
                         kLatencyMicroseconds) < 0) {
    // No object owns the device yet, so it is closed by hand.
    snd_pcm_close(pcm);
    return nullptr;
  }
  // Start as soon as one period is there, not when the whole buffer is full.
  snd_pcm_uframes_t bufferSize = 0, periodSize = 0;
  snd_pcm_sw_params_t* software = nullptr;
  // Failure here is not fatal: the stream then keeps the threshold it already has.
  if (snd_pcm_get_params(pcm, &bufferSize, &periodSize) == 0 && snd_pcm_sw_params_malloc(&software) == 0) {
    if (snd_pcm_sw_params_current(pcm, software) == 0 &&
        snd_pcm_sw_params_set_start_threshold(pcm, software, periodSize) == 0)
      snd_pcm_sw_params(pcm, software);
    snd_pcm_sw_params_free(software);
  }
  return std::make_unique<AlsaWaveOut>(pcm, format);
}
