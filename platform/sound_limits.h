// The sound the program decodes: 1 to 8 channels at 1 Hz to 768 kHz. A file
// outside that is refused before any size is taken from its format.
#pragma once

constexpr int kVrSoundMaxChannels = 8;
constexpr int kVrSoundMaxRate = 768000;
