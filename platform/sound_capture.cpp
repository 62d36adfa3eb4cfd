/*
 * Implements DirectSound's capture interfaces on top of a capture source. Creation picks a device
 * from the current list, and the device object makes buffers, each with its own opened source.
 * Between Start and Stop a buffer runs one thread that reads slices, copies them into circular
 * memory, moves the position and signals the events whose offsets were passed. Positions and flags
 * are shared with callers under the buffer's lock, while the request to stop is an atomic flag.
 * Objects delete themselves when their last reference is released.
 */
#include "platform/sound_capture.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include "platform/capture_source.h"
#include "platform/sound_device.h"
#include "platform/sync.h"

namespace {

constexpr int kMaxChannels = 2;
constexpr int kCaptureSliceDivisor = 100;  // the buffer is filled in 10-ms pieces
constexpr uint64_t kFnvOffset = 1469598103934665603ull;
constexpr uint64_t kFnvPrime = 1099511628211ull;
constexpr uint64_t kSecondHashSeed = 0x9E3779B97F4A7C15ull;
constexpr uint16_t kNameVersion = 0x5000;  // a GUID made from a name
constexpr uint16_t kVersionMask = 0x0FFF;
constexpr uint8_t kVariantBits = 0x80;
constexpr uint8_t kVariantMask = 0x3F;
const char kDefaultDescription[] = "default";

// Mixes each byte in by XOR and then multiplies. The seed changes the starting value, so one name
// gives two different hashes. Altering the constants or the order would change the GUID of every
// device.
uint64_t HashName(const std::string& name, uint64_t seed) {
  uint64_t hash = kFnvOffset ^ seed;
  for (unsigned char c : name) {
    hash ^= c;
    hash *= kFnvPrime;
  }
  return hash;
}

// The block size must agree with the other fields, since the capture thread uses it as the frame
// size: 2 channels of 16 bits need 2 * 16 / 8 = 4.
bool IsCapturablePcm(const WAVEFORMATEX& format) {
  return format.wFormatTag == WAVE_FORMAT_PCM && format.nChannels >= 1 && format.nChannels <= kMaxChannels &&
         (format.wBitsPerSample == 8 || format.wBitsPerSample == 16) && format.nSamplesPerSec > 0 &&
         format.nBlockAlign == format.nChannels * format.wBitsPerSample / 8;
}

// A counted object of this layer.
template <class Interface>
class Counted : public Interface {
 public:
  ULONG AddRef() override { return ++m_count; }
  ULONG Release() override {
    // The count is kept in a local because the object may be gone by the return. The atomic
    // decrement lets only one thread see 0.
    const ULONG left = --m_count;
    if (left == 0) delete this;
    return left;
  }

 private:
  // Starts at 1: whoever creates the object holds the first reference without calling AddRef.
  std::atomic<ULONG> m_count{1};
};

class CaptureBuffer;

// Holds a reference to its buffer, so the buffer outlives it. The buffer keeps no pointer back,
// which avoids a cycle that would never be freed.
class CaptureNotify : public Counted<IDirectSoundNotify> {
 public:
  explicit CaptureNotify(CaptureBuffer* buffer);
  ~CaptureNotify() override;
  HRESULT SetNotificationPositions(DWORD count, const DSBPOSITIONNOTIFY* positions) override;

 private:
  CaptureBuffer* m_buffer;
};

class CaptureBuffer : public Counted<IDirectSoundCaptureBuffer> {
 public:
  CaptureBuffer(std::unique_ptr<VrCaptureSource> source, const WAVEFORMATEX& format, DWORD bytes)
      : m_source(std::move(source)), m_format(format), m_memory(bytes) {}
  // The thread uses the members and must be joined before they go; destroying a std::thread that
  // is still joinable would end the process.
  ~CaptureBuffer() override { Stop(); }

  HRESULT GetNotify(IDirectSoundNotify** notify) override {
    if (!notify) return DSERR_INVALIDPARAM;
    *notify = new (std::nothrow) CaptureNotify(this);
    return *notify ? DS_OK : DSERR_OUTOFMEMORY;
  }

