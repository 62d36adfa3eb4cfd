/*
 * Keeps the chosen capture device and microphone level in the user's registry settings and sets
 * recording levels through the Windows mixer functions. The two halves share no state: the levels
 * come from the caller, and each mixer is opened and closed within one pass. Loading the device
 * turns the stored text into UTF-16 with AnsiToWide, because CLSIDFromString takes wide text.
 * Failures are not reported as errors; they end in a zero GUID, a null result or a skipped mixer.
 */
#include "media/capture_settings.h"

#include <cstring>
#include <new>

#include "core/registry_access.h"
#include "platform/audio_mixer.h"

namespace {

const char kSettingsKey[] = "GUI\\KernelKey";
const char kDeviceValue[] = "CaptureDevice";
const char kVolumeValue[] = "CaptureVolume";
// The volume is stored in thousandths, so 750 times kVolumeScale gives 0.75.
constexpr DWORD kDefaultVolume = 750;
constexpr double kVolumeScale = 0.001;
constexpr int kGuidTextChars = 39;
constexpr double kMixerFullScale = 65535.0;

// Decodes UTF-8 into UTF-16; false for text that is not UTF-8.
bool Utf8ToUtf16(const char* text, WCHAR* out) {
  // Read as unsigned, because bytes from 0x80 up would be negative in a signed char and pass the
  // single-byte test below.
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  while (*p) {
    uint32_t code;
    int more;
    if (*p < 0x80) {
      code = *p;
      more = 0;
    } else if ((*p & 0xE0) == 0xC0) {
      code = *p & 0x1F;
      more = 1;
    } else if ((*p & 0xF0) == 0xE0) {
      code = *p & 0x0F;
      more = 2;
    } else if ((*p & 0xF8) == 0xF0) {
      code = *p & 0x07;
      more = 3;
    } else {
      return false;
    }
    // Each following byte adds six bits: for E2 82 AC the lead leaves 0x2, then 0x82, then 0x20AC.
    ++p;
    for (int i = 0; i < more; ++i, ++p) {
      // The terminating zero fails this test too, so a sequence cut short by the end of the text
      // returns false before anything behind it is read.
      if ((*p & 0xC0) != 0x80) return false;
      code = (code << 6) | (*p & 0x3F);
    }
    // Codes above 0xFFFF become a surrogate pair: 0x1F600 leaves 0xF600, which gives 0xD83D and
    // 0xDE00. Such a code took four bytes, so the output never has more units than the text has
    // bytes.
    if (code >= 0x10000) {
      code -= 0x10000;
      *out++ = static_cast<WCHAR>(0xD800 + (code >> 10));
      *out++ = static_cast<WCHAR>(0xDC00 + (code & 0x3FF));
    } else {
      *out++ = static_cast<WCHAR>(code);
    }
  }
  *out = 0;
  return true;
}

DWORD ToMixerValue(double level) {
  // Written as a negated comparison so that NaN also becomes 0.
  if (!(level > 0)) level = 0;
  if (level > 1) level = 1;
  return static_cast<DWORD>(level * kMixerFullScale);
}

// Sets the volume control of the line of the component type on the open mixer.
void SetLineVolume(HMIXER mixer, DWORD componentType, DWORD value) {
  // The calls build on each other: the component type finds the line, the line's ID finds its
  // volume control, and the control's ID receives the value. A failed lookup leaves the mixer
  // unchanged.
  MIXERLINEA line{};
  line.cbStruct = sizeof(line);
  line.dwComponentType = componentType;
  if (mixerGetLineInfoA(mixer, &line, MIXER_GETLINEINFOF_COMPONENTTYPE) != MMSYSERR_NOERROR) return;
  MIXERCONTROLA control{};
  MIXERLINECONTROLSA controls{};
  controls.cbStruct = sizeof(controls);
  controls.dwLineID = line.dwLineID;
  controls.dwControlType = MIXERCONTROL_CONTROLTYPE_VOLUME;
  controls.cControls = 1;
  controls.cbmxctrl = sizeof(control);
  controls.pamxctrl = &control;
  if (mixerGetLineControlsA(mixer, &controls, MIXER_GETLINECONTROLSF_ONEBYTYPE) != MMSYSERR_NOERROR) return;
  MIXERCONTROLDETAILS_UNSIGNED detail{value};
  MIXERCONTROLDETAILS details{};
  details.cbStruct = sizeof(details);
  details.dwControlID = control.dwControlID;
  // With one channel given, the single value applies to all channels of the line.
  details.cChannels = 1;
  details.cbDetails = sizeof(detail);
  details.paDetails = &detail;
  mixerSetControlDetails(mixer, &details, MIXER_SETCONTROLDETAILSF_VALUE);
}

// One pass over the mixers named like the device.
void SetOnMatchingMixers(const char* deviceName, DWORD componentType, DWORD value) {
  const UINT count = mixerGetNumDevs();
  for (UINT id = 0; id < count; ++id) {
    MIXERCAPSA caps{};
    // A mixer that fails or has another name is passed over and the loop goes on, so several
    // devices of the same name are all set.
    if (mixerGetDevCapsA(id, &caps, sizeof(caps)) != MMSYSERR_NOERROR) continue;
    if (std::strcmp(caps.szPname, deviceName) != 0) continue;
    HMIXER mixer = nullptr;
    if (mixerOpen(&mixer, id, 0, 0, MIXER_OBJECTF_MIXER) != MMSYSERR_NOERROR) continue;
    SetLineVolume(mixer, componentType, value);
    mixerClose(mixer);
  }
}

}  // namespace

void SaveCaptureDevice(const GUID& guid) {
  char text[kGuidTextChars + 1];
  VrGuidToText(guid, text);
  RegWriteUser(REG_SZ, kSettingsKey, kDeviceValue, text, static_cast<DWORD>(std::strlen(text)));
}

GUID LoadCaptureDevice() {
  char text[MAX_PATH] = "";
  RegReadUser(REG_SZ, kSettingsKey, kDeviceValue, text, sizeof(text), "");
  GUID guid{};
  WCHAR* wide = AnsiToWide(text);
  // A failed conversion may have touched the GUID, so it is cleared again.
  if (!wide || CLSIDFromString(wide, &guid) != S_OK) guid = GUID{};
  delete[] wide;
  return guid;
}

double GetCaptureVolume() {
  DWORD volume = kDefaultVolume;
  RegReadUser(REG_DWORD, kSettingsKey, kVolumeValue, &volume, sizeof(volume), &kDefaultVolume);
  return volume * kVolumeScale;
}

void SetRecordingLevels(double microphone, double recording, const char* deviceName) {
  if (!deviceName || !deviceName[0]) return;
  SetOnMatchingMixers(deviceName, MIXERLINE_COMPONENTTYPE_DST_WAVEIN, ToMixerValue(recording));
  SetOnMatchingMixers(deviceName, MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE, ToMixerValue(microphone));
}

WCHAR* AnsiToWide(const char* text, WCHAR* buffer) {
  if (!text) return nullptr;
  WCHAR* out = buffer;
  if (!out) out = new (std::nothrow) WCHAR[std::strlen(text) + 1];
  if (!out) return nullptr;
  if (Utf8ToUtf16(text, out)) return out;
  // Only a buffer allocated here is freed. A caller's buffer may then hold part of the text
  // without a terminator.
  if (!buffer) delete[] out;
  return nullptr;
}
