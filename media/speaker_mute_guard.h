// Silences the speakers for a scope (a recording): the constructor saves
// the speakers' volume and sets it to 0, the destructor writes it back. A
// volume that could not be read is not written back.
#pragma once

#include "platform/types.h"

class ClSpeakerMuteGuard {
 public:
  ClSpeakerMuteGuard();
  ClSpeakerMuteGuard(const ClSpeakerMuteGuard&) = delete;
  ClSpeakerMuteGuard& operator=(const ClSpeakerMuteGuard&) = delete;
  ~ClSpeakerMuteGuard();

  // The speakers' volume of the first mixer, 0..65535; false when it cannot be read.
  static bool ReadSpeakerVolume(DWORD* volume);
  static bool WriteSpeakerVolume(DWORD volume);

 private:
  DWORD m_savedVolume = 0;
  bool m_haveSavedVolume = false;
};
