// The user's capture settings in the registry ("CaptureDevice" and
// "CaptureVolume" under "GUI\KernelKey") and the recording levels of the
// sound card's mixer.
#pragma once

#include "platform/guid.h"

void SaveCaptureDevice(const GUID& guid);
// The stored device; the zero GUID when none is stored or the text is no GUID.
GUID LoadCaptureDevice();
// The stored microphone level, 0.75 when none is stored.
double GetCaptureVolume();
// Sets the recording volume (recording level) and the microphone volume
// (microphone level), each clamped to 0..1, on every mixer whose name is
// the device name. Nothing for an empty name; mixer failures are ignored.
void SetRecordingLevels(double microphone, double recording, const char* deviceName);

// The 8-bit text as UTF-16. Without a buffer the result is allocated
// (2 x length + 2 bytes) and the caller frees it with delete[]; null when
// the text cannot be converted. A given buffer holds length + 1 characters.
WCHAR* AnsiToWide(const char* text, WCHAR* buffer = nullptr);
