// The floor of an export: FFmpeg's encoders alone, given pictures already in
// the video encoder's pixel format (4:2:0 planes) and a stereo tone, with the
// export's settings and rate control (peak rate = bit rate, the buffer, the
// key-frame spacing); no conversion, no show to draw, no file to write.
#pragma once

#include <cstdint>
#include <vector>

struct AVCodecContext;
struct AVFrame;
struct AVPacket;

namespace benchwmv {

struct EncodeSettings {
  int width;
  int height;
  int framesPerSecond;
  int64_t bitRate;
  int64_t audioBitRate;
  int sampleRate;
  int keyFrameSeconds;
  int bufferSeconds;
};

// One picture with detail (a gradient under a texture), 32-bit rows.
std::vector<uint8_t> MakePicture(int width, int height);
// 32-bit top-down rows as 4:2:0 planes (Y, then U, then V, unpadded),
// BT.601 limited range.
std::vector<uint8_t> ToPlanes(const uint8_t* rows, int width, int height);

// The encoders of the floor, fed one picture at a time.
class FloorEncoder {
 public:
  explicit FloorEncoder(const EncodeSettings& settings);
  ~FloorEncoder();
  FloorEncoder(const FloorEncoder&) = delete;
  FloorEncoder& operator=(const FloorEncoder&) = delete;
  // Encodes one picture of planes (as ToPlanes gives them) and the sound
  // up to its end.
  void Encode(const uint8_t* planes);
  // Flushes both encoders.
  void Finish();
  int64_t GetVideoBits() const { return m_videoBits; }
  // The bytes of each video packet, in order.
  const std::vector<int>& GetVideoPacketBytes() const { return m_videoPackets; }

 private:
  EncodeSettings m_settings;
  AVCodecContext* m_video = nullptr;
  AVCodecContext* m_audio = nullptr;
  AVFrame* m_frame = nullptr;
  AVFrame* m_samples = nullptr;
  AVPacket* m_packet = nullptr;
  std::vector<int16_t> m_sound;
  int64_t m_frames = 0;
  int64_t m_audioPts = 0;
  int64_t m_videoBits = 0;
  std::vector<int> m_videoPackets;
};

// Encodes `frames` frames and the sound that goes with them; the frames are
// the pictures (as ToPlanes gives them) played forth and back.
void EncodeOnly(const EncodeSettings& settings, const std::vector<std::vector<uint8_t>>& pictures, int frames);

}  // namespace benchwmv
