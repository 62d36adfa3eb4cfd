/*
 * Captures sound from a DirectSound device into a looping buffer and moves it to a wave file chunk
 * by chunk on a capture thread. Start creates the event and the thread; the thread opens the
 * device, wakes on buffer notifications or after a short timeout, and takes the whole chunks that
 * are ready. Stop requests the end, waits for the thread and only then releases the capture
 * objects, so they are not freed while the thread uses them. The state lock guards the stop and
 * start-time fields, the level lock the peak and the position taken so far.
 */
#include "media/voice_recorder.h"

#include <algorithm>
#include <cstring>

#include "core/exception.h"
#include "media/riff_wave_file.h"
#include "platform/clock.h"
#include "platform/thread.h"

namespace {

constexpr uint32_t kChunksPerSecond = 8;
// Formats slower than this many bytes per second take small fixed chunks.
constexpr uint32_t kEighthSecondChunksMinimumRate = 8192;
constexpr uint32_t kSmallChunk = 1024;
// The capture thread looks at the stop request at least this often.
constexpr DWORD kWaitSliceMs = 50;
constexpr float kFullScale = 1.0f / 32768.0f;

void CopyText(char* target, const char* text) {
  // strncpy adds no terminator when the text fills the limit, so the last byte is set by hand. A
  // null text becomes an empty one.
  std::strncpy(target, text ? text : "", MAX_PATH - 1);
  target[MAX_PATH - 1] = '\0';
}

// The largest signed 16-bit sample of the region (from 0), as a fraction of full scale.
float PeakOf(const void* data, DWORD bytes) {
  const uint8_t* p = static_cast<const uint8_t*>(data);
  int peak = 0;
  // Reads little-endian pairs and ignores an odd last byte. The bytes 00 40 (hex) give 16384,
  // which returns 0.5; a region with no positive sample returns 0.
  for (DWORD i = 0; i + 1 < bytes; i += 2) {
    const int sample = static_cast<int16_t>(static_cast<uint16_t>(p[i] | (p[i + 1] << 8)));
    if (sample > peak) peak = sample;
  }
  return static_cast<float>(peak) * kFullScale;
}

}  // namespace

ClVoiceRecorder::ClVoiceRecorder() { DirectSoundCaptureEnumerateA(&ClVoiceRecorder::EnumDeviceCallback, this); }

ClVoiceRecorder::~ClVoiceRecorder() {
  Stop();
  ReleaseCapture();
}

BOOL ClVoiceRecorder::EnumDeviceCallback(GUID* guid, LPCSTR description, LPCSTR module, LPVOID context) {
  if (!context) throw ClErrProgram();
  ClVoiceRecorder* self = static_cast<ClVoiceRecorder*>(context);
  const UINT index = self->m_devices.GetCount();
  // The count taken before growing is the index of the added entry.
  self->m_devices.Grow(1);
  ClCaptureDeviceEntry& entry = self->m_devices[index];
  // Clearing first leaves the GUID zero when the device comes without one; OpenCapture turns a
  // zero GUID into a null pointer, the default device.
  std::memset(&entry, 0, sizeof(entry));
  if (guid) entry.guid = *guid;
  CopyText(entry.description, description);
  CopyText(entry.module, module);
  return TRUE;
}

// The buffer must hold MAX_PATH characters, since the copy has no length limit of its own.
void ClVoiceRecorder::GetDeviceName(int index, char* buffer) const {
  if (!buffer) return;
  if (index < 0 || index >= GetDeviceCount()) {
    buffer[0] = '\0';
    return;
  }
  std::strcpy(buffer, m_devices[static_cast<UINT>(index)].description);
}

GUID ClVoiceRecorder::GetDeviceGuid(int index) const {
  if (index < 0 || index >= GetDeviceCount()) return GUID{};
  return m_devices[static_cast<UINT>(index)].guid;
}

void ClVoiceRecorder::SelectDevice(int index) {
  const bool wasRunning = m_running != 0;
  if (wasRunning) Stop();
  const bool valid = index >= 0 && index < GetDeviceCount();
  m_deviceIndex = valid ? index : 1;
  if (wasRunning && valid) Start();
}

