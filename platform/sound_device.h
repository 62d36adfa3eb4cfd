// Which sound devices stand behind the wave output, capture and mixer
// calls. The environment variable VR_SOUND_DEVICE chooses, read whenever a
// device is opened or listed:
//   unset, "alsa" or "default"  the ALSA devices of the machine
//   "null"                      a null output that plays in real time into
//                               nothing, the fake capture sources, no mixer
//   "none"                      no device at all: opening fails
// Tests and benchmarks reach the null devices through the calls below.
#pragma once

#include <cstddef>

#include "platform/types.h"

enum VrSoundDeviceMode { VR_SOUND_ALSA, VR_SOUND_NULL, VR_SOUND_NONE };

// The mode in force: the one set by VrSetSoundDeviceMode, else the environment's.
VrSoundDeviceMode VrGetSoundDeviceMode();
// Overrides the environment for this process; null returns to it.
void VrSetSoundDeviceMode(const char* mode);

// Receives, on the null output's thread, the bytes each buffer played, in
// order, as it finishes (a buffer cut short by a reset gives the part that
// was played). Null removes the sink.
typedef void (*VrNullWaveOutSink)(const void* data, size_t bytes, void* context);
void VrSetNullWaveOutSink(VrNullWaveOutSink sink, void* context);

// The play head, in seconds, of the null output opened last while it is
// open (0 otherwise): what a listener would have heard so far, read apart
// from any clock the program keeps.
double VrGetNullWaveOutPlayedSeconds();
