#include "platform/sound_decoder.h"

#include <algorithm>
#include <cstring>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

#include "platform/sound_file_input.h"
#include "platform/sound_limits.h"

namespace {

constexpr int kOutputBits = 16;
constexpr int kOutputBytesPerSample = kOutputBits / 8;
constexpr AVSampleFormat kOutputSampleFormat = AV_SAMPLE_FMT_S16;
// Layouts whose channels are kept; anything else is mixed down to stereo.
constexpr int kKeptChannelCounts[] = {1, 2, 6};
// A seek starts decoding this long before its target, so that decoders
// whose frames depend on earlier ones (bit reservoirs, overlapping
// transforms) give the same samples as a straight decode.
constexpr int64_t kSeekPrerollUnits = kVrSoundTimeUnitsPerSecond * 3 / 10;
constexpr int kSeekAttempts = 4;
// Pending bytes are moved to the front once this much was consumed.
constexpr size_t kCompactThreshold = 1 << 16;

bool KeepsChannels(int channels) {
  return std::find(std::begin(kKeptChannelCounts), std::end(kKeptChannelCounts), channels) !=
         std::end(kKeptChannelCounts);
}

}  // namespace

struct VrSoundDecoder::State {
  AVFormatContext* format = nullptr;
  AVCodecContext* codec = nullptr;
  SwrContext* resampler = nullptr;
  AVPacket* packet = nullptr;
  AVFrame* frame = nullptr;
  int streamIndex = -1;
  AVRational timeBase{1, 1};
  AVChannelLayout outputLayout{};
  // What the resampler was set up for.
  int inputFormat = -1;
  int inputRate = 0;
  AVChannelLayout inputLayout{};
  // Decoded bytes not yet handed out, from pendingStart on.
  std::vector<uint8_t> pending;
  size_t pendingStart = 0;
  // Stream time (in the stream's time base) of sample frame 0.
  int64_t originPts = AV_NOPTS_VALUE;
  // The pts of the last frame received; AV_NOPTS_VALUE when it had none.
  int64_t lastFramePts = AV_NOPTS_VALUE;
  bool flushing = false;  // the demuxer is exhausted; the decoder drains
  bool ended = false;     // nothing more will come

  ~State() {
    av_frame_free(&frame);
    av_packet_free(&packet);
    swr_free(&resampler);
    avcodec_free_context(&codec);
    VrCloseSoundInput(&format);
    av_channel_layout_uninit(&outputLayout);
    av_channel_layout_uninit(&inputLayout);
  }

  size_t PendingBytes() const { return pending.size() - pendingStart; }
  void ClearPending() {
    pending.clear();
    pendingStart = 0;
  }
  void Consume(size_t bytes) {
    pendingStart += bytes;
    if (pendingStart == pending.size()) {
      ClearPending();
    } else if (pendingStart >= kCompactThreshold && pendingStart * 2 >= pending.size()) {
      pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(pendingStart));
      pendingStart = 0;
    }
  }

  bool SetUpResampler(const AVFrame& input, int outputRate) {
    AVChannelLayout layout{};
    if (input.ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || input.ch_layout.nb_channels == 0) {
      av_channel_layout_default(
          &layout, input.ch_layout.nb_channels > 0 ? input.ch_layout.nb_channels : codec->ch_layout.nb_channels);
    } else if (av_channel_layout_copy(&layout, &input.ch_layout) < 0) {
      return false;
    }
    if (resampler && inputFormat == input.format && inputRate == input.sample_rate &&
        av_channel_layout_compare(&layout, &inputLayout) == 0) {
      av_channel_layout_uninit(&layout);
      return true;
    }
    swr_free(&resampler);
    int result = swr_alloc_set_opts2(&resampler, &outputLayout, kOutputSampleFormat, outputRate, &layout,
                                     static_cast<AVSampleFormat>(input.format), input.sample_rate, 0, nullptr);
    if (result < 0 || swr_init(resampler) < 0) {
      av_channel_layout_uninit(&layout);
      swr_free(&resampler);
      return false;
    }
    av_channel_layout_uninit(&inputLayout);
    inputLayout = layout;
    inputFormat = input.format;
    inputRate = input.sample_rate;
    return true;
  }

  // Appends the converted samples of the frame (or, without one, what the
  // resampler still holds) to the pending bytes.
  bool Convert(const AVFrame* input, int blockAlign, int outputRate) {
    if (input && !SetUpResampler(*input, outputRate)) return false;
    if (!resampler) return true;
    int capacity = swr_get_out_samples(resampler, input ? input->nb_samples : 0);
    if (capacity <= 0) return true;
    size_t old = pending.size();
    pending.resize(old + static_cast<size_t>(capacity) * static_cast<size_t>(blockAlign));
    uint8_t* out = pending.data() + old;
    int produced =
        swr_convert(resampler, &out, capacity, input ? const_cast<const uint8_t**>(input->extended_data) : nullptr,
                    input ? input->nb_samples : 0);
    pending.resize(old + static_cast<size_t>(std::max(produced, 0)) * static_cast<size_t>(blockAlign));
    return produced >= 0;
  }
};