bool ClVoiceRecorder::SelectDeviceByGuid(const GUID& guid) {
  for (int i = 0; i < GetDeviceCount(); ++i) {
    if (IsEqualGUID(m_devices[static_cast<UINT>(i)].guid, guid)) {
      SelectDevice(i);
      return true;
    }
  }
  return false;
}

void ClVoiceRecorder::SetOutputPath(const char* path) { CopyText(m_outputPath, path); }

void ClVoiceRecorder::Start() {
  if (m_running) Stop();
  m_running = 1;
  {
    // Taken before the thread exists, so the start delay includes creating the thread and opening
    // the device.
    ClAutoLock lock(m_stateLock);
    QueryPerformanceCounter(&m_startRequested);
  }
  // Made here, so that Stop can wake the thread at once.
  if (!m_event) m_event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  m_thread = CreateThread(nullptr, 0, &ClVoiceRecorder::CaptureThread, m_self, 0, nullptr);
  if (m_thread) SetThreadPriority(m_thread, THREAD_PRIORITY_ABOVE_NORMAL);
}

void ClVoiceRecorder::Stop() {
  if (!m_running) return;
  // Cleared before ReleaseCapture runs, because that calls Stop while the recorder is still marked
  // as running.
  m_running = 0;
  {
    ClAutoLock lock(m_stateLock);
    m_stopRequest = 1;
  }
  // Woken, the thread takes what was captured up to now, sees the request
  // and ends; it owns the capture objects until then.
  if (m_event) SetEvent(m_event);
  if (m_thread) {
    // Waits without holding either lock, since the thread needs both to finish. The capture thread
    // itself must not call Stop, as it would wait for its own end.
    WaitForSingleObject(m_thread, INFINITE);
    CloseHandle(m_thread);
    m_thread = nullptr;
  }
  ReleaseCapture();
}

double ClVoiceRecorder::GetLevel() {
  if (!m_running) return 0.0;
  ClAutoLock lock(m_levelLock);
  return m_level;
}

bool ClVoiceRecorder::IsStopped() {
  ClAutoLock lock(m_stateLock);
  return m_stopped != 0;
}

bool ClVoiceRecorder::IsStopRequested() {
  ClAutoLock lock(m_stateLock);
  return m_stopRequest != 0;
}

void ClVoiceRecorder::SetStopped() {
  ClAutoLock lock(m_stateLock);
  m_stopped = 1;
}

void ClVoiceRecorder::SetCaptureBegun() {
  LONGLONG now = 0, frequency = 1;
  QueryPerformanceCounter(&now);
  QueryPerformanceFrequency(&frequency);
  ClAutoLock lock(m_stateLock);
  // Ticks to milliseconds: 2,500,000 ticks at 10,000,000 per second give 250. The lower bound of 1
  // avoids a division by zero.
  m_startDelay = static_cast<DWORD>((now - m_startRequested) * 1000 / std::max<LONGLONG>(frequency, 1));
  m_captureBegun = 1;
}

bool ClVoiceRecorder::GetStartDelay(DWORD* milliseconds) {
  ClAutoLock lock(m_stateLock);
  if (!m_captureBegun) return false;
  if (milliseconds) *milliseconds = m_startDelay;
  return true;
}

void ClVoiceRecorder::SetLevel(float level) {
  ClAutoLock lock(m_levelLock);
  m_level = level;
}

void ClVoiceRecorder::SetTaken(float level) {
  ClAutoLock lock(m_levelLock);
  m_level = level;
  m_takenTo = m_readOffset;
}

// Measures how far the device is ahead of the last taken byte, around the ring. With a size of
// 88192, a chunk of 5512 and 82680 taken, a position of 86000 is 3320 ahead, so nothing whole is
// waiting; a position of 1000 is 6512 ahead, so a chunk is. Adding the size first keeps the
// unsigned difference from wrapping.
bool ClVoiceRecorder::HasTakenAllCaptured() {
  ClAutoLock lock(m_levelLock);
  if (!m_takenFrom || m_takenSize == 0) return false;
  DWORD captured = 0;
  if (m_takenFrom->GetCurrentPosition(nullptr, &captured) != DS_OK) return false;
  return (captured + m_takenSize - m_takenTo) % m_takenSize < m_takenChunk;
}

