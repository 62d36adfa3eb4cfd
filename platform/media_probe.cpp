/*
 * Reads media files through the FFmpeg libraries and reports their stream data, decoded pictures
 * and sound, or packet list. Each public function opens the file anew, because reading packets
 * uses up the input, and the two helper structs free what they hold on every return path. The
 * decoding functions pick a stream, open a decoder for it and pass a sink to its run loop, which
 * calls the sink once per frame. The warning counter and the library's log callback are shared by
 * the whole process.
 */
#include "platform/media_probe.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <atomic>
#include <cmath>
#include <memory>

namespace {

struct Input {
  AVFormatContext* format = nullptr;
  ~Input() { avformat_close_input(&format); }
  bool Open(const char* path) {
    // When the second call fails, the context is already open; the destructor closes it.
    return avformat_open_input(&format, path, nullptr, nullptr) == 0 && avformat_find_stream_info(format, nullptr) >= 0;
  }
};

struct Decoder {
  AVCodecContext* context = nullptr;
  AVFrame* frame = av_frame_alloc();
  AVPacket* packet = av_packet_alloc();
  ~Decoder() {
    avcodec_free_context(&context);
    av_frame_free(&frame);
    av_packet_free(&packet);
  }
  bool Open(const AVStream* stream) {
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    context = codec ? avcodec_alloc_context3(codec) : nullptr;
    // Also checks the allocations made by the member initializers, so Run may be called only after
    // this succeeded.
    return context && frame && packet && avcodec_parameters_to_context(context, stream->codecpar) >= 0 &&
           avcodec_open2(context, codec, nullptr) == 0;
  }
  // Feeds every packet of the stream and hands each decoded frame to the sink.
  template <class Sink>
  bool Run(AVFormatContext* format, int index, Sink&& sink) {
    auto drain = [&]() {
      while (avcodec_receive_frame(context, frame) == 0) {
        // The frame is released as soon as the sink returns, so a sink must copy what it wants to
        // keep.
        sink(frame);
        av_frame_unref(frame);
      }
    };
    while (av_read_frame(format, packet) >= 0) {
      // Draining after each packet leaves the decoder ready to take the next one. A packet it
      // rejects is skipped and decoding goes on.
      if (packet->stream_index == index && avcodec_send_packet(context, packet) == 0) drain();
      av_packet_unref(packet);
    }
    // A null packet marks the end of the input and makes the decoder release the frames it still
    // holds back, for example for reordering.
    avcodec_send_packet(context, nullptr);
    drain();
    return true;
  }
};

}  // namespace

bool VrProbeMediaFile(const char* path, VrMediaFileInfo* info) {
  *info = VrMediaFileInfo{};
  Input input;
  if (!path || !input.Open(path)) return false;
  info->container = input.format->iformat->name;
  info->streams = static_cast<int>(input.format->nb_streams);
  // The duration counts in units of 1/AV_TIME_BASE s, so 2500000 is 2.5 s. An unknown one is
  // negative and leaves 0.
  if (input.format->duration > 0) info->durationSeconds = input.format->duration / static_cast<double>(AV_TIME_BASE);
  int videoIndex = -1;
  for (unsigned i = 0; i < input.format->nb_streams; ++i) {
    const AVStream* stream = input.format->streams[i];
    const AVCodecParameters* codec = stream->codecpar;
    if (codec->codec_type == AVMEDIA_TYPE_VIDEO && info->videoCodec.empty()) {
      videoIndex = static_cast<int>(i);
      info->videoCodec = avcodec_get_name(codec->codec_id);
      info->width = codec->width;
      info->height = codec->height;
      // A zero denominator means the rate is unknown and must not be divided by. 30000/1001 gives
      // about 29.97.
      if (stream->avg_frame_rate.den)
        info->framesPerSecond = av_q2d(stream->avg_frame_rate);
      else if (stream->r_frame_rate.den)
        info->framesPerSecond = av_q2d(stream->r_frame_rate);
    } else if (codec->codec_type == AVMEDIA_TYPE_AUDIO && info->audioCodec.empty()) {
      info->audioCodec = avcodec_get_name(codec->codec_id);
      info->samplesPerSecond = codec->sample_rate;
      info->channels = codec->ch_layout.nb_channels;
    }
  }
  AVPacket* packet = av_packet_alloc();
  // The sizes come from reading the file to its end, without decoding. When there is no video
  // stream, the index -1 matches no packet.
  while (packet && av_read_frame(input.format, packet) >= 0) {
    if (packet->stream_index == videoIndex) info->videoBits += packet->size * 8LL;
    av_packet_unref(packet);
  }
  av_packet_free(&packet);
  return true;
}

