/*
 * Opens a video file, decodes its best video stream picture by picture into unpadded planes, and
 * scores two such pictures by PSNR. Next alternates between asking Receive for a finished picture
 * and feeding the decoder another packet, until the file ends and the decoder is drained.
 */
#include "bench/wmv/picture_reader.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <algorithm>
#include <cmath>

namespace benchwmv {

namespace {

constexpr double kPeak = 255.0;
// Keeps the division finite for identical pictures, capping the result at about 138.1 dB.
constexpr double kSmallestError = 1e-9;

}  // namespace

PictureReader::PictureReader(const std::string& path) {
  if (avformat_open_input(&m_file, path.c_str(), nullptr, nullptr) < 0) return;
  if (avformat_find_stream_info(m_file, nullptr) < 0) return;
  m_stream = av_find_best_stream(m_file, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (m_stream < 0) return;
  const AVCodecParameters* parameters = m_file->streams[m_stream]->codecpar;
  const AVCodec* codec = avcodec_find_decoder(parameters->codec_id);
  m_decoder = codec ? avcodec_alloc_context3(codec) : nullptr;
  if (!m_decoder || avcodec_parameters_to_context(m_decoder, parameters) < 0 ||
      avcodec_open2(m_decoder, codec, nullptr) < 0) {
    // Resets m_decoder to null, which is how Next knows that opening failed.
    avcodec_free_context(&m_decoder);
    return;
  }
  m_frame = av_frame_alloc();
  m_packet = av_packet_alloc();
}

PictureReader::~PictureReader() {
  av_packet_free(&m_packet);
  av_frame_free(&m_frame);
  avcodec_free_context(&m_decoder);
  avformat_close_input(&m_file);
}

bool PictureReader::Next(std::vector<uint8_t>* planes) {
  if (!m_decoder || !m_frame || !m_packet) return false;
  for (;;) {
    // Asked before reading on, because a packet may yield no picture or several, and the decoder
    // can refuse input while output waits.
    if (Receive(planes)) return true;
    if (m_draining) return false;
    if (av_read_frame(m_file, m_packet) < 0) {
      // Any read failure counts as the end. The null packet makes the decoder release its delayed
      // pictures, which later rounds collect.
      m_draining = true;
      avcodec_send_packet(m_decoder, nullptr);
      continue;
    }
    if (m_packet->stream_index == m_stream) avcodec_send_packet(m_decoder, m_packet);
    av_packet_unref(m_packet);
  }
}

bool PictureReader::Receive(std::vector<uint8_t>* planes) {
  if (avcodec_receive_frame(m_decoder, m_frame) < 0) return false;
  const int width = m_frame->width, height = m_frame->height;
  const int chromaWidth = (width + 1) / 2, chromaHeight = (height + 1) / 2;
  planes->resize(static_cast<size_t>(width) * height + 2 * static_cast<size_t>(chromaWidth) * chromaHeight);
  uint8_t* out = planes->data();
  for (int plane = 0; plane < 3; ++plane) {
    const int w = plane ? chromaWidth : width, h = plane ? chromaHeight : height;
    // Copied row by row since linesize may include padding beyond the picture's width.
    for (int y = 0; y < h; ++y, out += w)
      std::copy_n(m_frame->data[plane] + static_cast<ptrdiff_t>(y) * m_frame->linesize[plane], w, out);
  }
  av_frame_unref(m_frame);
  return true;
}

double PlanesPsnr(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  // Only the common length is compared. A difference of 1 in every byte gives 48.1 dB; an empty
  // input has no error and scores the cap.
  const size_t count = std::min(a.size(), b.size());
  double error = 0;
  for (size_t i = 0; i < count; ++i) {
    const double d = double(a[i]) - double(b[i]);
    error += d * d;
  }
  const double mse = count ? error / double(count) : 0;
  return 10 * std::log10(kPeak * kPeak / std::max(mse, kSmallestError));
}

}  // namespace benchwmv
