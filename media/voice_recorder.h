// Records voice-overs: lists the capture devices, captures 16-bit PCM from
// the chosen one on a thread of its own into a RIFF/WAVE file and keeps the
// current input peak for the level meters. A recorder records once: Stop
// empties its device list, and the dialogs make a new one per recording.
#pragma once

#include <cstdint>

#include "core/array.h"
#include "core/sync.h"
#include "platform/sound_capture.h"

class ClRiffWaveFile;

struct ClCaptureDeviceEntry {
  GUID guid;  // zero for the default entry
  char description[MAX_PATH];
  char module[MAX_PATH];
};

class ClVoiceRecorder {
 public:
  static constexpr int kNotificationCount = 16;

  ClVoiceRecorder();
  ClVoiceRecorder(const ClVoiceRecorder&) = delete;
  ClVoiceRecorder& operator=(const ClVoiceRecorder&) = delete;
  virtual ~ClVoiceRecorder();

  int GetDeviceCount() const { return static_cast<int>(m_devices.GetCount()); }
  // The description, or an empty text for a bad index.
  void GetDeviceName(int index, char* buffer) const;
  // All zero for a bad index.
  GUID GetDeviceGuid(int index) const;
  // An index out of range selects device 1. A running capture is stopped
  // first, and started again for a valid index.
  void SelectDevice(int index);
  bool SelectDeviceByGuid(const GUID& guid);
  int GetSelectedDevice() const { return m_deviceIndex; }

  // The file to write; empty: capture without a file.
  void SetOutputPath(const char* path);

  void Start();
  void Stop();
  // The peak level of the last processed data while running, else 0.
  double GetLevel();
  bool IsRunning() const { return m_running != 0; }
  // Set by the capture thread when it has ended.
  bool IsStopped();
  // How long after Start the device began capturing (opening it takes a
  // while), in milliseconds; false until it has begun.
  bool GetStartDelay(DWORD* milliseconds);
  // Whether the device is capturing and every whole chunk it has captured
  // so far has been taken (written, and measured for the level).
  bool HasTakenAllCaptured();

  static BOOL EnumDeviceCallback(GUID* guid, LPCSTR description, LPCSTR module, LPVOID context);

 private:
  static DWORD CaptureThread(LPVOID parameter);
  void RunCapture();
  // Opens the device and its buffer and the output file; false on failure.
  bool OpenCapture();
  // Takes the whole chunks captured since the last call (with `drain`, once
  // the capture has stopped, every whole sample frame, so the recording
  // keeps its end) and sets `level` to their peak, leaving it as it was
  // when there was no whole chunk to take; false when writing failed.
  bool ProcessCaptured(float* level, bool drain = false);
  void CloseCapture();
  void ReleaseCapture();
  bool IsStopRequested();
  void SetStopped();
  void SetLevel(float level);
  // The level of what was taken and how far it reached, together.
  void SetTaken(float level);
  void SetCaptureBegun();

  IDirectSoundCapture* m_capture = nullptr;
  IDirectSoundCaptureBuffer* m_captureBuffer = nullptr;
  IDirectSoundNotify* m_notify = nullptr;
  WAVEFORMATEX m_format{};
  DSBPOSITIONNOTIFY m_positions[kNotificationCount]{};
  HANDLE m_event = nullptr;
  uint32_t m_bufferSize = 0;
  uint32_t m_readOffset = 0;
  uint32_t m_chunk = 0;
  ClRiffWaveFile* m_file = nullptr;
  char m_outputPath[MAX_PATH] = {};
  int32_t m_deviceIndex = 1;
  int32_t m_bitsPerSample = 16;
  int32_t m_samplesPerSecond = 22050;
  int32_t m_channels = 1;
  HANDLE m_thread = nullptr;
  ClCriticalSection m_stateLock;
  ClCriticalSection m_levelLock;
  int32_t m_stopRequest = 0;
  int32_t m_stopped = 0;
  LONGLONG m_startRequested = 0;  // performance counter at Start
  int32_t m_captureBegun = 0;
  DWORD m_startDelay = 0;
  ClArray<ClCaptureDeviceEntry> m_devices{10};
  float m_level = 0;
  // Under m_levelLock: the capturing buffer (null when none) and its shape,
  // up to where it was taken.
  IDirectSoundCaptureBuffer* m_takenFrom = nullptr;
  uint32_t m_takenTo = 0;
  uint32_t m_takenChunk = 0;
  uint32_t m_takenSize = 0;
  int32_t m_running = 0;
  ClVoiceRecorder* m_self = this;
};