bool VrDecodeVideoPictures(const char* path, const std::vector<double>& times,
                           std::vector<std::vector<uint8_t>>* pictures) {
  Input input;
  if (!path || !input.Open(path)) return false;
  const int index = av_find_best_stream(input.format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (index < 0) return false;
  const AVStream* stream = input.format->streams[index];
  Decoder decoder;
  if (!decoder.Open(stream)) return false;
  pictures->assign(times.size(), {});
  // Starting at infinity makes the first picture a candidate for every time.
  std::vector<double> distance(times.size(), INFINITY);
  int64_t firstPts = AV_NOPTS_VALUE;
  SwsContext* scale = nullptr;
  decoder.Run(input.format, index, [&](AVFrame* frame) {
    const int64_t pts = frame->best_effort_timestamp;
    if (firstPts == AV_NOPTS_VALUE) firstPts = pts;
    const double seconds = (pts - firstPts) * av_q2d(stream->time_base);
    for (size_t i = 0; i < times.size(); ++i) {
      // A tie keeps the earlier picture. For time 0.05 and pictures at 0, 0.04 and 0.08 the
      // distances are 0.05, 0.01 and 0.03: the second picture replaces the first and the third is
      // passed over.
      if (std::fabs(seconds - times[i]) >= distance[i]) continue;
      distance[i] = std::fabs(seconds - times[i]);
      // Reuses the context until the picture's size or format changes. Source and target sizes are
      // equal, so only the pixel format is converted.
      scale = sws_getCachedContext(scale, frame->width, frame->height, static_cast<AVPixelFormat>(frame->format),
                                   frame->width, frame->height, AV_PIX_FMT_BGRA, SWS_BILINEAR | SWS_ACCURATE_RND,
                                   nullptr, nullptr, nullptr);
      std::vector<uint8_t>& out = (*pictures)[i];
      out.resize(static_cast<size_t>(frame->width) * frame->height * 4);
      uint8_t* rows[1] = {out.data()};
      const int strides[1] = {frame->width * 4};
      if (scale) sws_scale(scale, frame->data, frame->linesize, 0, frame->height, rows, strides);
    }
  });
  sws_freeContext(scale);
  for (const auto& picture : *pictures)
    if (picture.empty()) return false;
  return true;
}

bool VrDecodeAudio(const char* path, std::vector<int16_t>* samples, int* channels, int* samplesPerSecond) {
  Input input;
  samples->clear();
  if (!path || !input.Open(path)) return false;
  const int index = av_find_best_stream(input.format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
  if (index < 0) return false;
  Decoder decoder;
  if (!decoder.Open(input.format->streams[index])) return false;
  AVCodecContext* context = decoder.context;
  *channels = context->ch_layout.nb_channels;
  *samplesPerSecond = context->sample_rate;
  SwrContext* resample = nullptr;
  // Rate and channel layout are the same on both sides, so only the sample format changes. The
  // sink below relies on this when it makes room for just as many samples as the frame holds.
  if (swr_alloc_set_opts2(&resample, &context->ch_layout, AV_SAMPLE_FMT_S16, context->sample_rate, &context->ch_layout,
                          context->sample_fmt, context->sample_rate, 0, nullptr) < 0 ||
      swr_init(resample) < 0) {
    swr_free(&resample);
    return false;
  }
  decoder.Run(input.format, index, [&](AVFrame* frame) {
    const size_t start = samples->size();
    // nb_samples counts per channel: 1024 stereo samples add 2048 values. The output pointer is
    // taken afterwards, because growing may move the buffer.
    samples->resize(start + static_cast<size_t>(frame->nb_samples) * *channels);
    uint8_t* out[1] = {reinterpret_cast<uint8_t*>(samples->data() + start)};
    const int converted = swr_convert(resample, out, frame->nb_samples,
                                      const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
    // Cuts off what was not written; a failed conversion returns a negative count and so adds
    // nothing.
    samples->resize(start + static_cast<size_t>(std::max(converted, 0)) * *channels);
  });
  swr_free(&resample);
  return true;
}

bool VrReadVideoPackets(const char* path, std::vector<VrVideoPacket>* packets) {
  packets->clear();
  Input input;
  if (!path || !input.Open(path)) return false;
  const int index = av_find_best_stream(input.format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (index < 0) return false;
  const AVStream* stream = input.format->streams[index];
  AVPacket* packet = av_packet_alloc();
  int64_t first = AV_NOPTS_VALUE;
  while (packet && av_read_frame(input.format, packet) >= 0) {
    if (packet->stream_index == index) {
      const int64_t pts = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
      // Time 0 is the first packet in file order. With a time base of 1/1000, packets at 500 and
      // 540 give 0 and 0.04 s; a later packet with a smaller time would come out negative.
      if (first == AV_NOPTS_VALUE) first = pts;
      packets->push_back(
          {(pts - first) * av_q2d(stream->time_base), packet->size, (packet->flags & AV_PKT_FLAG_KEY) != 0});
    }
    av_packet_unref(packet);
  }
  av_packet_free(&packet);
  return packet != nullptr || !packets->empty();
}

namespace {

// Atomic because the library may log from decoder threads.
std::atomic<int> g_decodeWarnings{0};

void CountWarnings(void*, int level, const char*, va_list) {
  // Lower levels are more severe, so errors count along with warnings.
  if (level <= AV_LOG_WARNING) ++g_decodeWarnings;
}

}  // namespace

bool VrDecodeEveryPicture(const char* path, int* pictures, int* warnings) {
  *pictures = *warnings = 0;
  Input input;
  if (!path || !input.Open(path)) return false;
  const int index = av_find_best_stream(input.format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (index < 0) return false;
  Decoder decoder;
  if (!decoder.Open(input.format->streams[index])) return false;
  g_decodeWarnings = 0;
  // The callback serves the whole process, so calls must not overlap, and other use of the library
  // meanwhile adds to the count. Setting it after the opens keeps their messages out.
  av_log_set_callback(CountWarnings);
  decoder.Run(input.format, index, [&](AVFrame*) { ++*pictures; });
  av_log_set_callback(av_log_default_callback);
  *warnings = g_decodeWarnings;
  return true;
}
