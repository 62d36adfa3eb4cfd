#include "bench/wmv/encode_only.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libswscale/swscale.h>
}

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
      p[1] = static_cast<uint8_t>(y * 255 / height / 2 + (h & 0x3F));
      p[2] = static_cast<uint8_t>(255 - x * 255 / width);
      p[3] = 255;
    }
  return picture;
}

void EncodeOnly(const EncodeSettings& s, const std::vector<std::vector<uint8_t>>& pictures, int frames) {
  const int count = static_cast<int>(pictures.size());
  if (count == 0) return;
  std::vector<int16_t> sound(static_cast<size_t>(s.sampleRate) * kChannels);
  const AVCodec* videoCodec = avcodec_find_encoder_by_name("wmv2");
  AVCodecContext* video = avcodec_alloc_context3(videoCodec);
  video->width = s.width;
  video->height = s.height;
  video->pix_fmt = AV_PIX_FMT_YUV420P;
  video->time_base = {1, s.framesPerSecond};
  video->bit_rate = s.bitRate;
  video->rc_max_rate = s.bitRate;
  video->rc_buffer_size = static_cast<int>(s.bitRate * s.keyFrameSeconds);
  video->gop_size = s.framesPerSecond * s.keyFrameSeconds;
  avcodec_open2(video, videoCodec, nullptr);
  const AVCodec* audioCodec = avcodec_find_encoder_by_name("wmav2");
  AVCodecContext* audio = avcodec_alloc_context3(audioCodec);
  audio->sample_fmt = AV_SAMPLE_FMT_FLTP;
  audio->sample_rate = s.sampleRate;
  av_channel_layout_default(&audio->ch_layout, kChannels);
  audio->bit_rate = s.audioBitRate;
  audio->time_base = {1, s.sampleRate};
  avcodec_open2(audio, audioCodec, nullptr);
  SwsContext* scale = sws_getContext(s.width, s.height, AV_PIX_FMT_BGR24, s.width, s.height, AV_PIX_FMT_YUV420P,
                                     SWS_BILINEAR | SWS_ACCURATE_RND, nullptr, nullptr, nullptr);
  AVFrame* frame = av_frame_alloc();
  frame->format = AV_PIX_FMT_YUV420P;
  frame->width = s.width;
  frame->height = s.height;
  av_frame_get_buffer(frame, 0);
  AVFrame* samples = av_frame_alloc();
  samples->format = AV_SAMPLE_FMT_FLTP;
  samples->nb_samples = audio->frame_size;
  av_channel_layout_copy(&samples->ch_layout, &audio->ch_layout);
  av_frame_get_buffer(samples, 0);
  AVPacket* packet = av_packet_alloc();
  auto drain = [&](AVCodecContext* context) {
    while (avcodec_receive_packet(context, packet) == 0) av_packet_unref(packet);
  };
  int64_t audioPts = 0;
  for (int f = 0; f < frames; ++f) {
    // The raw frame as the engine hands it over: bottom-up 24-bit rows.
    const int round = count > 1 ? f % (2 * count - 2) : 0;
    const uint8_t* rows[1] = {pictures[static_cast<size_t>(round < count ? round : 2 * count - 2 - round)].data()};
    const int strides[1] = {s.width * 3};
    av_frame_make_writable(frame);
    sws_scale(scale, rows, strides, 0, s.height, frame->data, frame->linesize);
    frame->pts = f;
    avcodec_send_frame(video, frame);
    drain(video);
    while (audioPts < static_cast<int64_t>(f + 1) * s.sampleRate / s.framesPerSecond) {
      av_frame_make_writable(samples);
      for (int c = 0; c < kChannels; ++c)
        for (int i = 0; i < samples->nb_samples; ++i)
          reinterpret_cast<float*>(samples->data[c])[i] = sound[static_cast<size_t>(i % s.sampleRate)] * kSampleScale;
      samples->pts = audioPts;
      audioPts += samples->nb_samples;
      avcodec_send_frame(audio, samples);
      drain(audio);
    }
  }
  avcodec_send_frame(video, nullptr);
  drain(video);
  avcodec_send_frame(audio, nullptr);
  drain(audio);
  av_packet_free(&packet);
  av_frame_free(&samples);
  av_frame_free(&frame);
  sws_freeContext(scale);
  avcodec_free_context(&audio);
  avcodec_free_context(&video);
}

}  // namespace benchwmv
