// Streams PCM to the default wave output through a ring of equal buffers.
// A writer copies sound into the current buffer and queues it when full; a
// counting semaphore of one permit per buffer makes the writer wait while
// every buffer is still queued, and the device's completion callback gives
// a permit back per finished buffer.
#pragma once

#include <cstdint>

#include "platform/critical_section.h"
#include "platform/wave_out.h"

struct ClWaveOutBuffer {
  WAVEHDR header;
  HWAVEOUT device;
  int32_t fill;  // bytes copied in since the buffer was last queued
};

class ClWaveOutPlayer {
 public:
  // Opens the device with the format; a player whose device did not open
  // exists with IsOpened() false (its owner checks).
  ClWaveOutPlayer(const WAVEFORMATEX* format, int bufferCount, int bufferSize);
  ClWaveOutPlayer(const ClWaveOutPlayer&) = delete;
  ClWaveOutPlayer& operator=(const ClWaveOutPlayer&) = delete;
  ~ClWaveOutPlayer();

  // Copies the bytes into the ring, queueing each buffer it fills; waits
  // while all buffers are queued. Returns without writing once the abort
  // flag is set. Data that ends inside a buffer stays there for the next write.
  void Write(const void* data, int length);
  // Queues the filled part of the current buffer.
  void Flush();
  // Played samples divided by the rate field (seconds once the owner has
  // set the sample rate).
  double GetPosition();
  void SetAbort(int flag);
  int IsAborted();
  // Stops the device at once; every queued buffer is given back.
  void Reset();

  int IsOpened() const { return m_opened; }
  void SetRate(int rate) { m_rate = rate; }
  int GetBufferCount() const { return m_bufferCount; }

  static void WaveOutProc(HWAVEOUT device, UINT message, DWORD_PTR instance, DWORD_PTR param1, DWORD_PTR param2);

 private:
  bool WaitForPermit();
  bool Submit(ClWaveOutBuffer& buffer);
  void Advance();

  HANDLE m_semaphore = nullptr;
  int32_t m_bufferCount = 0;
  int32_t m_bufferSize = 0;
  int32_t m_current = 0;
  int32_t m_waitNeeded = 1;
  ClWaveOutBuffer* m_buffers = nullptr;
  HWAVEOUT m_device = nullptr;
  int32_t m_rate = 1;
  int32_t m_opened = 0;
  CRITICAL_SECTION m_lock;
  int32_t m_abort = 0;
};