DWORD ClVoiceRecorder::CaptureThread(LPVOID parameter) {
  ClVoiceRecorder* self = static_cast<ClVoiceRecorder*>(parameter);
  try {
    self->RunCapture();
  } catch (...) {
    // An exception must not leave the thread function; the file is still closed here.
    self->CloseCapture();
  }
  {
    ClAutoLock lock(self->m_levelLock);
    self->m_level = 0;
    // Cleared under the lock before the thread ends, so HasTakenAllCaptured cannot query the
    // buffer after Stop has released it.
    self->m_takenFrom = nullptr;
  }
  // Comes last: whoever sees the stopped flag finds the file closed and the level at 0.
  self->SetStopped();
  return 0;
}

// On failure the objects made so far stay in their members; CloseCapture and ReleaseCapture clean
// them up.
bool ClVoiceRecorder::OpenCapture() {
  // A spent recorder (or one without devices) has nothing to open.
  if (m_deviceIndex < 0 || m_deviceIndex >= GetDeviceCount()) return false;
  static const GUID zero{};
  const GUID guid = m_devices[static_cast<UINT>(m_deviceIndex)].guid;
  if (DirectSoundCaptureCreate(IsEqualGUID(guid, zero) ? nullptr : &guid, &m_capture, nullptr) != DS_OK) return false;

  WAVEFORMATEX format{};
  format.wFormatTag = WAVE_FORMAT_PCM;
  format.nChannels = static_cast<WORD>(m_channels);
  format.nSamplesPerSec = static_cast<DWORD>(m_samplesPerSecond);
  format.nBlockAlign = static_cast<WORD>(m_channels * m_bitsPerSample / 8);
  format.nAvgBytesPerSec = format.nSamplesPerSec * format.nBlockAlign;
  format.wBitsPerSample = static_cast<WORD>(m_bitsPerSample);

  // The default 22050 Hz, 16-bit mono format has 44100 bytes per second, so a chunk is 5512 bytes
  // and the ring of 16 chunks is 88192 bytes, about two seconds.
  m_chunk = format.nAvgBytesPerSec / kChunksPerSecond;
  if (format.nAvgBytesPerSec < kEighthSecondChunksMinimumRate) m_chunk = kSmallChunk;
  // Whole sample frames only, so that no chunk boundary splits a sample.
  m_chunk -= m_chunk % format.nBlockAlign;
  m_bufferSize = kNotificationCount * m_chunk;
  m_readOffset = 0;
  DSCBUFFERDESC description{};
  description.dwSize = sizeof(description);
  description.dwBufferBytes = m_bufferSize;
  description.lpwfxFormat = &format;
  if (m_capture->CreateCaptureBuffer(&description, &m_captureBuffer, nullptr) != DS_OK) return false;
  if (m_captureBuffer->GetNotify(&m_notify) != DS_OK) return false;
  // One notification on the last byte of each chunk, at 5511, 11023 and so on. They share one
  // auto-reset event, so several may merge into a single wake-up; ProcessCaptured therefore takes
  // all whole chunks that are ready.
  for (int i = 0; i < kNotificationCount; ++i) m_positions[i] = {m_chunk * (i + 1) - 1, m_event};
  if (m_notify->SetNotificationPositions(kNotificationCount, m_positions) != DS_OK) return false;
  m_captureBuffer->GetFormat(&m_format, sizeof(m_format), nullptr);

  // Opened last, so a device that fails does not get as far as touching the output file.
  if (m_outputPath[0]) {
    m_file = new ClRiffWaveFile;
    if (m_file->Open(m_outputPath, &m_format, WAVE_FILE_WRITE) != S_OK) return false;
  }
  return true;
}

