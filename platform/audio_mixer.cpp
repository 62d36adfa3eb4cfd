/*
 * Implements the Windows mixer calls on top of ALSA's simple mixer. mixerOpen attaches to one card
 * and stores the mixer in a table under a made-up handle, which the later calls look up. A line's
 * component type also serves as its line ID and its control ID, so the value passed from line info
 * to controls to details leads back to the same table row. Volumes are converted between the
 * card's own range and 0..65535. The table has a lock, and shared ownership keeps a mixer alive
 * while a call still uses it.
 */
#include "platform/audio_mixer.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/sound_backend.h"

namespace {

constexpr long kScaleMax = 65535;

// A line of the program's view and the simple-mixer elements that stand for it.
struct LineChoice {
  DWORD componentType;
  bool capture;  // the element's capture volume (else its playback volume)
  // Tried in order; the first one on the card with a usable volume wins.
  std::vector<const char*> elements;
};

// The order sets the preference: "Speaker" is used only when "Master" is absent or has no volume.
const LineChoice kLines[] = {
    {MIXERLINE_COMPONENTTYPE_DST_WAVEIN, true, {"Capture", "ADC", "Input Source"}},
    {MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE, true, {"Mic", "Internal Mic", "Front Mic", "Rear Mic"}},
    {MIXERLINE_COMPONENTTYPE_DST_SPEAKERS, false, {"Master", "Speaker", "PCM", "Headphone"}},
};

// The card numbers of the machine, in order; none outside the ALSA mode.
std::vector<int> Cards() {
  std::vector<int> cards;
  if (VrGetSoundDeviceMode() != VR_SOUND_ALSA) return cards;
  VrQuietAlsa();
  // Starting at -1 asks for the first card, and ALSA returns -1 after the last. A mixer ID is a
  // position in this list: with cards 0 and 2, ID 1 is card 2.
  int card = -1;
  while (snd_card_next(&card) == 0 && card >= 0) cards.push_back(card);
  return cards;
}

// Owns the ALSA mixer and closes it when the last user lets go.
class Mixer {
 public:
  explicit Mixer(snd_mixer_t* mixer) : m_mixer(mixer) {}
  ~Mixer() { snd_mixer_close(m_mixer); }

  // The element of a line, or null; the volume side is told through capture.
  snd_mixer_elem_t* Find(DWORD componentType, bool* capture) {
    for (const LineChoice& line : kLines) {
      if (line.componentType != componentType) continue;
      for (const char* name : line.elements) {
        snd_mixer_selem_id_t* id = nullptr;
        // Stack memory that is released when Find returns; the short name lists keep the total
        // small.
        snd_mixer_selem_id_alloca(&id);
        snd_mixer_selem_id_set_name(id, name);
        snd_mixer_elem_t* element = snd_mixer_find_selem(m_mixer, id);
        if (!element) continue;
        if (line.capture && snd_mixer_selem_has_capture_volume(element)) {
          *capture = true;
          return element;
        }
        // Also the fallback for a capture line whose element has no capture volume. Get and Set
        // must follow the returned capture flag, not the table's, to call the matching ALSA
        // functions.
        if (snd_mixer_selem_has_playback_volume(element)) {
          *capture = false;
          return element;
        }
      }
    }
    return nullptr;
  }

  bool Get(DWORD componentType, DWORD* value) {
    bool capture = false;
    snd_mixer_elem_t* element = Find(componentType, &capture);
    if (!element) return false;
    long low = 0, high = 0, level = 0;
    // The bitwise or runs both calls and combines their results, so an error in either makes got
    // nonzero. The front left channel stands for the whole line.
    const int got = capture ? snd_mixer_selem_get_capture_volume_range(element, &low, &high) |
                                  snd_mixer_selem_get_capture_volume(element, SND_MIXER_SCHN_FRONT_LEFT, &level)
                            : snd_mixer_selem_get_playback_volume_range(element, &low, &high) |
                                  snd_mixer_selem_get_playback_volume(element, SND_MIXER_SCHN_FRONT_LEFT, &level);
    // An empty range would make the scaling below divide by zero.
    if (got != 0 || high <= low) return false;
    *value = static_cast<DWORD>((std::clamp(level, low, high) - low) * kScaleMax / (high - low));
    return true;
  }

