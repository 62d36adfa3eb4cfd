/*
 * Plays queued PCM buffers on one thread per open device and reports progress through the caller's
 * callback. The public calls find a shared device object by handle; writing appends a header to
 * its queue and wakes the thread, which feeds the front buffer to the backend, then marks it done
 * and reports it. The headers remain the caller's memory, and their flags are state shared by both
 * sides, so a header has to be prepared, then written, and left in place until it is no longer
 * queued. Resets are carried out on the device thread, and closing is refused until the queue is
 * empty.
 */
#include "platform/wave_out.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/sound_backend.h"

namespace {

constexpr int kMaxChannels = 2;
constexpr int kMillisecondsPerSecond = 1000;

// One open output: a queue of buffers and the thread that plays them
// through the backend and reports each finished buffer.
class WaveOutDevice {
  struct Queued {
    LPWAVEHDR header;
    std::chrono::steady_clock::time_point time;
  };

 public:
  WaveOutDevice(std::unique_ptr<VrWaveOutBackend> backend, const WAVEFORMATEX& format, LPWAVEOUTCALLBACK callback,
                DWORD_PTR instance)
      : m_backend(std::move(backend)), m_format(format), m_callback(callback), m_instance(instance) {}

  void Start(HWAVEOUT handle) {
    // Set before the thread exists, because Run passes the handle to the callback at once.
    m_handle = handle;
    m_thread = std::thread([this] { Run(); });
  }

  // Ends the thread; false while buffers are queued.
  bool Close() {
    {
      std::lock_guard<std::mutex> guard(m_lock);
      if (!m_queue.empty()) return false;
      m_closing = true;
    }
    m_changed.notify_all();
    m_backend->Interrupt();
    // Joining means the last MM_WOM_DONE and the MM_WOM_CLOSE callbacks have returned before the
    // close succeeds.
    if (m_thread.joinable()) m_thread.join();
    return true;
  }

  MMRESULT Write(LPWAVEHDR header) {
    {
      std::lock_guard<std::mutex> guard(m_lock);
      if (!(header->dwFlags & WHDR_PREPARED)) return WAVERR_UNPREPARED;
      if (header->dwFlags & WHDR_INQUEUE) return WAVERR_STILLPLAYING;
      // A finished header can be written again without a new prepare: WHDR_PREPARED is kept and
      // only the done mark is cleared.
      header->dwFlags = (header->dwFlags & ~WHDR_DONE) | WHDR_INQUEUE;
      m_queue.push_back({header, std::chrono::steady_clock::now()});
    }
    m_changed.notify_all();
    return MMSYSERR_NOERROR;
  }

  bool IsQueued(LPWAVEHDR header) {
    // The device thread changes the flags under this lock, so they are read under it too.
    std::lock_guard<std::mutex> guard(m_lock);
    return (header->dwFlags & WHDR_INQUEUE) != 0;
  }

  void Reset() {
    // Waiting below would block forever here, since this thread is the one that has to perform the
    // reset.
    if (std::this_thread::get_id() == m_thread.get_id()) {
      // From inside a callback: the device thread does the work itself.
      ResetOnDeviceThread();
      return;
    }
    std::unique_lock<std::mutex> lock(m_lock);
    // A count, not a flag, shows completion: a caller that reads 3 wakes once it is 4, even if
    // another reset has been requested by then.
    const uint64_t generation = m_resetsDone;
    m_resetRequested = true;
    lock.unlock();
    m_changed.notify_all();
    m_backend->Interrupt();
    lock.lock();
    m_changed.wait(lock, [&] { return m_resetsDone != generation; });
  }

  uint64_t GetPlayedFrames() { return m_backend->GetPlayedFrames(); }
  const WAVEFORMATEX& GetFormat() const { return m_format; }

 private:
  void Notify(UINT message, DWORD_PTR param) {
    if (m_callback) m_callback(m_handle, message, m_instance, param, 0);
  }

  // The flags change before the callback and the lock is released for it, so the callback may
  // write the same header again at once. Calling it with m_lock held would deadlock in Write.
  void Finish(LPWAVEHDR header) {
    {
      std::lock_guard<std::mutex> guard(m_lock);
      header->dwFlags = (header->dwFlags & ~WHDR_INQUEUE) | WHDR_DONE;
    }
    Notify(MM_WOM_DONE, reinterpret_cast<DWORD_PTR>(header));
  }