VrSoundDecoder::VrSoundDecoder() : m_state(std::make_unique<State>()) {}
VrSoundDecoder::~VrSoundDecoder() = default;

std::unique_ptr<VrSoundDecoder> VrSoundDecoder::Open(const char* path) {
  if (!path || !*path) return nullptr;
  // The library's own complaints about damaged files are not the program's output.
  av_log_set_level(AV_LOG_FATAL);
  std::unique_ptr<VrSoundDecoder> decoder(new VrSoundDecoder());
  State& s = *decoder->m_state;
  s.format = VrOpenSoundInput(path);
  if (!s.format) return nullptr;
  if (avformat_find_stream_info(s.format, nullptr) < 0) return nullptr;
  const AVCodec* codec = nullptr;
  s.streamIndex = av_find_best_stream(s.format, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
  if (s.streamIndex < 0 || !codec) return nullptr;
  AVStream* stream = s.format->streams[s.streamIndex];
  // Only the chosen stream is read.
  for (unsigned i = 0; i < s.format->nb_streams; ++i) {
    if (static_cast<int>(i) != s.streamIndex) s.format->streams[i]->discard = AVDISCARD_ALL;
  }
  s.timeBase = stream->time_base;
  s.codec = avcodec_alloc_context3(codec);
  if (!s.codec || avcodec_parameters_to_context(s.codec, stream->codecpar) < 0) return nullptr;
  s.codec->pkt_timebase = stream->time_base;
  if (avcodec_open2(s.codec, codec, nullptr) < 0) return nullptr;
  const int channels = s.codec->ch_layout.nb_channels;
  const int rate = s.codec->sample_rate;
  // Sound beyond what the sound path handles is refused before any size is
  // taken from it.
  if (channels < 1 || channels > kVrSoundMaxChannels || rate < 1 || rate > kVrSoundMaxRate) return nullptr;
  if (KeepsChannels(channels)) {
    if (s.codec->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC) {
      av_channel_layout_default(&s.outputLayout, channels);
    } else if (av_channel_layout_copy(&s.outputLayout, &s.codec->ch_layout) < 0) {
      return nullptr;
    }
  } else {
    s.outputLayout = AV_CHANNEL_LAYOUT_STEREO;
  }
  s.packet = av_packet_alloc();
  s.frame = av_frame_alloc();
  if (!s.packet || !s.frame) return nullptr;

  VrSoundFormat& f = decoder->m_format;
  f.formatTag = 1;
  f.channels = s.outputLayout.nb_channels;
  f.samplesPerSecond = rate;
  f.bitsPerSample = kOutputBits;
  f.blockAlign = f.channels * kOutputBytesPerSample;
  f.averageBytesPerSecond = f.blockAlign * rate;

  if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0) {
    decoder->m_duration = av_rescale_q(stream->duration, stream->time_base, AVRational{1, 10000000});
  } else if (s.format->duration != AV_NOPTS_VALUE && s.format->duration > 0) {
    decoder->m_duration = av_rescale(s.format->duration, kVrSoundTimeUnitsPerSecond, AV_TIME_BASE);
  }

  // The first decoded frame fixes where sample frame 0 lies on the
  // stream's clock (decoders that trim an encoder delay move it).
  if (decoder->DecodeMore()) s.originPts = s.lastFramePts;
  return decoder;
}

bool VrSoundDecoder::DecodeMore() {
  State& s = *m_state;
  while (!s.ended) {
    int result = avcodec_receive_frame(s.codec, s.frame);
    if (result == 0) {
      s.lastFramePts = s.frame->best_effort_timestamp;
      bool converted = s.Convert(s.frame, m_format.blockAlign, m_format.samplesPerSecond);
      av_frame_unref(s.frame);
      if (!converted) {
        m_failed = true;
        s.ended = true;
        return false;
      }
      return true;
    }
    if (result == AVERROR_EOF) {
      s.Convert(nullptr, m_format.blockAlign, m_format.samplesPerSecond);
      s.ended = true;
      return s.PendingBytes() > 0;
    }
    if (result != AVERROR(EAGAIN)) continue;  // a frame that would not decode is skipped
    if (s.flushing) {
      s.ended = true;  // a decoder that neither drains nor ends
      return false;
    }
    result = av_read_frame(s.format, s.packet);
    if (result < 0) {
      s.flushing = true;
      avcodec_send_packet(s.codec, nullptr);
      continue;
    }
    if (s.packet->stream_index == s.streamIndex) {
      // A packet the decoder refuses (corrupt data) is skipped.
      avcodec_send_packet(s.codec, s.packet);
    }
    av_packet_unref(s.packet);
  }
  return false;
}