  HRESULT GetCurrentPosition(DWORD* capturePosition, DWORD* readPosition) override {
    std::lock_guard<std::mutex> guard(m_lock);
    // Both cursors are the same here: the position moves only after the bytes before it have been
    // copied.
    if (capturePosition) *capturePosition = m_position;
    if (readPosition) *readPosition = m_position;
    return DS_OK;
  }

  HRESULT GetFormat(LPWAVEFORMATEX format, DWORD size, DWORD* written) override {
    const DWORD bytes = std::min<DWORD>(size, sizeof(WAVEFORMATEX));
    if (format) std::memcpy(format, &m_format, bytes);
    // Without a destination the call reports the size needed; otherwise it reports what was
    // copied, which a small size cuts short.
    if (written) *written = format ? bytes : sizeof(WAVEFORMATEX);
    return DS_OK;
  }

  HRESULT GetStatus(DWORD* status) override {
    if (!status) return DSERR_INVALIDPARAM;
    std::lock_guard<std::mutex> guard(m_lock);
    *status = m_capturing ? (DSCBSTATUS_CAPTURING | (m_looping ? DSCBSTATUS_LOOPING : 0)) : 0;
    return DS_OK;
  }

  HRESULT Lock(DWORD offset, DWORD bytes, LPVOID* first, DWORD* firstBytes, LPVOID* second, DWORD* secondBytes,
               DWORD flags) override {
    const DWORD size = static_cast<DWORD>(m_memory.size());
    if (flags & DSCBLOCK_ENTIREBUFFER) bytes = size;
    // Checking the offset here keeps size - offset below from wrapping around.
    if (!first || !firstBytes || offset >= size || bytes > size || bytes == 0) return DSERR_INVALIDPARAM;
    // A range past the end is split: with size 1000, offset 800 and 300 bytes, the first part has
    // 200 bytes and the second has 100 at the start of the memory.
    const DWORD head = std::min(bytes, size - offset);
    *first = m_memory.data() + offset;
    *firstBytes = head;
    if (second) *second = head < bytes ? m_memory.data() : nullptr;
    if (secondBytes) *secondBytes = head < bytes ? bytes - head : 0;
    if (head < bytes && !second) return DSERR_INVALIDPARAM;
    return DS_OK;
  }

  // Lock hands out pointers into the buffer itself, so there is nothing to write back.
  HRESULT Unlock(LPVOID, DWORD, LPVOID, DWORD) override { return DS_OK; }

  HRESULT Start(DWORD flags) override {
    std::lock_guard<std::mutex> guard(m_lock);
    m_looping = (flags & DSCBSTART_LOOPING) != 0;
    if (m_capturing) return DS_OK;
    m_capturing = true;
    // Cleared before the thread starts, or the flag left by an earlier Stop would end it at its
    // first slice.
    m_stop.store(false);
    m_source->Begin();
    m_thread = std::thread([this] { Run(); });
    return DS_OK;
  }

  HRESULT Stop() override {
    std::thread thread;
    {
      std::lock_guard<std::mutex> guard(m_lock);
      if (!m_capturing) return DS_OK;
      m_capturing = false;
      // The thread is taken out under the lock but joined outside it: Run takes the same lock for
      // each slice, so joining while holding it could deadlock.
      thread.swap(m_thread);
    }
    m_stop.store(true);
    thread.join();
    // Only after the join, when no Read can be running any more.
    m_source->End();
    return DS_OK;
  }

  HRESULT SetPositions(DWORD count, const DSBPOSITIONNOTIFY* positions) {
    std::lock_guard<std::mutex> guard(m_lock);
    // Positions can't change during a capture.
    if (m_capturing) return DSERR_INVALIDPARAM;
    if (count && !positions) return DSERR_INVALIDPARAM;
    // All offsets are checked before the list is replaced, so a refused call leaves the old one in
    // place. A count of 0 clears it.
    for (DWORD i = 0; i < count; ++i)
      if (positions[i].dwOffset >= m_memory.size()) return DSERR_INVALIDPARAM;
    m_positions.assign(positions, positions + count);
    return DS_OK;
  }

