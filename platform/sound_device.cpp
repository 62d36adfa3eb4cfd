/*
 * Derives the device mode afresh on each query, from a lock-guarded override if one is set,
 * otherwise from the environment.
 */
#include "platform/sound_device.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

namespace {

std::mutex modeLock;
bool modeOverridden = false;
std::string modeOverride;

// Matching is exact, so "NULL" or a misspelling selects ALSA.
VrSoundDeviceMode ModeFromText(const char* text) {
  if (!text) return VR_SOUND_ALSA;
  if (std::strcmp(text, "null") == 0) return VR_SOUND_NULL;
  if (std::strcmp(text, "none") == 0) return VR_SOUND_NONE;
  return VR_SOUND_ALSA;
}

}  // namespace

VrSoundDeviceMode VrGetSoundDeviceMode() {
  {
    std::lock_guard<std::mutex> guard(modeLock);
    // Parsed under the lock, since a concurrent set could reallocate the string behind this
    // pointer.
    if (modeOverridden) return ModeFromText(modeOverride.c_str());
  }
  return ModeFromText(std::getenv("VR_SOUND_DEVICE"));
}

void VrSetSoundDeviceMode(const char* mode) {
  std::lock_guard<std::mutex> guard(modeLock);
  modeOverridden = mode != nullptr;
  modeOverride = mode ? mode : "";
}