VrSoundDecodeResult VrSoundDecoder::Decode(void* buffer, size_t bytes) {
  State& s = *m_state;
  uint8_t* out = static_cast<uint8_t*>(buffer);
  size_t align = static_cast<size_t>(m_format.blockAlign);
  while (s.PendingBytes() < bytes && !s.ended) DecodeMore();
  size_t available = std::min(s.PendingBytes(), bytes);
  available -= available % align;
  if (available > 0) std::memcpy(out, s.pending.data() + s.pendingStart, available);
  std::memset(out + available, 0, bytes - available);
  s.Consume(available);
  m_nextFrame += static_cast<int64_t>(available / align);
  if (available > 0) return VrSoundDecodeResult::Ok;
  return m_failed ? VrSoundDecodeResult::Error : VrSoundDecodeResult::End;
}

bool VrSoundDecoder::Seek(int64_t time) {
  // round(time x rate / 10^7), for negative times too.
  int64_t frame = av_rescale_rnd(time, m_format.samplesPerSecond, kVrSoundTimeUnitsPerSecond,
                                 static_cast<AVRounding>(AV_ROUND_NEAR_INF | AV_ROUND_PASS_MINMAX));
  return SeekToFrame(std::max<int64_t>(frame, 0));
}

bool VrSoundDecoder::DropPendingFramesBefore(int64_t frame) {
  State& s = *m_state;
  size_t align = static_cast<size_t>(m_format.blockAlign);
  while (m_nextFrame + static_cast<int64_t>(s.PendingBytes() / align) <= frame) {
    m_nextFrame += static_cast<int64_t>(s.PendingBytes() / align);
    s.ClearPending();
    if (!DecodeMore()) {
      m_nextFrame = frame;  // past the end: the next decode ends
      return true;
    }
  }
  s.Consume(static_cast<size_t>(frame - m_nextFrame) * align);
  m_nextFrame = frame;
  return true;
}

bool VrSoundDecoder::SeekToFrame(int64_t frame) {
  State& s = *m_state;
  AVRational frameBase{1, m_format.samplesPerSecond};
  int64_t preroll = kSeekPrerollUnits;
  for (int attempt = 0; attempt <= kSeekAttempts; ++attempt) {
    bool fromStart = attempt == kSeekAttempts || s.originPts == AV_NOPTS_VALUE;
    // A target past the reported end starts near the end, not from the top.
    int64_t endFrame = av_rescale(m_duration, m_format.samplesPerSecond, kVrSoundTimeUnitsPerSecond);
    int64_t base = m_duration > 0 ? std::min(frame, endFrame) : frame;
    int64_t startFrame = base - av_rescale(preroll, m_format.samplesPerSecond, kVrSoundTimeUnitsPerSecond);
    if (startFrame <= 0) fromStart = true;
    int result;
    if (fromStart) {
      result = avformat_seek_file(s.format, s.streamIndex, INT64_MIN, INT64_MIN, INT64_MIN, 0);
      if (result < 0) result = av_seek_frame(s.format, s.streamIndex, 0, AVSEEK_FLAG_BYTE | AVSEEK_FLAG_BACKWARD);
    } else {
      int64_t target = s.originPts + av_rescale_q(startFrame, frameBase, s.timeBase);
      result = avformat_seek_file(s.format, s.streamIndex, INT64_MIN, target, target, 0);
    }
    if (result < 0) {
      if (fromStart) return false;
      preroll *= 4;
      continue;
    }
    avcodec_flush_buffers(s.codec);
    if (s.resampler) swr_init(s.resampler);
    s.ClearPending();
    s.flushing = false;
    s.ended = false;
    m_failed = false;
    if (!DecodeMore()) {
      if (!fromStart) {
        preroll *= 4;
        continue;
      }
      m_nextFrame = frame;
      return true;
    }
    if (fromStart) {
      m_nextFrame = 0;
      if (s.lastFramePts != AV_NOPTS_VALUE && s.originPts != AV_NOPTS_VALUE) {
        m_nextFrame = av_rescale_q(s.lastFramePts - s.originPts, s.timeBase, frameBase);
      }
    } else {
      if (s.lastFramePts == AV_NOPTS_VALUE) {
        preroll = INT64_MAX / 2;
        continue;
      }
      m_nextFrame = av_rescale_q(s.lastFramePts - s.originPts, s.timeBase, frameBase);
      if (m_nextFrame > frame) {  // the demuxer landed after the target
        preroll *= 4;
        continue;
      }
    }
    if (m_nextFrame > frame) m_nextFrame = frame;  // a stream whose clock starts late
    return DropPendingFramesBefore(frame);
  }
  return false;
}
