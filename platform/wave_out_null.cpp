// The null output: plays in real time on the monotonic clock into nothing,
// or into the test sink.
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "platform/sound_backend.h"

namespace {

using Clock = std::chrono::steady_clock;

// Paces playback without a device: Play blocks its caller until the frames would have run out on
// the steady clock, then hands the played bytes to the sink. Interrupt, called from another
// thread, cuts that wait short, and Play then returns 0 until Reset is called. The position is the
// sum of finished frames and the elapsed part of the running buffer. Each object guards its state
// with m_lock; the sink and the most recently opened object have file-wide locks of their own.
std::mutex sinkLock;
VrNullWaveOutSink sinkFunction = nullptr;
void* sinkContext = nullptr;

class NullWaveOut;
std::mutex lastOpenedLock;
NullWaveOut* lastOpened = nullptr;

class NullWaveOut : public VrWaveOutBackend {
 public:
  explicit NullWaveOut(const WAVEFORMATEX& format)
      : m_bytesPerFrame(format.nBlockAlign), m_rate(format.nSamplesPerSec) {
    std::lock_guard<std::mutex> guard(lastOpenedLock);
    lastOpened = this;
  }

  ~NullWaveOut() override {
    std::lock_guard<std::mutex> guard(lastOpenedLock);
    // A newer object may have taken the place already; then the pointer is left to it.
    if (lastOpened == this) lastOpened = nullptr;
  }

  size_t Play(const uint8_t* data, size_t bytes, Clock::time_point queued) override {
    // A trailing partial frame is dropped: 10 bytes at 4 per frame play 2 frames and return 8.
    const uint64_t frames = bytes / m_bytesPerFrame;
    uint64_t played = 0;
    {
      std::unique_lock<std::mutex> lock(m_lock);
      if (m_interrupted) return 0;
      // A buffer queued before the previous one ended follows it without a
      // gap, however late this thread comes to it; one queued later starts
      // when it came (the device had run dry).
      m_start = m_continues && queued <= m_previousEnd ? m_previousEnd : queued;
      m_frames = frames;
      m_playing = true;
      const Clock::time_point end = m_start + FramesToDuration(frames);
      // The wait releases m_lock, so Interrupt and GetPlayedFrames can get in; the predicate
      // absorbs spurious wake-ups.
      m_wake.wait_until(lock, end, [&] { return m_interrupted; });
      played = m_interrupted ? FramesPlayedLocked(Clock::now()) : frames;
      m_playing = false;
      m_doneFrames += played;
      m_continues = !m_interrupted;
      // The computed end, not the time of waking, so that wake-up delays do not add up over a run
      // of buffers.
      m_previousEnd = end;
    }
    const size_t playedBytes = static_cast<size_t>(played) * m_bytesPerFrame;
    // The sink runs under sinkLock and so must not call VrSetNullWaveOutSink. m_lock is free by
    // now, so it may ask for the position.
    std::lock_guard<std::mutex> guard(sinkLock);
    if (sinkFunction && playedBytes) sinkFunction(data, playedBytes, sinkContext);
    return playedBytes;
  }

  void Interrupt() override {
    {
      std::lock_guard<std::mutex> guard(m_lock);
      m_interrupted = true;
    }
    m_wake.notify_all();
  }

  void Reset() override {
    std::lock_guard<std::mutex> guard(m_lock);
    m_interrupted = false;
    m_continues = false;
    m_doneFrames = 0;
  }

  uint64_t GetPlayedFrames() override {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_doneFrames + (m_playing ? FramesPlayedLocked(Clock::now()) : 0);
  }

  double GetPlayedSeconds() { return static_cast<double>(GetPlayedFrames()) / m_rate; }

 private:
  Clock::duration FramesToDuration(uint64_t frames) const {
    return std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(static_cast<double>(frames) / m_rate));
  }

  uint64_t FramesPlayedLocked(Clock::time_point now) const {
    if (now <= m_start) return 0;
    const double seconds = std::chrono::duration<double>(now - m_start).count();
    // Half a second at 44100 gives 22050 frames. The cap below matters when a query or a wake-up
    // comes after the buffer's end.
    const uint64_t frames = static_cast<uint64_t>(seconds * m_rate);
    return frames < m_frames ? frames : m_frames;
  }

  const uint32_t m_bytesPerFrame;
  const uint32_t m_rate;
  std::mutex m_lock;
  std::condition_variable m_wake;
  bool m_interrupted = false;
  bool m_playing = false;
  bool m_continues = false;
  Clock::time_point m_start;
  Clock::time_point m_previousEnd;
  uint64_t m_frames = 0;
  uint64_t m_doneFrames = 0;
};

}  // namespace

std::unique_ptr<VrWaveOutBackend> VrCreateNullWaveOut(const WAVEFORMATEX& format) {
  return std::make_unique<NullWaveOut>(format);
}

void VrSetNullWaveOutSink(VrNullWaveOutSink sink, void* context) {
  std::lock_guard<std::mutex> guard(sinkLock);
  sinkFunction = sink;
  sinkContext = context;
}

double VrGetNullWaveOutPlayedSeconds() {
  // Held during the query, this lock keeps the destructor from finishing while the object is in
  // use.
  std::lock_guard<std::mutex> guard(lastOpenedLock);
  return lastOpened ? lastOpened->GetPlayedSeconds() : 0.0;
}
