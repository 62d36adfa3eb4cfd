// Reads a video file's pictures back one after another as 4:2:0 planes
// (Y, then U, then V, unpadded), to weigh them against the pictures that
// went in.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;

namespace benchwmv {

class PictureReader {
 public:
  explicit PictureReader(const std::string& path);
  ~PictureReader();
  PictureReader(const PictureReader&) = delete;
  PictureReader& operator=(const PictureReader&) = delete;
  // The next picture; false at the end or on a fault.
  bool Next(std::vector<uint8_t>* planes);

 private:
  bool Receive(std::vector<uint8_t>* planes);

  AVFormatContext* m_file = nullptr;
  AVCodecContext* m_decoder = nullptr;
  AVFrame* m_frame = nullptr;
  AVPacket* m_packet = nullptr;
  int m_stream = -1;
  bool m_draining = false;
};

// The PSNR of a picture against the one that went in, both as planes.
double PlanesPsnr(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b);

}  // namespace benchwmv