 private:
  void Run() {
    const size_t frameBytes = m_format.nBlockAlign;
    // At 44100 Hz a slice has 441 frames, or 1764 bytes in 16-bit stereo. The minimum of 1 keeps
    // rates below 100 Hz from asking for no frames.
    const size_t sliceFrames = std::max<size_t>(1, m_format.nSamplesPerSec / kCaptureSliceDivisor);
    std::vector<uint8_t> slice(sliceFrames * frameBytes);
    const size_t size = m_memory.size();
    size_t position = 0;
    for (;;) {
      const size_t frames = m_source->Read(slice.data(), sliceFrames, m_stop);
      // A slice that arrives together with a stop is dropped.
      if (frames == 0 || m_stop.load()) break;
      // A buffer that does not loop takes no more than its end holds.
      const size_t bytes = m_looping ? frames * frameBytes : std::min(frames * frameBytes, size - position);
      std::vector<HANDLE> signals;
      for (size_t done = 0; done < bytes;) {
        // Each piece ends at the slice's or the memory's end, whichever comes first. A 250-byte
        // slice in a looping 100-byte buffer is copied from position 0 as 100, 100 and 50 bytes.
        const size_t piece = std::min(bytes - done, size - position);
        std::memcpy(m_memory.data() + position, slice.data() + done, piece);
        done += piece;
        position = (position + piece) % size;
      }
      {
        std::lock_guard<std::mutex> guard(m_lock);
        const size_t from = m_position;
        for (const DSBPOSITIONNOTIFY& notify : m_positions) {
          // Signalled once the byte at the offset has been captured.
          const size_t distance = (notify.dwOffset + size - from) % size;
          if (distance < bytes) signals.push_back(notify.hEventNotify);
        }
        m_position = static_cast<DWORD>(position);
        // Without looping, reaching the end stops the capture; the flag is seen at the check after
        // the next Read.
        if (!m_looping && bytes >= size - from) m_stop.store(true);
      }
      // Set after the lock is released and the position stored, so a woken thread finds the new
      // position and doesn't run into this lock.
      for (HANDLE event : signals) SetEvent(event);
    }
  }

  std::unique_ptr<VrCaptureSource> m_source;
  WAVEFORMATEX m_format;
  // Its size never changes after construction, so it can be read without the lock.
  std::vector<uint8_t> m_memory;
  std::mutex m_lock;
  std::vector<DSBPOSITIONNOTIFY> m_positions;
  DWORD m_position = 0;
  bool m_capturing = false;
  bool m_looping = false;
  // Atomic because the capture thread checks it without the lock.
  std::atomic<bool> m_stop{false};
  std::thread m_thread;
};

CaptureNotify::CaptureNotify(CaptureBuffer* buffer) : m_buffer(buffer) { m_buffer->AddRef(); }
CaptureNotify::~CaptureNotify() { m_buffer->Release(); }
HRESULT CaptureNotify::SetNotificationPositions(DWORD count, const DSBPOSITIONNOTIFY* positions) {
  return m_buffer->SetPositions(count, positions);
}

class CaptureDevice : public Counted<IDirectSoundCapture> {
 public:
  explicit CaptureDevice(VrCaptureDevice device) : m_device(std::move(device)) {}