  bool Set(DWORD componentType, DWORD value) {
    bool capture = false;
    snd_mixer_elem_t* element = Find(componentType, &capture);
    if (!element) return false;
    long low = 0, high = 0;
    if ((capture ? snd_mixer_selem_get_capture_volume_range(element, &low, &high)
                 : snd_mixer_selem_get_playback_volume_range(element, &low, &high)) != 0)
      return false;
    // Rounds to the nearest step, while Get rounds down. In a range of 0..87, 32768 sets step 44;
    // Get reports that as 33144, and writing 33144 back gives 44 again. Values above the scale
    // count as its maximum.
    const long level = low + (std::min<long>(value, kScaleMax) * (high - low) + kScaleMax / 2) / kScaleMax;
    return (capture ? snd_mixer_selem_set_capture_volume_all(element, level)
                    : snd_mixer_selem_set_playback_volume_all(element, level)) == 0;
  }

 private:
  snd_mixer_t* m_mixer;
};

// Guards the handle table and the counter, but not the ALSA calls made on a mixer.
std::mutex mixersLock;
std::map<HMIXER, std::shared_ptr<Mixer>> mixers;
// Counts up without reusing numbers, so a closed handle does not come to name a newer mixer.
uintptr_t nextHandle = 0x6000;

// Returns a shared pointer, so a mixerClose on another thread cannot destroy the mixer in the
// middle of a call.
std::shared_ptr<Mixer> Lookup(HMIXER handle) {
  std::lock_guard<std::mutex> guard(mixersLock);
  auto found = mixers.find(handle);
  return found == mixers.end() ? nullptr : found->second;
}

bool IsKnownLine(DWORD componentType) {
  return std::any_of(std::begin(kLines), std::end(kLines),
                     [&](const LineChoice& line) { return line.componentType == componentType; });
}

}  // namespace

UINT mixerGetNumDevs() { return static_cast<UINT>(Cards().size()); }

MMRESULT mixerGetDevCapsA(UINT_PTR mixerId, MIXERCAPSA* caps, UINT size) {
  if (!caps || size < sizeof(MIXERCAPSA)) return MMSYSERR_INVALPARAM;
  const std::vector<int> cards = Cards();
  if (mixerId >= cards.size()) return MMSYSERR_BADDEVICEID;
  // Also supplies the terminator of the name, as the copy below stops one byte short of the end.
  std::memset(caps, 0, sizeof(MIXERCAPSA));
  char* name = nullptr;
  if (snd_card_get_name(cards[mixerId], &name) == 0 && name) {
    std::strncpy(caps->szPname, name, MAXPNAMELEN - 1);
    // ALSA allocates the name and leaves it to the caller to free.
    free(name);
  }
  caps->cDestinations = 2;
  return MMSYSERR_NOERROR;
}

MMRESULT mixerOpen(LPHMIXER mixer, UINT mixerId, DWORD_PTR, DWORD_PTR, DWORD flags) {
  if (!mixer) return MMSYSERR_INVALPARAM;
  *mixer = nullptr;
  // Only plain mixer IDs are accepted, not handles or the IDs of other device kinds.
  if (flags != MIXER_OBJECTF_MIXER) return MMSYSERR_INVALFLAG;
  const std::vector<int> cards = Cards();
  if (mixerId >= cards.size()) return MMSYSERR_BADDEVICEID;
  snd_mixer_t* handle = nullptr;
  if (snd_mixer_open(&handle, 0) < 0) return MMSYSERR_NODRIVER;
  // The card number, not the mixer ID, goes into the ALSA name, for example "hw:2".
  const std::string card = "hw:" + std::to_string(cards[mixerId]);
  if (snd_mixer_attach(handle, card.c_str()) < 0 || snd_mixer_selem_register(handle, nullptr, nullptr) < 0 ||
      snd_mixer_load(handle) < 0) {
    // Until a Mixer object owns the handle, each failure has to close it here.
    snd_mixer_close(handle);
    return MMSYSERR_NODRIVER;
  }
  std::lock_guard<std::mutex> guard(mixersLock);
  *mixer = reinterpret_cast<HMIXER>(nextHandle++);
  mixers[*mixer] = std::make_shared<Mixer>(handle);
  return MMSYSERR_NOERROR;
}