void ClVoiceRecorder::RunCapture() {
  SetLevel(0);
  std::memset(m_positions, 0, sizeof(m_positions));
  // Without the event there is nothing to wait on, so a failed CreateEventA ends the capture like
  // a failed open.
  if (!m_event || !OpenCapture()) {
    CloseCapture();
    return;
  }
  m_captureBuffer->Start(DSCBSTART_LOOPING);
  {
    ClAutoLock lock(m_levelLock);
    m_takenFrom = m_captureBuffer;
    m_takenTo = m_readOffset;
    m_takenChunk = m_chunk;
    m_takenSize = m_bufferSize;
  }
  SetCaptureBegun();
  // Kept across wake-ups: one that finds no whole chunk (its signal came
  // while the last wake-up took that chunk already) leaves the reading.
  float level = 0;
  for (;;) {
    bool failed = false;
    if (WaitForSingleObject(m_event, kWaitSliceMs) == WAIT_OBJECT_0) {
      failed = !ProcessCaptured(&level);
      SetTaken(level);
    }
    // Checked after the processing, so the wake-up sent by Stop still takes the chunks that are
    // ready.
    if (failed || IsStopRequested()) break;
  }
  // Stopping first holds the read position still, so the drain can take the remainder that is
  // shorter than a chunk.
  m_captureBuffer->Stop();
  ProcessCaptured(&level, true);
  CloseCapture();
}

// Takes the data between m_readOffset and the device's read position. With the offset at 82680 and
// the position at 6000, the difference of -76680 wraps to 11512: two chunks, 11024 bytes, are
// taken as one region at the end of the ring and one at its start, and the offset becomes 5512.
// Equal positions count as empty, so the thread must come back before the device has gone a full
// lap.
bool ClVoiceRecorder::ProcessCaptured(float* level, bool drain) {
  DWORD readPosition = 0;
  if (m_captureBuffer->GetCurrentPosition(nullptr, &readPosition) != DS_OK) return false;
  int64_t available = static_cast<int64_t>(readPosition) - m_readOffset;
  if (available < 0) available += m_bufferSize;
  const int64_t unit = drain ? std::max<int64_t>(m_format.nBlockAlign, 1) : m_chunk;
  if (available < unit || available == 0) return true;
  const DWORD bytes = static_cast<DWORD>(available - available % unit);
  void* regions[2] = {};
  DWORD lengths[2] = {};
  if (m_captureBuffer->Lock(m_readOffset, bytes, &regions[0], &lengths[0], &regions[1], &lengths[1], 0) != DS_OK)
    return false;
  bool ok = true;
  *level = 0;
  for (int i = 0; i < 2 && ok; ++i) {
    if (!regions[i] || !lengths[i]) continue;
    UINT written = 0;
    if (m_file && m_file->Write(lengths[i], static_cast<const BYTE*>(regions[i]), &written) != S_OK) ok = false;
    const float peak = PeakOf(regions[i], lengths[i]);
    if (peak > *level) *level = peak;
    m_readOffset = (m_readOffset + lengths[i]) % m_bufferSize;
  }
  // Reached after a failed write too, since the locked regions have to be given back.
  m_captureBuffer->Unlock(regions[0], lengths[0], regions[1], lengths[1]);
  return ok;
}

// May be called repeatedly. It keeps the capture buffer alive, because m_takenFrom may still point
// to it until CaptureThread clears that.
void ClVoiceRecorder::CloseCapture() {
  if (m_file) {
    m_file->Close();
    delete m_file;
    m_file = nullptr;
  }
  if (m_captureBuffer) m_captureBuffer->Stop();
}

void ClVoiceRecorder::ReleaseCapture() {
  if (m_running) Stop();
  CloseCapture();
  if (m_notify) m_notify->Release();
  if (m_captureBuffer) m_captureBuffer->Release();
  if (m_capture) m_capture->Release();
  m_notify = nullptr;
  m_captureBuffer = nullptr;
  m_capture = nullptr;
  if (m_event) CloseHandle(m_event);
  m_event = nullptr;
  // With no devices left, OpenCapture refuses a later Start.
  m_devices.SetCount(0);
}
