// Reads back what a video file holds: its container, its streams and their
// decoded pictures and sound. Used to check written files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct VrMediaFileInfo {
  std::string container;  // the demuxer's name ("asf")
  int streams = 0;
  std::string videoCodec;  // empty without a video stream
  int width = 0;
  int height = 0;
  double framesPerSecond = 0;
  std::string audioCodec;  // empty without an audio stream
  int samplesPerSecond = 0;
  int channels = 0;
  double durationSeconds = 0;
  int64_t videoBits = 0;  // bits of every video packet together
};

// False when the file cannot be opened as a video file.
bool VrProbeMediaFile(const char* path, VrMediaFileInfo* info);

// Decodes the video stream and keeps the pictures whose times (in seconds,
// the first picture at 0) are nearest to the given ones, as top-down
// B,G,R,A rows of width x 4 bytes. False when the file cannot be decoded.
bool VrDecodeVideoPictures(const char* path, const std::vector<double>& times,
                           std::vector<std::vector<uint8_t>>* pictures);

// Decodes the whole audio stream as interleaved 16-bit samples.
bool VrDecodeAudio(const char* path, std::vector<int16_t>* samples, int* channels, int* samplesPerSecond);

// A packet of the video stream: its time (seconds, the first at 0), its size
// and whether it holds a key frame.
struct VrVideoPacket {
  double seconds = 0;
  int bytes = 0;
  bool key = false;
};

// The video stream's packets in the file's order. False when the file
// cannot be opened or has no video.
bool VrReadVideoPackets(const char* path, std::vector<VrVideoPacket>* packets);

// Decodes every picture of the video stream, counting the pictures and the
// warnings and errors the decoder reports on the way.
bool VrDecodeEveryPicture(const char* path, int* pictures, int* warnings);
