// Internal to the platform layer: where a capture buffer's samples come
// from (an ALSA capture device or a fake source), and the device list.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/guid.h"
#include "platform/wave_format.h"

class VrCaptureSource {
 public:
  virtual ~VrCaptureSource() = default;
  // Sets the format; false when the source cannot give it.
  virtual bool Configure(const WAVEFORMATEX& format) = 0;
  // Starts the stream at its first sample.
  virtual void Begin() = 0;
  // Waits for the next frames (in real time) and copies at most maxFrames
  // of them; 0 when stop was set while waiting.
  virtual size_t Read(uint8_t* out, size_t maxFrames, const std::atomic<bool>& stop) = 0;
  virtual void End() = 0;
};

struct VrCaptureDevice {
  std::string name;         // ALSA PCM name, or the fake source's name
  std::string description;  // what the listing shows
  GUID guid;
  int fakeIndex;  // -1: an ALSA device
};

// The devices of the mode in force, without the "default" entry.
std::vector<VrCaptureDevice> VrListCaptureDevices();
// Null when the device does not open.
std::unique_ptr<VrCaptureSource> VrOpenCaptureSource(const VrCaptureDevice& device);
std::unique_ptr<VrCaptureSource> VrOpenAlsaCaptureSource(const std::string& name);
std::vector<VrCaptureDevice> VrListAlsaCaptureDevices();
// A GUID that depends only on the text.
GUID VrGuidFromName(const std::string& name);
