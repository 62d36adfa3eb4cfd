// The profile text of the video file writer (media_writer.h describes it),
// read into plain values.
#pragma once

#include <cstdint>
#include <map>
#include <string>

struct VrMediaStreamProfile {
  bool present = false;
  std::string codec;  // the encoder used: "wmv2", "wmv1" or "wmav2"
  // Video.
  int width = 0;
  int height = 0;
  double fps = 0;
  int bitsPerPixel = 24;
  int keyFrameMs = 0;  // 0: the encoder's own spacing
  // Both.
  int64_t bitRate = 0;
  int bufferMs = 0;
  // Audio.
  int samplesPerSecond = 0;
  int channels = 0;
  // The stream's stored properties (_VBRENABLED, _VBRQUALITY, _RMAX, _BMAX).
  std::map<std::string, uint32_t> properties;
};

struct VrMediaProfile {
  std::string name;
  VrMediaStreamProfile video;
  VrMediaStreamProfile audio;
};

// The text as UTF-8 (unpaired surrogates become U+FFFD).
std::string VrUtf16ToUtf8(const char16_t* text);
// False for text that names no video stream, a codec that cannot be
// written, sizes or rates out of range, or a line it does not understand.
bool VrParseMediaProfile(const std::string& text, VrMediaProfile* profile);
