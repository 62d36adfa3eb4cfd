// Gain ramps and volume on interleaved PCM frames: each frame's samples are
// multiplied (in double precision, truncated toward zero) by a gain that
// moves linearly from one value to another across the frames. 8-bit samples
// are unsigned around 128; 16- and 32-bit samples are signed; other widths
// are left unchanged.
#pragma once

#include <cstdint>

// Gains are clamped to 0 ... 1.
void ApplyGainRamp(uint8_t* frames, int64_t count, int channels, int bitsPerSample, double from, double to);
// Multiplies every sample by the factor, saturating at the sample range.
void ApplyVolume(uint8_t* frames, int64_t count, int channels, int bitsPerSample, double factor);
