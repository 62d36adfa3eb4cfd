/*
 * Feeds PCM to a waveOut device through a ring of buffers, with a semaphore that counts the
 * buffers free for writing. Write takes one permit when it begins a buffer, fills it and queues
 * it; the device's callback returns the permit once the buffer has played. The abort flag has its
 * own lock, so another thread can release a writer that is waiting.
 */
#include "media/wave_out_player.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/sync.h"

namespace {

// A waiting writer looks at the abort flag this often, so that an abort
// releases it even when the device has stopped giving buffers back.
constexpr DWORD kPermitWaitSliceMs = 10;

}  // namespace

ClWaveOutPlayer::ClWaveOutPlayer(const WAVEFORMATEX* format, int bufferCount, int bufferSize)
    : m_bufferCount(bufferCount > 0 ? bufferCount : 0), m_bufferSize(bufferSize > 0 ? bufferSize : 0) {
  // All permits are available at first, because no buffer is queued yet.
  m_semaphore = CreateSemaphoreA(nullptr, m_bufferCount, m_bufferCount, nullptr);
  m_buffers = new (std::nothrow) ClWaveOutBuffer[m_bufferCount]();
  InitializeCriticalSection(&m_lock);
  // An early return leaves m_opened at 0, which turns Write and Flush into no-ops.
  if (!m_buffers || !m_semaphore || m_bufferCount == 0) return;
  if (waveOutOpen(&m_device, WAVE_MAPPER, format, reinterpret_cast<DWORD_PTR>(&ClWaveOutPlayer::WaveOutProc),
                  reinterpret_cast<DWORD_PTR>(m_semaphore), CALLBACK_FUNCTION) != MMSYSERR_NOERROR) {
    m_device = nullptr;
    return;
  }
  m_opened = 1;
  for (int i = 0; i < m_bufferCount; ++i) {
    ClWaveOutBuffer& buffer = m_buffers[i];
    buffer.device = m_device;
    buffer.fill = 0;
    buffer.header.lpData = static_cast<LPSTR>(std::malloc(static_cast<size_t>(m_bufferSize)));
    buffer.header.dwBufferLength = static_cast<DWORD>(m_bufferSize);
    // A buffer without memory or preparation stays unusable.
    if (buffer.header.lpData) waveOutPrepareHeader(m_device, &buffer.header, sizeof(WAVEHDR));
  }
}

// The order matters: the reset gives back the queued buffers, which can then be unprepared and
// freed. The semaphore is closed after the device because the callback releases it.
ClWaveOutPlayer::~ClWaveOutPlayer() {
  if (m_device) waveOutReset(m_device);
  for (int i = 0; m_buffers && i < m_bufferCount; ++i) {
    if (m_device && m_buffers[i].header.lpData) waveOutUnprepareHeader(m_device, &m_buffers[i].header, sizeof(WAVEHDR));
    std::free(m_buffers[i].header.lpData);
  }
  DeleteCriticalSection(&m_lock);
  if (m_device) waveOutClose(m_device);
  delete[] m_buffers;
  if (m_semaphore) CloseHandle(m_semaphore);
}

bool ClWaveOutPlayer::WaitForPermit() {
  for (;;) {
    const DWORD result = WaitForSingleObject(m_semaphore, kPermitWaitSliceMs);
    if (result == WAIT_OBJECT_0) return true;
    // A timeout only leads to another look at the abort flag; any other result means the wait
    // itself failed.
    if (result != WAIT_TIMEOUT || IsAborted()) return false;
  }
}

// Sets the length to the filled part, so a partly filled buffer plays just its own bytes. The fill
// is cleared even when the device refuses, so a second try has to set it again.
bool ClWaveOutPlayer::Submit(ClWaveOutBuffer& buffer) {
  buffer.header.dwBufferLength = static_cast<DWORD>(buffer.fill);
  buffer.fill = 0;
  return waveOutWrite(m_device, &buffer.header, sizeof(WAVEHDR)) == MMSYSERR_NOERROR;
}

void ClWaveOutPlayer::Advance() {
  // The next buffer may still be playing, so it must not be touched before a permit is taken.
  m_waitNeeded = 1;
  m_current = (m_current + 1) % m_bufferCount;
}

// With 1024-byte buffers, 2500 bytes queue two buffers and leave 452 bytes in the third.
void ClWaveOutPlayer::Write(const void* data, int length) {
  if (length <= 0 || !data || !m_opened) return;
  const uint8_t* source = static_cast<const uint8_t*>(data);
  while (length > 0) {
    // A permit covers a buffer, not a call: a buffer left partly filled by an earlier write
    // already has one.
    if (m_waitNeeded) {
      if (!WaitForPermit()) return;
      m_waitNeeded = 0;
    }
    if (IsAborted()) return;
    ClWaveOutBuffer& buffer = m_buffers[m_current];
    if (!buffer.header.lpData) return;  // a buffer that never got memory
    const int room = m_bufferSize - buffer.fill;
    const int count = length < room ? length : room;
    std::memcpy(buffer.header.lpData + buffer.fill, source, static_cast<size_t>(count));
    buffer.fill += count;
    source += count;
    length -= count;
    if (buffer.fill < m_bufferSize) return;  // stays current for the next write
    if (Submit(buffer)) {
      Advance();
      continue;
    }
    // Refused: one more try, then the device is stopped.
    buffer.fill = m_bufferSize;
    if (Submit(buffer)) Advance();
    waveOutReset(m_device);
    return;
  }
}

void ClWaveOutPlayer::Flush() {
  // While a permit is still needed, the writer holds no buffer and there is nothing to queue.
  if (!m_opened || m_waitNeeded) return;
  ClWaveOutBuffer& buffer = m_buffers[m_current];
  if (buffer.fill == 0 || !buffer.header.lpData) return;
  if (Submit(buffer)) Advance();
}

// With a rate of 44100, 66150 samples give 1.5; without a device the result is 0.
double ClWaveOutPlayer::GetPosition() {
  MMTIME time{};
  time.wType = TIME_SAMPLES;
  if (m_device) waveOutGetPosition(m_device, &time, sizeof(time));
  return static_cast<double>(time.u.sample) / m_rate;
}

void ClWaveOutPlayer::SetAbort(int flag) {
  EnterCriticalSection(&m_lock);
  m_abort = flag;
  LeaveCriticalSection(&m_lock);
}

int ClWaveOutPlayer::IsAborted() {
  EnterCriticalSection(&m_lock);
  const int flag = m_abort;
  LeaveCriticalSection(&m_lock);
  return flag;
}

void ClWaveOutPlayer::Reset() {
  // The buffers given back pass through the callback, so their permits return too.
  if (m_device) waveOutReset(m_device);
}

void ClWaveOutPlayer::WaveOutProc(HWAVEOUT, UINT message, DWORD_PTR instance, DWORD_PTR, DWORD_PTR) {
  // Other messages, such as those for opening and closing, must not add permits. Calling wave
  // functions from a waveOut callback can deadlock, so it does no more than this.
  if (message == MM_WOM_DONE) ReleaseSemaphore(reinterpret_cast<HANDLE>(instance), 1, nullptr);
}