  void ResetOnDeviceThread() {
    std::deque<Queued> dropped;
    {
      std::lock_guard<std::mutex> guard(m_lock);
      // Emptying the queue in one step separates old buffers from new ones: what a callback writes
      // during the loop below lands in m_queue and is not dropped.
      dropped.swap(m_queue);
    }
    m_backend->Reset();
    for (const Queued& queued : dropped) Finish(queued.header);
    {
      std::lock_guard<std::mutex> guard(m_lock);
      m_resetRequested = false;
      // Counted only after the callbacks, so a waiting Reset returns when every dropped buffer has
      // been reported.
      ++m_resetsDone;
    }
    m_changed.notify_all();
  }

  void Run() {
    Notify(MM_WOM_OPEN, 0);
    std::unique_lock<std::mutex> lock(m_lock);
    for (;;) {
      m_changed.wait(lock, [&] { return m_closing || m_resetRequested || !m_queue.empty(); });
      // Tested ahead of m_closing, so a pending reset is served before the loop can end.
      if (m_resetRequested) {
        lock.unlock();
        ResetOnDeviceThread();
        lock.lock();
        continue;
      }
      if (m_closing) break;
      // The buffer stays at the front while it plays. Close therefore still sees a busy queue, and
      // a reset finds this buffer along with the rest.
      const Queued next = m_queue.front();
      LPWAVEHDR header = next.header;
      lock.unlock();
      m_backend->Play(reinterpret_cast<const uint8_t*>(header->lpData), header->dwBufferLength, next.time);
      lock.lock();
      // A reset that came meanwhile finishes this buffer with the others.
      if (m_resetRequested || m_closing) continue;
      m_queue.pop_front();
      // Taken before Finish, whose callback may queue more buffers.
      const bool empty = m_queue.empty();
      lock.unlock();
      Finish(header);
      if (empty) m_backend->Drain();
      lock.lock();
    }
    lock.unlock();
    Notify(MM_WOM_CLOSE, 0);
  }

  std::unique_ptr<VrWaveOutBackend> m_backend;
  WAVEFORMATEX m_format;
  LPWAVEOUTCALLBACK m_callback;
  DWORD_PTR m_instance;
  HWAVEOUT m_handle = nullptr;
  std::mutex m_lock;
  std::condition_variable m_changed;
  std::deque<Queued> m_queue;
  bool m_resetRequested = false;
  uint64_t m_resetsDone = 0;
  bool m_closing = false;
  std::thread m_thread;
};

// Guards both the table and nextHandle.
std::mutex devicesLock;
std::map<HWAVEOUT, std::shared_ptr<WaveOutDevice>> devices;
// Handles are running numbers, not addresses, so a closed one is simply not found in the table.
uintptr_t nextHandle = 0x5000;

// Returns a shared reference, which keeps the device alive for the running call even if another
// thread removes it from the table.
std::shared_ptr<WaveOutDevice> Lookup(HWAVEOUT handle) {
  std::lock_guard<std::mutex> guard(devicesLock);
  auto found = devices.find(handle);
  return found == devices.end() ? nullptr : found->second;
}

// The checks also protect later divisions by the sample rate and the frame size. For 16-bit stereo
// the block size must be 2 * 16 / 8 = 4 bytes.
bool IsPlayablePcm(const WAVEFORMATEX& format) {
  return format.wFormatTag == WAVE_FORMAT_PCM && format.nChannels >= 1 && format.nChannels <= kMaxChannels &&
         (format.wBitsPerSample == 8 || format.wBitsPerSample == 16) && format.nSamplesPerSec > 0 &&
         format.nBlockAlign == format.nChannels * format.wBitsPerSample / 8;
}

}  // namespace

UINT waveOutGetNumDevs() { return VrGetSoundDeviceMode() == VR_SOUND_NONE ? 0 : 1; }

