/*
 * Saves, silences and restores the speakers' volume through the mixer API. Reading and writing
 * share one path that opens the first mixer, finds its speaker line, then that line's volume
 * control, and closes the mixer again. The constructor's successful read is what allows both its
 * own write of 0 and the destructor's write of the saved value.
 */
#include "media/speaker_mute_guard.h"

#include "platform/audio_mixer.h"

namespace {

constexpr UINT kFirstMixer = 0;

// Reads or writes the speakers' volume control of the first mixer.
bool AccessSpeakerVolume(DWORD* volume, bool write) {
  HMIXER mixer = nullptr;
  if (mixerOpen(&mixer, kFirstMixer, 0, 0, MIXER_OBJECTF_MIXER) != MMSYSERR_NOERROR) return false;
  bool ok = false;
  MIXERLINEA line{};
  line.cbStruct = sizeof(line);
  line.dwComponentType = MIXERLINE_COMPONENTTYPE_DST_SPEAKERS;
  MIXERCONTROLA control{};
  MIXERLINECONTROLSA controls{};
  controls.cbStruct = sizeof(controls);
  controls.dwControlType = MIXERCONTROL_CONTROLTYPE_VOLUME;
  controls.cControls = 1;
  controls.cbmxctrl = sizeof(control);
  controls.pamxctrl = &control;
  // Each step needs the ID from the one before: the line ID selects the control, the control ID
  // selects the value. A failure at any step leaves ok false and falls through to mixerClose.
  if (mixerGetLineInfoA(mixer, &line, MIXER_GETLINEINFOF_COMPONENTTYPE) == MMSYSERR_NOERROR) {
    controls.dwLineID = line.dwLineID;
    if (mixerGetLineControlsA(mixer, &controls, MIXER_GETLINECONTROLSF_ONEBYTYPE) == MMSYSERR_NOERROR) {
      MIXERCONTROLDETAILS_UNSIGNED detail{write ? *volume : 0};
      MIXERCONTROLDETAILS details{};
      details.cbStruct = sizeof(details);
      details.dwControlID = control.dwControlID;
      details.cChannels = 1;
      details.cbDetails = sizeof(detail);
      details.paDetails = &detail;
      if (write) {
        ok = mixerSetControlDetails(mixer, &details, MIXER_SETCONTROLDETAILSF_VALUE) == MMSYSERR_NOERROR;
      } else {
        ok = mixerGetControlDetailsA(mixer, &details, MIXER_GETCONTROLDETAILSF_VALUE) == MMSYSERR_NOERROR;
        *volume = ok ? detail.dwValue : 0;
      }
    }
  }
  mixerClose(mixer);
  return ok;
}

}  // namespace

bool ClSpeakerMuteGuard::ReadSpeakerVolume(DWORD* volume) {
  *volume = 0;
  return AccessSpeakerVolume(volume, false);
}

bool ClSpeakerMuteGuard::WriteSpeakerVolume(DWORD volume) { return AccessSpeakerVolume(&volume, true); }

// The read must come before the write of 0, or the guard would save its own silence.
ClSpeakerMuteGuard::ClSpeakerMuteGuard() {
  m_haveSavedVolume = ReadSpeakerVolume(&m_savedVolume);
  if (m_haveSavedVolume) WriteSpeakerVolume(0);
}

ClSpeakerMuteGuard::~ClSpeakerMuteGuard() {
  if (m_haveSavedVolume) WriteSpeakerVolume(m_savedVolume);
}