MMRESULT mixerClose(HMIXER mixer) {
  std::lock_guard<std::mutex> guard(mixersLock);
  // Erasing drops the table's share; the ALSA mixer closes once no running call holds one. An
  // unknown or already closed handle is reported as invalid.
  return mixers.erase(mixer) ? MMSYSERR_NOERROR : MMSYSERR_INVALHANDLE;
}

MMRESULT mixerGetLineInfoA(HMIXER mixer, MIXERLINEA* line, DWORD flags) {
  std::shared_ptr<Mixer> object = Lookup(mixer);
  if (!object) return MMSYSERR_INVALHANDLE;
  if (!line || line->cbStruct < sizeof(MIXERLINEA)) return MMSYSERR_INVALPARAM;
  if (flags != MIXER_GETLINEINFOF_COMPONENTTYPE) return MMSYSERR_INVALFLAG;
  bool capture = false;
  // A line exists only if the card has an element for it, so a card without a microphone control
  // reports an invalid line.
  if (!IsKnownLine(line->dwComponentType) || !object->Find(line->dwComponentType, &capture)) return MIXERR_INVALLINE;
  // mixerGetLineControlsA passes this ID to Find as a component type.
  line->dwLineID = line->dwComponentType;
  line->cChannels = 1;
  line->cControls = 1;
  return MMSYSERR_NOERROR;
}

MMRESULT mixerGetLineControlsA(HMIXER mixer, MIXERLINECONTROLSA* controls, DWORD flags) {
  std::shared_ptr<Mixer> object = Lookup(mixer);
  if (!object) return MMSYSERR_INVALHANDLE;
  // The caller supplies the memory for the control, and its stated size must cover one full entry.
  if (!controls || !controls->pamxctrl || controls->cbmxctrl < sizeof(MIXERCONTROLA)) return MMSYSERR_INVALPARAM;
  if (flags != MIXER_GETLINECONTROLSF_ONEBYTYPE) return MMSYSERR_INVALFLAG;
  bool capture = false;
  if (controls->dwControlType != MIXERCONTROL_CONTROLTYPE_VOLUME || !object->Find(controls->dwLineID, &capture))
    return MIXERR_INVALCONTROL;
  MIXERCONTROLA& control = *controls->pamxctrl;
  std::memset(&control, 0, sizeof(control));
  control.cbStruct = sizeof(control);
  control.dwControlID = controls->dwLineID;  // one volume per line
  control.dwControlType = MIXERCONTROL_CONTROLTYPE_VOLUME;
  control.dwMaximum = kScaleMax;
  return MMSYSERR_NOERROR;
}

MMRESULT mixerGetControlDetailsA(HMIXER mixer, MIXERCONTROLDETAILS* details, DWORD flags) {
  std::shared_ptr<Mixer> object = Lookup(mixer);
  if (!object) return MMSYSERR_INVALHANDLE;
  if (!details || !details->paDetails || details->cbDetails < sizeof(MIXERCONTROLDETAILS_UNSIGNED) ||
      flags != MIXER_GETCONTROLDETAILSF_VALUE)
    return MMSYSERR_INVALPARAM;
  DWORD value = 0;
  if (!object->Get(details->dwControlID, &value)) return MIXERR_INVALCONTROL;
  auto* values = static_cast<MIXERCONTROLDETAILS_UNSIGNED*>(details->paDetails);
  // Each requested channel gets the same value, so the caller's array needs cChannels entries; a
  // count of 0 still writes one.
  for (DWORD i = 0; i < std::max<DWORD>(1, details->cChannels); ++i) values[i].dwValue = value;
  return MMSYSERR_NOERROR;
}

MMRESULT mixerSetControlDetails(HMIXER mixer, MIXERCONTROLDETAILS* details, DWORD flags) {
  std::shared_ptr<Mixer> object = Lookup(mixer);
  if (!object) return MMSYSERR_INVALHANDLE;
  if (!details || !details->paDetails || details->cbDetails < sizeof(MIXERCONTROLDETAILS_UNSIGNED) ||
      flags != MIXER_SETCONTROLDETAILSF_VALUE)
    return MMSYSERR_INVALPARAM;
  // Only the first value is read, and Set applies it to all channels of the element.
  const DWORD value = static_cast<MIXERCONTROLDETAILS_UNSIGNED*>(details->paDetails)[0].dwValue;
  return object->Set(details->dwControlID, value) ? MMSYSERR_NOERROR : MIXERR_INVALCONTROL;
}