  HRESULT CreateCaptureBuffer(const DSCBUFFERDESC* description, IDirectSoundCaptureBuffer** buffer,
                              void* outer) override {
    if (!buffer) return DSERR_INVALIDPARAM;
    *buffer = nullptr;
    if (outer || !description || !description->lpwfxFormat || description->dwBufferBytes == 0)
      return DSERR_INVALIDPARAM;
    const WAVEFORMATEX& format = *description->lpwfxFormat;
    if (!IsCapturablePcm(format)) return DSERR_BADFORMAT;
    std::unique_ptr<VrCaptureSource> source = VrOpenCaptureSource(m_device);
    if (!source) return DSERR_NODRIVER;
    // The format is settled before a buffer exists, so a refused one leaves the caller with null.
    if (!source->Configure(format)) return DSERR_BADFORMAT;
    WAVEFORMATEX stored = format;
    // Only the plain structure is copied, so no extra bytes follow it.
    stored.cbSize = 0;
    *buffer = new (std::nothrow) CaptureBuffer(std::move(source), stored, description->dwBufferBytes);
    return *buffer ? DS_OK : DSERR_OUTOFMEMORY;
  }

 private:
  VrCaptureDevice m_device;
};

bool IsZeroGuid(const GUID& guid) {
  static const GUID zero{};
  return IsEqualGUID(guid, zero);
}

}  // namespace

GUID VrGuidFromName(const std::string& name) {
  const uint64_t high = HashName(name, 0), low = HashName(name, kSecondHashSeed);
  GUID guid{};
  guid.Data1 = static_cast<uint32_t>(high >> 32);
  guid.Data2 = static_cast<uint16_t>(high >> 16);
  // The top four bits give way to the version: 0xABCD becomes 0x0BCD | 0x5000 = 0x5BCD.
  guid.Data3 = static_cast<uint16_t>((high & kVersionMask) | kNameVersion);
  // The highest byte of the second hash goes first, whatever the machine's byte order.
  for (int i = 0; i < 8; ++i) guid.Data4[i] = static_cast<uint8_t>(low >> (8 * (7 - i)));
  // Sets the top two bits to binary 10, the standard variant: 0xFF becomes 0xBF.
  guid.Data4[0] = static_cast<uint8_t>((guid.Data4[0] & kVariantMask) | kVariantBits);
  return guid;
}

HRESULT DirectSoundCaptureEnumerateA(LPDSENUMCALLBACKA callback, LPVOID context) {
  if (!callback) return DSERR_INVALIDPARAM;
  const std::vector<VrCaptureDevice> devices = VrListCaptureDevices();
  if (devices.empty()) return DS_OK;
  // The default device comes first, with a null GUID, and only if some device exists. A callback
  // that returns false ends the enumeration.
  if (!callback(nullptr, kDefaultDescription, "", context)) return DS_OK;
  for (const VrCaptureDevice& device : devices) {
    // The callback gets a pointer to this copy, valid only during the call, as are the strings.
    GUID guid = device.guid;
    if (!callback(&guid, device.description.c_str(), device.name.c_str(), context)) break;
  }
  return DS_OK;
}

HRESULT DirectSoundCaptureCreate(const GUID* guid, LPDIRECTSOUNDCAPTURE* capture, void* outer) {
  if (!capture || outer) return DSERR_INVALIDPARAM;
  *capture = nullptr;
  const std::vector<VrCaptureDevice> devices = VrListCaptureDevices();
  if (devices.empty()) return DSERR_NODRIVER;
  VrCaptureDevice chosen;
  if (!guid || IsZeroGuid(*guid)) {
    // With ALSA the default is the device named "default", which need not be in the list;
    // otherwise it is the first one listed.
    chosen = VrGetSoundDeviceMode() == VR_SOUND_ALSA ? VrCaptureDevice{"default", kDefaultDescription, GUID{}, -1}
                                                     : devices.front();
  } else {
    auto found = std::find_if(devices.begin(), devices.end(),
                              [&](const VrCaptureDevice& device) { return IsEqualGUID(device.guid, *guid); });
    // The list is read anew, so a GUID from an earlier enumeration fails here once its device is
    // gone.
    if (found == devices.end()) return DSERR_NODRIVER;
    chosen = *found;
  }
  // The device must open now; the buffer opens it again with its format.
  if (!VrOpenCaptureSource(chosen)) return DSERR_NODRIVER;
  *capture = new (std::nothrow) CaptureDevice(std::move(chosen));
  return *capture ? DS_OK : DSERR_OUTOFMEMORY;
}
