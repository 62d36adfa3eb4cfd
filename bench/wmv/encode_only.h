// The encoder-only limit of an export: FFmpeg alone converting prepared raw
// frames (bottom-up 24-bit rows, as the engine hands them over) and a
// stereo tone, and encoding them with the settings of an export, with no
// show to draw and no file to write.
#pragma once

#include <cstdint>
#include <vector>

namespace benchwmv {

struct EncodeSettings {
  int width;
  int height;
  int framesPerSecond;
  int64_t bitRate;
  int64_t audioBitRate;
  int sampleRate;
  int keyFrameSeconds;
};

// One picture with detail (a gradient under a texture), 32-bit rows.
std::vector<uint8_t> MakePicture(int width, int height);
// Encodes `frames` frames and the sound that goes with them; the frames are
// the pictures (24-bit rows) played forth and back.
void EncodeOnly(const EncodeSettings& settings, const std::vector<std::vector<uint8_t>>& pictures, int frames);

}  // namespace benchwmv
