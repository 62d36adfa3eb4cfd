/*
 * Makes test pictures, turns 32-bit rows into 4:2:0 planes and feeds such planes to FFmpeg's wmv2
 * and wmav2 encoders, keeping the video packets' sizes and dropping their contents. Each Encode
 * call raises the picture count, then sends sound until it reaches that picture's end, so both
 * streams advance together. Finish comes last, since it drains what the encoders still hold and
 * ends their input.
 */
#include "bench/wmv/encode_only.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libswscale/swscale.h>
}

#include <cstring>

namespace benchwmv {

namespace {

constexpr int kChannels = 2;
constexpr float kSampleScale = 1.0f / 32768.0f;

}  // namespace

std::vector<uint8_t> MakePicture(int width, int height) {
  std::vector<uint8_t> picture(static_cast<size_t>(width) * height * 4);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      uint8_t* p = &picture[(static_cast<size_t>(y) * width + x) * 4];
      uint32_t h = static_cast<uint32_t>(x * 73856093u ^ y * 19349663u);
      h ^= h >> 13;
      p[0] = static_cast<uint8_t>(x * 255 / width);
      // Cannot overflow a byte: the gradient gives at most 127 and the hash at most 63.
      p[1] = static_cast<uint8_t>(y * 255 / height / 2 + (h & 0x3F));
      p[2] = static_cast<uint8_t>(255 - x * 255 / width);
      p[3] = 255;
    }
  return picture;
}

std::vector<uint8_t> ToPlanes(const uint8_t* rows, int width, int height) {
  // Odd sizes round the chroma up: 5 x 3 gives 3 x 2 chroma planes, so 15 + 2 * 6 = 27 bytes.
  const int cw = (width + 1) / 2, ch = (height + 1) / 2;
  std::vector<uint8_t> planes(static_cast<size_t>(width) * height + 2 * static_cast<size_t>(cw) * ch);
  SwsContext* scale = sws_getContext(width, height, AV_PIX_FMT_BGRA, width, height, AV_PIX_FMT_YUV420P,
                                     SWS_BILINEAR | SWS_ACCURATE_RND, nullptr, nullptr, nullptr);
  const int* bt601 = sws_getCoefficients(SWS_CS_ITU601);
  // Full-range input (1) becomes limited-range output (0); 1 << 16 is 1.0 in 16.16 fixed point,
  // which leaves contrast and saturation as they are.
  sws_setColorspaceDetails(scale, bt601, 1, bt601, 0, 0, 1 << 16, 1 << 16);
  const uint8_t* in[1] = {rows};
  const int inStride[1] = {width * 4};
  uint8_t* out[3] = {planes.data(), planes.data() + static_cast<size_t>(width) * height,
                     planes.data() + static_cast<size_t>(width) * height + static_cast<size_t>(cw) * ch};
  const int outStride[3] = {width, cw, cw};
  sws_scale(scale, in, inStride, 0, height, out, outStride);
  sws_freeContext(scale);
  return planes;
}

FloorEncoder::FloorEncoder(const EncodeSettings& s) : m_settings(s), m_sound(static_cast<size_t>(s.sampleRate)) {
  const AVCodec* videoCodec = avcodec_find_encoder_by_name("wmv2");
  m_video = avcodec_alloc_context3(videoCodec);
  m_video->width = s.width;
  m_video->height = s.height;
  m_video->pix_fmt = AV_PIX_FMT_YUV420P;
  m_video->time_base = {1, s.framesPerSecond};
  m_video->bit_rate = s.bitRate;
  m_video->rc_max_rate = s.bitRate;
  // Counted in bits, and the product must fit an int: 2000000 bit/s for 5 s gives 10000000.
  m_video->rc_buffer_size = static_cast<int>(s.bitRate * s.bufferSeconds);
  m_video->gop_size = s.framesPerSecond * s.keyFrameSeconds;
  avcodec_open2(m_video, videoCodec, nullptr);
  const AVCodec* audioCodec = avcodec_find_encoder_by_name("wmav2");
  m_audio = avcodec_alloc_context3(audioCodec);
  m_audio->sample_fmt = AV_SAMPLE_FMT_FLTP;
  m_audio->sample_rate = s.sampleRate;
  av_channel_layout_default(&m_audio->ch_layout, kChannels);
  m_audio->bit_rate = s.audioBitRate;
  m_audio->time_base = {1, s.sampleRate};
  avcodec_open2(m_audio, audioCodec, nullptr);
  m_frame = av_frame_alloc();
  m_frame->format = AV_PIX_FMT_YUV420P;
  m_frame->width = s.width;
  m_frame->height = s.height;
  av_frame_get_buffer(m_frame, 0);
  m_samples = av_frame_alloc();
  m_samples->format = AV_SAMPLE_FMT_FLTP;
  // The encoder sets its block length when it opens, so this must follow avcodec_open2.
  m_samples->nb_samples = m_audio->frame_size;
  av_channel_layout_copy(&m_samples->ch_layout, &m_audio->ch_layout);
  av_frame_get_buffer(m_samples, 0);
  m_packet = av_packet_alloc();
}

