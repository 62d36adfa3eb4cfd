// The library's own straight decode of a sound file, the peer that
// benchmarks time the program's decoding against.
#include <vector>

#include "platform/sound_decoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

namespace {

// Owns the library objects of one decode. Each of these free functions accepts a pointer that is
// still null, so VrDecodeFileStraight can return at any point of its setup without cleaning up.
struct StraightDecode {
  AVFormatContext* format = nullptr;
  AVCodecContext* codec = nullptr;
  SwrContext* resampler = nullptr;
  AVPacket* packet = nullptr;
  AVFrame* frame = nullptr;
  ~StraightDecode() {
    av_frame_free(&frame);
    av_packet_free(&packet);
    swr_free(&resampler);
    avcodec_free_context(&codec);
    avformat_close_input(&format);
  }
};

}  // namespace

// Returns the number of bytes handed to the sink, as interleaved 16-bit samples at the file's own
// rate and channel count, or -1 when setup fails. The buffer is reused for the next frame, so a
// sink that needs the bytes later must copy them.
int64_t VrDecodeFileStraight(const char* path, void (*sink)(const uint8_t*, size_t, void*), void* context) {
  StraightDecode d;
  if (avformat_open_input(&d.format, path, nullptr, nullptr) < 0) return -1;
  if (avformat_find_stream_info(d.format, nullptr) < 0) return -1;
  const AVCodec* decoder = nullptr;
  int stream = av_find_best_stream(d.format, AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
  if (stream < 0 || !decoder) return -1;
  d.codec = avcodec_alloc_context3(decoder);
  if (!d.codec || avcodec_parameters_to_context(d.codec, d.format->streams[stream]->codecpar) < 0) return -1;
  d.codec->pkt_timebase = d.format->streams[stream]->time_base;
  if (avcodec_open2(d.codec, decoder, nullptr) < 0) return -1;
  // Layout and rate are the same on both sides, so only the sample format changes.
  if (swr_alloc_set_opts2(&d.resampler, &d.codec->ch_layout, AV_SAMPLE_FMT_S16, d.codec->sample_rate,
                          &d.codec->ch_layout, d.codec->sample_fmt, d.codec->sample_rate, 0, nullptr) < 0 ||
      swr_init(d.resampler) < 0) {
    return -1;
  }
  d.packet = av_packet_alloc();
  d.frame = av_frame_alloc();
  if (!d.packet || !d.frame) return -1;
  // Two bytes per sample: a stereo frame takes 4 bytes, so 1024 of them reach the sink as 4096
  // bytes.
  const int frameBytes = 2 * d.codec->ch_layout.nb_channels;
  std::vector<uint8_t> out;
  int64_t total = 0;
  auto drain = [&]() {
    while (avcodec_receive_frame(d.codec, d.frame) == 0) {
      out.resize(static_cast<size_t>(d.frame->nb_samples + 32) * frameBytes);
      uint8_t* target = out.data();
      int n = swr_convert(d.resampler, &target, d.frame->nb_samples + 32,
                          const_cast<const uint8_t**>(d.frame->extended_data), d.frame->nb_samples);
      if (n > 0) {
        sink(out.data(), static_cast<size_t>(n) * frameBytes, context);
        total += static_cast<int64_t>(n) * frameBytes;
      }
      av_frame_unref(d.frame);
    }
  };
  while (av_read_frame(d.format, d.packet) >= 0) {
    if (d.packet->stream_index == stream) avcodec_send_packet(d.codec, d.packet);
    av_packet_unref(d.packet);
    drain();
  }
  // A null packet marks the end of input; frames the decoder still holds back come out only after
  // it.
  avcodec_send_packet(d.codec, nullptr);
  drain();
  return total;
}
