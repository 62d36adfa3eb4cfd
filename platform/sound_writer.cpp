// Sound files for tests and benchmarks, written through the encoders of the
// decoding library.
#include <algorithm>
#include <memory>
#include <vector>

#include "platform/sound_decoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

namespace {

constexpr int kPcmFrameSize = 1024;  // frames per encoded block for encoders without a fixed size

// Holds everything one written file needs and frees it on every return path. The opened flag
// records that avio_open succeeded, and the output is closed before the format context that points
// to it is freed.
struct WriterState {
  AVFormatContext* format = nullptr;
  AVCodecContext* codec = nullptr;
  SwrContext* converter = nullptr;
  AVFrame* frame = nullptr;
  AVPacket* packet = nullptr;
  bool opened = false;

  ~WriterState() {
    av_packet_free(&packet);
    av_frame_free(&frame);
    swr_free(&converter);
    avcodec_free_context(&codec);
    if (format) {
      if (opened) avio_closep(&format->pb);
      avformat_free_context(format);
    }
  }

  // Moves all packets the encoder has ready into the file. EAGAIN (it wants more input) and EOF
  // (it is flushed) both count as success. The packet needs no unref after writing, because
  // av_interleaved_write_frame takes over its reference and leaves it blank.
  bool Drain(AVStream* stream) {
    for (;;) {
      int result = avcodec_receive_packet(codec, packet);
      if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) return true;
      if (result < 0) return false;
      // The muxer may have replaced the stream's time base while writing the header: with 1/48000
      // in the codec and 1/1000 in the stream, a timestamp of 48000 becomes 1000.
      av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
      packet->stream_index = stream->index;
      if (av_interleaved_write_frame(format, packet) < 0) return false;
    }
  }
};

}  // namespace

bool VrWriteSoundFile(const char* path, const int16_t* samples, int64_t frames, int channels, int samplesPerSecond,
                      int bitRate) {
  if (!path || channels <= 0 || samplesPerSecond <= 0 || frames < 0) return false;
  WriterState w;
  if (avformat_alloc_output_context2(&w.format, nullptr, nullptr, path) < 0 || !w.format) return false;
  AVCodecID codecId = w.format->oformat->audio_codec;
  const AVCodec* encoder = avcodec_find_encoder(codecId);
  if (!encoder) return false;
  AVStream* stream = avformat_new_stream(w.format, nullptr);
  w.codec = avcodec_alloc_context3(encoder);
  if (!stream || !w.codec) return false;
  AVSampleFormat sampleFormat = AV_SAMPLE_FMT_S16;
  // Takes 16-bit interleaved samples when the encoder lists them, otherwise its first format; the
  // converter below bridges the difference.
  if (encoder->sample_fmts) {
    sampleFormat = encoder->sample_fmts[0];
    for (const AVSampleFormat* f = encoder->sample_fmts; *f != AV_SAMPLE_FMT_NONE; ++f) {
      if (*f == AV_SAMPLE_FMT_S16) sampleFormat = *f;
    }
  }
  w.codec->sample_fmt = sampleFormat;
  w.codec->sample_rate = samplesPerSecond;
  av_channel_layout_default(&w.codec->ch_layout, channels);
  w.codec->time_base = AVRational{1, samplesPerSecond};
  if (bitRate > 0) w.codec->bit_rate = bitRate;
  // Has to be set before avcodec_open2, which is where the encoder decides where its headers go.
  if (w.format->oformat->flags & AVFMT_GLOBALHEADER) w.codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  if (avcodec_open2(w.codec, encoder, nullptr) < 0) return false;
  if (avcodec_parameters_from_context(stream->codecpar, w.codec) < 0) return false;
  stream->time_base = w.codec->time_base;
  if (avio_open(&w.format->pb, path, AVIO_FLAG_WRITE) < 0) return false;
  w.opened = true;
  if (avformat_write_header(w.format, nullptr) < 0) return false;

  if (swr_alloc_set_opts2(&w.converter, &w.codec->ch_layout, sampleFormat, samplesPerSecond, &w.codec->ch_layout,
                          AV_SAMPLE_FMT_S16, samplesPerSecond, 0, nullptr) < 0 ||
      swr_init(w.converter) < 0) {
    return false;
  }
  // Encoders with a fixed frame size must get blocks of that size, except for the last. With 1024,
  // an input of 2500 frames goes out as 1024, 1024 and 452.
  int blockFrames = w.codec->frame_size > 0 ? w.codec->frame_size : kPcmFrameSize;
  w.frame = av_frame_alloc();
  w.packet = av_packet_alloc();
  if (!w.frame || !w.packet) return false;
  int64_t pts = 0;
  for (int64_t done = 0; done < frames;) {
    int count = static_cast<int>(std::min<int64_t>(blockFrames, frames - done));
    // Drops the last block's buffer, which the encoder may still reference, and resets the fields,
    // so format, rate, count and layout are set anew each round.
    av_frame_unref(w.frame);
    w.frame->format = sampleFormat;
    w.frame->sample_rate = samplesPerSecond;
    w.frame->nb_samples = count;
    if (av_channel_layout_copy(&w.frame->ch_layout, &w.codec->ch_layout) < 0) return false;
    if (av_frame_get_buffer(w.frame, 0) < 0) return false;
    const uint8_t* in = reinterpret_cast<const uint8_t*>(samples + done * channels);
    if (swr_convert(w.converter, w.frame->extended_data, count, &in, count) != count) return false;
    // Timestamps count sample frames, since the codec's time base is one over the sample rate.
    w.frame->pts = pts;
    pts += count;
    done += count;
    if (avcodec_send_frame(w.codec, w.frame) < 0 || !w.Drain(stream)) return false;
  }
  // The null frame flushes the encoder; its last packets must be written before the trailer.
  if (avcodec_send_frame(w.codec, nullptr) < 0 || !w.Drain(stream)) return false;
  return av_write_trailer(w.format) >= 0;
}