// Does not flush: packets still inside the video encoder are counted only if Finish ran before.
FloorEncoder::~FloorEncoder() {
  av_packet_free(&m_packet);
  av_frame_free(&m_samples);
  av_frame_free(&m_frame);
  avcodec_free_context(&m_audio);
  avcodec_free_context(&m_video);
}

void FloorEncoder::Encode(const uint8_t* planes) {
  const EncodeSettings& s = m_settings;
  const int cw = (s.width + 1) / 2, ch = (s.height + 1) / 2;
  // The encoder reads the planes where they are, as it would from a
  // decoder's frame.
  m_frame->data[0] = const_cast<uint8_t*>(planes);
  // These offsets repeat the layout ToPlanes writes, so both must change together; at 1280 x 720,
  // U starts at byte 921600 and V at 1152000.
  m_frame->data[1] = m_frame->data[0] + static_cast<size_t>(s.width) * s.height;
  m_frame->data[2] = m_frame->data[1] + static_cast<size_t>(cw) * ch;
  m_frame->linesize[0] = s.width;
  m_frame->linesize[1] = m_frame->linesize[2] = cw;
  m_frame->pts = m_frames++;
  avcodec_send_frame(m_video, m_frame);
  while (avcodec_receive_packet(m_video, m_packet) == 0) {
    m_videoBits += m_packet->size * 8LL;
    m_videoPackets.push_back(m_packet->size);
    av_packet_unref(m_packet);
  }
  // m_frames already counts this picture, so the target is its end. At 44100 Hz and 25 fps that is
  // sample 1764 after the first picture: one block of 2048 samples covers it, and the surplus
  // counts towards the next. Multiplying before dividing keeps rounding from adding up.
  while (m_audioPts < m_frames * s.sampleRate / s.framesPerSecond) {
    // The encoder may still hold a reference to the last block, which must not be overwritten.
    av_frame_make_writable(m_samples);
    for (int c = 0; c < kChannels; ++c)
      for (int i = 0; i < m_samples->nb_samples; ++i)
        reinterpret_cast<float*>(m_samples->data[c])[i] = m_sound[static_cast<size_t>(i % s.sampleRate)] * kSampleScale;
    m_samples->pts = m_audioPts;
    m_audioPts += m_samples->nb_samples;
    avcodec_send_frame(m_audio, m_samples);
    while (avcodec_receive_packet(m_audio, m_packet) == 0) av_packet_unref(m_packet);
  }
}

void FloorEncoder::Finish() {
  for (AVCodecContext* context : {m_video, m_audio}) {
    // A null frame starts draining; the encoder takes no further input after it.
    avcodec_send_frame(context, nullptr);
    while (avcodec_receive_packet(context, m_packet) == 0) {
      if (context == m_video) {
        m_videoBits += m_packet->size * 8LL;
        m_videoPackets.push_back(m_packet->size);
      }
      av_packet_unref(m_packet);
    }
  }
}

void EncodeOnly(const EncodeSettings& settings, const std::vector<std::vector<uint8_t>>& pictures, int frames) {
  const int count = static_cast<int>(pictures.size());
  if (count == 0) return;
  FloorEncoder encoder(settings);
  for (int f = 0; f < frames; ++f) {
    // Four pictures repeat every 6 frames as 0 1 2 3 2 1: frame 4 gives round 4, hence picture 6 -
    // 4 = 2. The end pictures are not doubled. A single picture would make the divisor zero, so it
    // is handled apart.
    const int round = count > 1 ? f % (2 * count - 2) : 0;
    encoder.Encode(pictures[static_cast<size_t>(round < count ? round : 2 * count - 2 - round)].data());
  }
  encoder.Finish();
}

}  // namespace benchwmv
