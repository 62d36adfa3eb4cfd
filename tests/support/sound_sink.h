// Collects what the null sound output plays, for tests.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/sound_device.h"

// Registers itself as the receiver of the null output for its lifetime and appends the bytes it is
// handed, in the order they come. The callback and the getters take the same lock, so a test can
// look while sound still plays on another thread.
class SoundSink {
 public:
  SoundSink() { VrSetNullWaveOutSink(&SoundSink::Receive, this); }
  ~SoundSink() { VrSetNullWaveOutSink(nullptr, nullptr); }
  SoundSink(const SoundSink&) = delete;
  SoundSink& operator=(const SoundSink&) = delete;

  // Returns a copy taken under the lock; sound that arrives later does not change it.
  std::vector<uint8_t> GetBytes() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_bytes;
  }
  size_t GetSize() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_bytes.size();
  }

 private:
  static void Receive(const void* data, size_t bytes, void* context) {
    SoundSink* self = static_cast<SoundSink*>(context);
    std::lock_guard<std::mutex> guard(self->m_lock);
    const uint8_t* begin = static_cast<const uint8_t*>(data);
    self->m_bytes.insert(self->m_bytes.end(), begin, begin + bytes);
  }

  std::mutex m_lock;
  std::vector<uint8_t> m_bytes;
};

// Chooses a sound device mode for the life of a test.
class SoundModeScope {
 public:
  // The destructor passes null instead of bringing back an earlier mode, so these scopes are not
  // meant to be nested.
  explicit SoundModeScope(const char* mode) { VrSetSoundDeviceMode(mode); }
  ~SoundModeScope() { VrSetSoundDeviceMode(nullptr); }
  SoundModeScope(const SoundModeScope&) = delete;
  SoundModeScope& operator=(const SoundModeScope&) = delete;
};