MMRESULT waveOutOpen(LPHWAVEOUT device, UINT deviceId, LPCWAVEFORMATEX format, DWORD_PTR callback, DWORD_PTR instance,
                     DWORD flags) {
  // Cleared first, so a failed open leaves a null handle behind.
  if (device) *device = nullptr;
  if (!device || !format) return MMSYSERR_INVALPARAM;
  if (deviceId != WAVE_MAPPER && deviceId != 0) return MMSYSERR_BADDEVICEID;
  if (flags != CALLBACK_NULL && flags != CALLBACK_FUNCTION) return MMSYSERR_INVALFLAG;
  if (!IsPlayablePcm(*format)) return WAVERR_BADFORMAT;
  std::unique_ptr<VrWaveOutBackend> backend;
  switch (VrGetSoundDeviceMode()) {
    case VR_SOUND_NONE:
      return MMSYSERR_NODRIVER;
    case VR_SOUND_NULL:
      backend = VrCreateNullWaveOut(*format);
      break;
    case VR_SOUND_ALSA:
      backend = VrCreateAlsaWaveOut(*format);
      break;
  }
  if (!backend) return MMSYSERR_NODRIVER;
  auto object = std::make_shared<WaveOutDevice>(
      std::move(backend), *format, flags == CALLBACK_FUNCTION ? reinterpret_cast<LPWAVEOUTCALLBACK>(callback) : nullptr,
      instance);
  HWAVEOUT handle;
  {
    std::lock_guard<std::mutex> guard(devicesLock);
    handle = reinterpret_cast<HWAVEOUT>(nextHandle++);
    devices[handle] = object;
  }
  // Started after registration, so the MM_WOM_OPEN callback can already use the handle it is
  // given.
  object->Start(handle);
  *device = handle;
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutClose(HWAVEOUT device) {
  std::shared_ptr<WaveOutDevice> object = Lookup(device);
  if (!object) return MMSYSERR_INVALHANDLE;
  // Runs without devicesLock, because callbacks made during the join may need Lookup. A refused
  // close leaves the device registered and usable.
  if (!object->Close()) return WAVERR_STILLPLAYING;
  std::lock_guard<std::mutex> guard(devicesLock);
  devices.erase(device);
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutPrepareHeader(HWAVEOUT device, LPWAVEHDR header, UINT size) {
  if (!Lookup(device)) return MMSYSERR_INVALHANDLE;
  if (!header || size < sizeof(WAVEHDR) || !header->lpData) return MMSYSERR_INVALPARAM;
  header->dwFlags |= WHDR_PREPARED;
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutUnprepareHeader(HWAVEOUT device, LPWAVEHDR header, UINT size) {
  std::shared_ptr<WaveOutDevice> object = Lookup(device);
  if (!object) return MMSYSERR_INVALHANDLE;
  if (!header || size < sizeof(WAVEHDR)) return MMSYSERR_INVALPARAM;
  if (object->IsQueued(header)) return WAVERR_STILLPLAYING;
  header->dwFlags &= ~WHDR_PREPARED;
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutWrite(HWAVEOUT device, LPWAVEHDR header, UINT size) {
  std::shared_ptr<WaveOutDevice> object = Lookup(device);
  if (!object) return MMSYSERR_INVALHANDLE;
  if (!header || size < sizeof(WAVEHDR)) return MMSYSERR_INVALPARAM;
  return object->Write(header);
}

MMRESULT waveOutReset(HWAVEOUT device) {
  std::shared_ptr<WaveOutDevice> object = Lookup(device);
  if (!object) return MMSYSERR_INVALHANDLE;
  object->Reset();
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutGetPosition(HWAVEOUT device, LPMMTIME time, UINT size) {
  std::shared_ptr<WaveOutDevice> object = Lookup(device);
  if (!object) return MMSYSERR_INVALHANDLE;
  if (!time || size < sizeof(MMTIME)) return MMSYSERR_INVALPARAM;
  const uint64_t frames = object->GetPlayedFrames();
  const WAVEFORMATEX& format = object->GetFormat();
  switch (time->wType) {
    case TIME_SAMPLES:
      time->u.sample = static_cast<DWORD>(frames);
      break;
    case TIME_MS:
      // Multiplied in 64 bits before dividing: 22050 frames at 44100 Hz give 500 ms. The result is
      // then cut to 32 bits.
      time->u.ms = static_cast<DWORD>(frames * kMillisecondsPerSecond / format.nSamplesPerSec);
      break;
    default:
      // The type is rewritten so the caller can tell that the answer is in bytes; 1000 frames of 4
      // bytes give 4000.
      time->wType = TIME_BYTES;
      time->u.cb = static_cast<DWORD>(frames * format.nBlockAlign);
      break;
  }
  return MMSYSERR_NOERROR;
}
