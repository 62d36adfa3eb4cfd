#include "platform/media_writer.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "platform/media_profile.h"
#include "platform/native_path.h"
#include "platform/picture_to_yuv.h"
#include "platform/processors.h"

namespace {

constexpr int64_t kTicksPerSecond = 10000000;  // sample times are 100-ns units
constexpr AVRational kSampleTimeBase{1, kTicksPerSecond};
constexpr int kInputVideo = 0;
constexpr int kDefaultBufferMs = 3000;
constexpr int kBitsPerSample = 16;
constexpr double kMaxFpsDenominator = 1001000;
// The fixed quantiser of quality-based VBR: quality 100 is the finest step
// the encoders take (2), quality 1 the coarsest (31).
constexpr int kFinestQuantiser = 2;
constexpr int kCoarsestQuantiser = 31;
constexpr int kMaxQuality = 100;
// Bytes after a sample's end that a reader of its rows may touch.
constexpr DWORD kInputPadding = 64;
// Pictures waiting to be converted, per converting thread: enough to keep
// them busy while the caller prepares the next picture.
constexpr int kQueuedPerConverter = 2;
// Converted pictures waiting for the encoders: a few for one encoder; for
// encoders side by side enough that each has pictures of its own run while
// the caller draws the next run, bounded for the memory (1.4 MB a picture
// at 1280 x 720).
constexpr int kWaitingForOneEncoder = 6;
constexpr int kWaitingPerParallelEncoder = 16;
// Encoders side by side at most, and the processors each needs: the others
// draw the pictures and convert them.
constexpr int kMostParallelEncoders = 4;
constexpr int kProcessorsPerEncoder = 2;
constexpr int kMostConverters = 3;
constexpr int kProcessorsPerConverter = 4;
// Rows and planes of a converted picture start on this boundary, as the
// encoders' vector loads want them.
constexpr int kPlaneAlign = 64;
// Pictures from different runs may wait on each other in the file's
// interleaving: no time limit on it.
constexpr int64_t kInterleaveWithoutLimit = 0;

// How a stream's bit rate is controlled, from its stored properties.
enum RateControl { kQualityVbr = 0, kUnconstrainedVbr = 1, kConstrainedVbr = 2, kConstantRate = 3 };

uint32_t Property(const VrMediaStreamProfile& stream, const char* name, bool* found) {
  auto it = stream.properties.find(name);
  *found = it != stream.properties.end();
  return *found ? it->second : 0;
}

RateControl RateControlOf(const VrMediaStreamProfile& stream) {
  bool found = false;
  if (!Property(stream, "_VBRENABLED", &found)) return kConstantRate;
  const uint32_t quality = Property(stream, "_VBRQUALITY", &found);
  const uint32_t maxRate = Property(stream, "_RMAX", &found);
  const uint32_t maxBuffer = Property(stream, "_BMAX", &found);
  if (maxRate) return maxBuffer ? kConstrainedVbr : kUnconstrainedVbr;
  return !maxBuffer && quality > 0 ? kQualityVbr : kUnconstrainedVbr;
}

using SampleBytes = std::shared_ptr<BYTE[]>;

// Sample buffers come back when the encoder is done with them, so a frame's
// buffer is one written before: the fresh pages of a new allocation of a
// whole frame would otherwise be faulted in on every frame.
class SamplePool {
 public:
  // How many buffers are kept for the next samples.
  void SetKept(size_t most) {
    std::lock_guard<std::mutex> hold(m_shelf->lock);
    m_shelf->most = most;
  }

  // A buffer of the size and the input padding; null without memory.
  SampleBytes Take(DWORD size) {
    std::unique_ptr<BYTE[]> bytes;
    {
      std::lock_guard<std::mutex> hold(m_shelf->lock);
      auto& buffers = m_shelf->buffers;
      auto kept = std::find_if(buffers.begin(), buffers.end(), [size](const auto& b) { return b.first == size; });
      if (kept != buffers.end()) {
        bytes = std::move(kept->second);
        buffers.erase(kept);
      }
    }
    if (!bytes) bytes.reset(new (std::nothrow) BYTE[size + kInputPadding]);
    if (!bytes) return nullptr;
    // The shelf may go before the last sample: a buffer then is freed.
    std::weak_ptr<Shelf> home = m_shelf;
    return SampleBytes(bytes.release(), [home, size](BYTE* raw) {
      std::unique_ptr<BYTE[]> back(raw);
      if (const std::shared_ptr<Shelf> shelf = home.lock()) {
        std::lock_guard<std::mutex> hold(shelf->lock);
        if (shelf->buffers.size() < shelf->most) shelf->buffers.emplace_back(size, std::move(back));
      }
    });
  }

 private:
  struct Shelf {
    std::mutex lock;
    std::vector<std::pair<DWORD, std::unique_ptr<BYTE[]>>> buffers;
    // Enough for the samples on their way to the converters.
    size_t most = kQueuedPerConverter * kMostConverters + kMostConverters + 1;
  };
  std::shared_ptr<Shelf> m_shelf = std::make_shared<Shelf>();
};

// The bytes of a sample are shared with the encoding thread, which keeps
// them until it has encoded them.
class Sample final : public VrMediaSample {
 public:
  Sample(DWORD size, SampleBytes bytes) : m_data(std::move(bytes)), m_size(size) {}
  bool IsValid() const { return m_data != nullptr; }
  const SampleBytes& GetShared() const { return m_data; }
  BYTE* GetBuffer() override { return m_data.get(); }
  DWORD GetMaxLength() const override { return m_size; }
  DWORD GetLength() const override { return m_length; }
  bool SetLength(DWORD length) override {
    if (length > m_size) return false;
    m_length = length;
    return true;
  }

 private:
  SampleBytes m_data;
  DWORD m_size;
  DWORD m_length = 0;
};

struct CodecContextFree {
  void operator()(AVCodecContext* context) const {
    av_freep(&context->stats_in);  // the caller's, not the codec's
    avcodec_free_context(&context);
  }
};
struct FrameFree {
  void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct PacketFree {
  void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct BufferPoolFree {
  void operator()(AVBufferPool* pool) const { av_buffer_pool_uninit(&pool); }
};
using CodecContextPtr = std::unique_ptr<AVCodecContext, CodecContextFree>;
using FramePtr = std::unique_ptr<AVFrame, FrameFree>;
using PacketPtr = std::unique_ptr<AVPacket, PacketFree>;
using BufferPoolPtr = std::unique_ptr<AVBufferPool, BufferPoolFree>;

// One encoder with its input frame; packets go to the sink given to
// Send/Flush (the muxer, or nowhere in an analysis pass).
class Encoder {
 public:
  bool Open(CodecContextPtr context) {
    m_context = std::move(context);
    m_frame.reset(av_frame_alloc());
    m_packet.reset(av_packet_alloc());
    return m_context && m_frame && m_packet;
  }
  AVCodecContext* GetContext() const { return m_context.get(); }
  AVFrame* GetFrame() const { return m_frame.get(); }
  bool IsOpen() const { return m_context != nullptr; }
  const std::string& GetStats() const { return m_stats; }

  template <class Sink>
  bool Send(const AVFrame* frame, Sink&& sink) {
    if (avcodec_send_frame(m_context.get(), frame) < 0) return false;
    for (;;) {
      const int result = avcodec_receive_packet(m_context.get(), m_packet.get());
      if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) return true;
      if (result < 0) return false;
      // An analysis pass leaves its statistics after every picture.
      if ((m_context->flags & AV_CODEC_FLAG_PASS1) && m_context->stats_out) m_stats += m_context->stats_out;
      const bool written = sink(m_packet.get());
      av_packet_unref(m_packet.get());
      if (!written) return false;
    }
  }

 private:
  CodecContextPtr m_context;
  FramePtr m_frame;
  PacketPtr m_packet;
  std::string m_stats;
};

AVRational TimeBaseOfRate(double fps) { return av_inv_q(av_d2q(fps, static_cast<int>(kMaxFpsDenominator))); }

CodecContextPtr MakeVideoContext(const VrMediaStreamProfile& video, int pass, const std::string& stats) {
  const AVCodec* codec = avcodec_find_encoder_by_name(video.codec.c_str());
  if (!codec) return nullptr;
  CodecContextPtr context(avcodec_alloc_context3(codec));
  if (!context) return nullptr;
  context->width = video.width;
  context->height = video.height;
  context->pix_fmt = AV_PIX_FMT_YUV420P;
  context->time_base = TimeBaseOfRate(video.fps);
  context->framerate = av_inv_q(context->time_base);
  context->max_b_frames = 0;
  // The picture carries no colour description; players take BT.601.
  context->colorspace = AVCOL_SPC_BT470BG;
  context->color_range = AVCOL_RANGE_MPEG;
  if (video.keyFrameMs > 0)
    context->gop_size = std::max(1, static_cast<int>(std::lround(video.keyFrameMs * video.fps / 1000)));
  const int bufferMs = video.bufferMs > 0 ? video.bufferMs : kDefaultBufferMs;
  bool found = false;
  switch (RateControlOf(video)) {
    case kQualityVbr: {
      const int quality = std::clamp(static_cast<int>(Property(video, "_VBRQUALITY", &found)), 1, kMaxQuality);
      const int q = kCoarsestQuantiser - (quality - 1) * (kCoarsestQuantiser - kFinestQuantiser) / (kMaxQuality - 1);
      context->flags |= AV_CODEC_FLAG_QSCALE;
      context->global_quality = q * FF_QP2LAMBDA;
      break;
    }
    case kConstrainedVbr: {
      const int64_t maxRate = Property(video, "_RMAX", &found);
      const int64_t maxBufferMs = Property(video, "_BMAX", &found);
      context->bit_rate = video.bitRate;
      context->rc_max_rate = std::max(maxRate, video.bitRate);
      context->rc_buffer_size = static_cast<int>(context->rc_max_rate * maxBufferMs / 1000);
      break;
    }
    case kUnconstrainedVbr:
      context->bit_rate = video.bitRate;
      break;
    case kConstantRate:
      context->bit_rate = video.bitRate;
      context->rc_max_rate = video.bitRate;
      context->rc_buffer_size = static_cast<int>(video.bitRate * bufferMs / 1000);
      break;
  }
  if (pass == 1) context->flags |= AV_CODEC_FLAG_PASS1;
  if (pass == 2) {
    context->flags |= AV_CODEC_FLAG_PASS2;
    context->stats_in = av_strdup(stats.c_str());
    if (!context->stats_in) return nullptr;
  }
  if (avcodec_open2(context.get(), codec, nullptr) < 0) return nullptr;
  return context;
}

CodecContextPtr MakeAudioContext(const VrMediaStreamProfile& audio) {
  const AVCodec* codec = avcodec_find_encoder_by_name(audio.codec.c_str());
  if (!codec) return nullptr;
  CodecContextPtr context(avcodec_alloc_context3(codec));
  if (!context) return nullptr;
  context->sample_fmt = AV_SAMPLE_FMT_FLTP;
  context->sample_rate = audio.samplesPerSecond;
  av_channel_layout_default(&context->ch_layout, audio.channels);
  context->bit_rate = audio.bitRate;
  context->time_base = AVRational{1, audio.samplesPerSecond};
  if (avcodec_open2(context.get(), codec, nullptr) < 0) return nullptr;
  return context;
}

// Writers encode with one encoder unless told otherwise. Encoders side by
// side each hold the stream's rate and buffer over their own runs, so the
// file keeps the profile's rate; but one encoder carries the bits a still
// stretch saved into the next busy one, and side by side the run after a
// still stretch may belong to another encoder, which has none saved: such
// pictures come out several dB below the one encoder's.
std::atomic<int> g_defaultParallelEncoders{1};

// Whether a profile's video may be encoded in runs side by side: runs begin
// at the key frames, so their spacing must be fixed, and the rate must be
// held frame by frame rather than spread by an analysis pass.
bool CanEncodeInRuns(const VrMediaStreamProfile& video) {
  return RateControlOf(video) == kConstantRate && video.keyFrameMs > 0;
}

int KeyFrameInterval(const VrMediaStreamProfile& video) {
  return std::max(1, static_cast<int>(std::lround(video.keyFrameMs * video.fps / 1000)));
}

// A picture on its way from the caller to an encoder.
struct Picture {
  int64_t index = 0;  // its place in the pass
  int64_t pts = 0;    // in the encoder's time base
  SampleBytes bytes;
  DWORD length = 0;
  FramePtr frame;  // the converted planes
  bool converted = false;
};
using PicturePtr = std::unique_ptr<Picture>;

// One encoder with its thread, taking the pictures of its runs in order.
// Its rate control must see one even stream: it aims at the bit rate by the
// pictures' times, so it is given times of its own, one frame apart, and
// the file's times are put back on its packets.
struct Lane {
  Encoder encoder;
  std::thread thread;
  std::deque<PicturePtr> queue;
  int64_t ownPts = 0;  // the time the encoder sees for its next picture
  // Per picture sent and not yet out of the encoder: its run and time.
  struct Sent {
    int64_t run;
    int64_t pts;
  };
  std::deque<Sent> sent;
};

class FfmpegMediaWriter final : public VrMediaWriter {
 public:
  ~FfmpegMediaWriter() override {
    StopThreads();
    CloseOutput();
  }

  bool SetProfileText(const char16_t* text) override {
    if (m_output) return false;
    VrMediaProfile profile;
    if (!text || !VrParseMediaProfile(VrUtf16ToUtf8(text), &profile)) return false;
    // The encoders must accept the profile's settings: try them now, so a
    // profile that cannot be written fails here, before any file exists.
    if (!MakeVideoContext(profile.video, 0, {})) return false;
    if (profile.audio.present && !MakeAudioContext(profile.audio)) return false;
    m_profile = profile;
    m_hasProfile = true;
    m_passes[0] = m_passes[1] = 0;
    m_videoBitsPerPixel = profile.video.bitsPerPixel;
    m_videoTopDown = false;
    return true;
  }

  DWORD GetInputCount() const override {
    if (!m_hasProfile) return 0;
    return m_profile.audio.present ? 2 : 1;
  }

  bool GetInputFormat(DWORD input, VrMediaInputFormat* format) const override {
    if (!format || input >= GetInputCount()) return false;
    *format = VrMediaInputFormat{};
    if (input == kInputVideo) {
      const VrMediaStreamProfile& video = m_profile.video;
      format->kind = VR_MEDIA_INPUT_VIDEO;
      format->width = video.width;
      format->height = m_videoTopDown ? -video.height : video.height;
      format->bitsPerPixel = static_cast<uint16_t>(m_videoBitsPerPixel);
      format->frameDuration = std::llround(kTicksPerSecond / video.fps);
    } else {
      const VrMediaStreamProfile& audio = m_profile.audio;
      format->kind = VR_MEDIA_INPUT_AUDIO;
      format->formatTag = VR_MEDIA_FORMAT_PCM;
      format->channels = static_cast<uint16_t>(audio.channels);
      format->samplesPerSecond = static_cast<uint32_t>(audio.samplesPerSecond);
      format->bitsPerSample = kBitsPerSample;
      format->avgBytesPerSecond = format->samplesPerSecond * format->channels * kBitsPerSample / 8;
    }
    return true;
  }

  bool SetInputFormat(DWORD input, const VrMediaInputFormat& format) override {
    VrMediaInputFormat own{};
    if (m_started || m_analysing || !GetInputFormat(input, &own)) return false;
    if (input != kInputVideo) {
      return format.kind == own.kind && format.formatTag == own.formatTag && format.channels == own.channels &&
             format.samplesPerSecond == own.samplesPerSecond && format.bitsPerSample == own.bitsPerSample;
    }
    if (format.kind != VR_MEDIA_INPUT_VIDEO || format.width != own.width ||
        std::abs(format.height) != m_profile.video.height || (format.bitsPerPixel != 24 && format.bitsPerPixel != 32))
      return false;
    m_videoBitsPerPixel = format.bitsPerPixel;
    m_videoTopDown = format.height < 0;
    return true;
  }

  DWORD GetStreamCount() const override { return GetInputCount(); }

  bool GetStreamProperty(DWORD stream, const char* name, DWORD* value) const override {
    if (!name || !value || stream >= GetStreamCount()) return false;
    const VrMediaStreamProfile& profile = stream == kInputVideo ? m_profile.video : m_profile.audio;
    auto it = profile.properties.find(name);
    if (it == profile.properties.end()) return false;
    *value = it->second;
    return true;
  }

  bool SetOutputFilename(const char16_t* path) override {
    if (!path || !*path || m_output) return false;
    m_path = VrNativePath(VrUtf16ToUtf8(path).c_str());
    return true;
  }

  bool GetMaxPreprocessingPasses(DWORD input, DWORD, DWORD* passes) const override {
    if (!passes || input >= GetInputCount()) return false;
    // The video encoders keep statistics for a second pass; WMA has none.
    *passes = input == kInputVideo ? 1 : 0;
    return true;
  }

  bool SetNumPreprocessingPasses(DWORD input, DWORD flags, DWORD passes) override {
    DWORD most = 0;
    if (!GetMaxPreprocessingPasses(input, flags, &most) || passes > most) return false;
    m_passes[input] = passes;
    return true;
  }

  void SetParallelEncoders(int encoders) override { m_parallelWanted = std::max(0, encoders); }

  bool BeginWriting() override {
    if (!m_hasProfile || m_path.empty() || m_output) return false;
    if (avformat_alloc_output_context2(&m_output, nullptr, "asf", m_path.c_str()) < 0 || !m_output) return false;
    if (avio_open(&m_output->pb, m_path.c_str(), AVIO_FLAG_WRITE) < 0) {
      avformat_free_context(m_output);
      m_output = nullptr;
      return false;
    }
    m_output->max_interleave_delta = kInterleaveWithoutLimit;
    return true;
  }

  bool BeginPreprocessingPass(DWORD input, DWORD) override {
    if (!m_output || m_started || input != kInputVideo || m_passes[input] == 0 || m_analysing) return false;
    std::vector<CodecContextPtr> contexts;
    contexts.push_back(MakeVideoContext(m_profile.video, 1, {}));
    if (!contexts.back()) return false;
    m_analysing = true;
    m_videoTimeBase = contexts.front()->time_base;
    return StartLanes(std::move(contexts), std::numeric_limits<int64_t>::max());
  }

  bool PreprocessSample(DWORD input, int64_t time, DWORD, VrMediaSample* sample) override {
    if (input != kInputVideo || !m_analysing || !sample) return false;
    return EnqueuePicture(time, sample);
  }

  bool EndPreprocessingPass(DWORD input, DWORD) override {
    if (input != kInputVideo || !m_analysing) return false;
    const bool drained = Drain();
    StopLanes();
    m_analysing = false;
    Encoder& analysis = m_lanes.front()->encoder;
    const bool flushed = drained && analysis.Send(nullptr, [](AVPacket*) { return true; });
    m_videoStats = analysis.GetStats();
    m_lanes.clear();
    ResetFailure();
    return flushed && !m_videoStats.empty();
  }

  std::unique_ptr<VrMediaSample> AllocateSample(DWORD size) override {
    auto sample = std::make_unique<Sample>(size, m_pool.Take(size));
    if (!sample->IsValid()) return nullptr;
    return sample;
  }

  bool WriteSample(DWORD input, int64_t time, DWORD, VrMediaSample* sample) override {
    if (!sample || input >= GetInputCount() || m_analysing || !StartFinalPass()) return false;
    if (input == kInputVideo) return EnqueuePicture(time, sample);
    if (HasFailed()) return false;
    // Sound is cheap to encode: it is done here, beside the pictures.
    if (QueueSound(time, sample->GetBuffer(), sample->GetLength()) && EncodeQueuedSound(false)) return true;
    MarkFailed();
    return false;
  }

  bool EndWriting() override {
    if (!m_output) return false;
    bool ok = !m_analysing && Drain();
    StopLanes();
    ok = ok && StartFinalPass();
    for (auto& lane : m_lanes) {
      if (!ok) break;
      Lane* own = lane.get();
      ok = own->encoder.Send(nullptr, [this, own](AVPacket* packet) { return MuxLanePacket(*own, packet); });
    }
    if (ok) ok = WriteRemainingRuns();
    if (ok && m_audio.IsOpen()) ok = EncodeQueuedSound(true);
    if (ok && m_audio.IsOpen()) ok = m_audio.Send(nullptr, [this](AVPacket* packet) { return MuxAudio(packet); });
    if (ok) ok = av_write_trailer(m_output) == 0;
    StopThreads();
    CloseOutput();
    return ok;
  }

 private:
  // How many encoders the final pass runs side by side.
  int ParallelEncoders() const {
    if (!CanEncodeInRuns(m_profile.video) || !m_videoStats.empty()) return 1;
    const int wanted = m_parallelWanted > 0 ? m_parallelWanted : VrUsableProcessors() / kProcessorsPerEncoder;
    return std::clamp(wanted, 1, kMostParallelEncoders);
  }

  // Opens the final encoders and the file's streams at the first write.
  bool StartFinalPass() {
    if (m_started) return m_headerWritten;
    m_started = true;
    if (!m_output) return false;
    const bool twoPass = !m_videoStats.empty();
    const int encoders = ParallelEncoders();
    std::vector<CodecContextPtr> contexts;
    for (int i = 0; i < encoders; ++i) {
      contexts.push_back(MakeVideoContext(m_profile.video, twoPass ? 2 : 0, m_videoStats));
      if (!contexts.back()) return false;
      // Every run's packets go into the one stream: its encoder's header
      // must be the stream's.
      const AVCodecContext* first = contexts.front().get();
      const AVCodecContext* own = contexts.back().get();
      if (own->extradata_size != first->extradata_size ||
          (own->extradata_size > 0 && std::memcmp(own->extradata, first->extradata, own->extradata_size) != 0))
        return false;
    }
    if (m_profile.audio.present && !m_audio.Open(MakeAudioContext(m_profile.audio))) return false;
    AVStream* video = avformat_new_stream(m_output, nullptr);
    if (!video || avcodec_parameters_from_context(video->codecpar, contexts.front().get()) < 0) return false;
    video->time_base = contexts.front()->time_base;
    m_videoTimeBase = contexts.front()->time_base;
    m_videoStream = video;
    if (m_audio.IsOpen()) {
      AVStream* audio = avformat_new_stream(m_output, nullptr);
      if (!audio || avcodec_parameters_from_context(audio->codecpar, m_audio.GetContext()) < 0) return false;
      audio->time_base = m_audio.GetContext()->time_base;
      m_audioStream = audio;
    }
    m_headerWritten = avformat_write_header(m_output, nullptr) >= 0;
    if (!m_headerWritten) return false;
    const int64_t runFrames = encoders > 1 ? KeyFrameInterval(m_profile.video) : std::numeric_limits<int64_t>::max();
    return StartLanes(std::move(contexts), runFrames);
  }

  // The encoders of a pass and their threads; pictures numbered from 0.
  bool StartLanes(std::vector<CodecContextPtr> contexts, int64_t runFrames) {
    const VrMediaStreamProfile& video = m_profile.video;
    m_lanes.clear();
    for (CodecContextPtr& context : contexts) {
      auto lane = std::make_unique<Lane>();
      if (!lane->encoder.Open(std::move(context))) return false;
      m_lanes.push_back(std::move(lane));
    }
    m_runFrames = runFrames;
    m_nextIndex = m_nextDispatch = 0;
    m_lastVideoPts = AV_NOPTS_VALUE;
    m_muxRun = 0;
    m_heldPackets.clear();
    m_finishedRuns.clear();
    // The planes of every picture come from one pool of buffers, returned
    // when the encoder lets go of them.
    m_lumaStride = FFALIGN(video.width, kPlaneAlign);
    m_chromaStride = FFALIGN((video.width + 1) / 2, kPlaneAlign);
    const size_t luma = static_cast<size_t>(m_lumaStride) * FFALIGN(video.height, 2);
    const size_t chroma = static_cast<size_t>(m_chromaStride) * ((video.height + 1) / 2);
    m_pictureBytes = luma + 2 * chroma;
    if (!m_planes) m_planes.reset(av_buffer_pool_init(m_pictureBytes + kPlaneAlign, av_buffer_alloc));
    if (!m_planes) return false;
    const int lanes = static_cast<int>(m_lanes.size());
    m_waitingLimit = lanes > 1 ? lanes * kWaitingPerParallelEncoder : kWaitingForOneEncoder;
    const int converters = std::clamp(VrUsableProcessors() / kProcessorsPerConverter, 1, kMostConverters);
    m_convertLimit = converters * kQueuedPerConverter;
    // Samples held: those waiting for a converter, those being converted and
    // the one the caller fills.
    m_pool.SetKept(static_cast<size_t>(m_convertLimit + converters + 1));
    while (static_cast<int>(m_converters.size()) < converters) m_converters.emplace_back([this] { ConvertLoop(); });
    for (auto& lane : m_lanes) {
      Lane* own = lane.get();
      own->thread = std::thread([this, own] { EncodeLoop(*own); });
    }
    return true;
  }

  // Hands the picture to the converters, waiting while too many are on
  // their way; false once an earlier picture failed.
  bool EnqueuePicture(int64_t time, VrMediaSample* sample) {
    auto picture = std::make_unique<Picture>();
    picture->length = sample->GetLength();
    if (auto* own = dynamic_cast<Sample*>(sample)) {
      picture->bytes = own->GetShared();
    } else {
      picture->bytes = SampleBytes(new (std::nothrow) BYTE[picture->length + kInputPadding]);
      if (!picture->bytes) return false;
      std::copy_n(sample->GetBuffer(), picture->length, picture->bytes.get());
    }
    // A picture at the same time as the last one would break the stream.
    int64_t pts = av_rescale_q(time, kSampleTimeBase, m_videoTimeBase);
    if (m_lastVideoPts != AV_NOPTS_VALUE && pts <= m_lastVideoPts) pts = m_lastVideoPts + 1;
    m_lastVideoPts = pts;
    picture->pts = pts;
    std::unique_lock<std::mutex> hold(m_lock);
    m_changed.wait(hold, [this] {
      return m_failed || (static_cast<int>(m_toConvert.size()) < m_convertLimit && m_onTheWay < m_waitingLimit);
    });
    if (m_failed) return false;
    picture->index = m_nextIndex++;
    ++m_onTheWay;
    m_toConvert.push_back(std::move(picture));
    m_changed.notify_all();
    return true;
  }

  void ConvertLoop() {
    VrPictureToYuv converter;
    std::unique_lock<std::mutex> hold(m_lock);
    for (;;) {
      m_changed.wait(hold, [this] { return m_stopping || !m_toConvert.empty(); });
      if (m_stopping) return;
      PicturePtr picture = std::move(m_toConvert.front());
      m_toConvert.pop_front();
      const bool skip = m_failed;
      const int bitsPerPixel = m_videoBitsPerPixel;
      const bool topDown = m_videoTopDown;
      m_changed.notify_all();
      hold.unlock();
      const bool ok = skip || Convert(converter, *picture, bitsPerPixel, topDown);
      picture->bytes.reset();  // the sample's buffer goes back to the pool
      hold.lock();
      if (!ok) m_failed = true;
      picture->converted = true;
      m_converted.emplace(picture->index, std::move(picture));
      // Pictures go to their encoders in order.
      for (auto next = m_converted.find(m_nextDispatch); next != m_converted.end();
           next = m_converted.find(m_nextDispatch)) {
        const int64_t run = next->first / m_runFrames;
        m_lanes[static_cast<size_t>(run % static_cast<int64_t>(m_lanes.size()))]->queue.push_back(
            std::move(next->second));
        m_converted.erase(next);
        ++m_nextDispatch;
      }
      m_changed.notify_all();
    }
  }

  // Converts the picture's rows into planes from the pool (BT.601, limited
  // range).
  bool Convert(VrPictureToYuv& converter, Picture& picture, int bitsPerPixel, bool topDown) {
    const VrMediaStreamProfile& video = m_profile.video;
    const int bytesPerPixel = bitsPerPixel / 8;
    const ptrdiff_t rowBytes = static_cast<ptrdiff_t>(video.width) * bytesPerPixel;
    if (picture.length < static_cast<DWORD>(rowBytes * video.height)) return false;
    picture.frame.reset(av_frame_alloc());
    AVFrame* frame = picture.frame.get();
    if (!frame) return false;
    frame->buf[0] = av_buffer_pool_get(m_planes.get());
    if (!frame->buf[0]) return false;
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = video.width;
    frame->height = video.height;
    uint8_t* base = frame->buf[0]->data;
    base += (kPlaneAlign - reinterpret_cast<uintptr_t>(base) % kPlaneAlign) % kPlaneAlign;
    const size_t luma = static_cast<size_t>(m_lumaStride) * FFALIGN(video.height, 2);
    const size_t chroma = static_cast<size_t>(m_chromaStride) * ((video.height + 1) / 2);
    frame->data[0] = base;
    frame->data[1] = base + luma;
    frame->data[2] = base + luma + chroma;
    frame->linesize[0] = m_lumaStride;
    frame->linesize[1] = frame->linesize[2] = m_chromaStride;
    const BYTE* bytes = picture.bytes.get();
    const BYTE* top = topDown ? bytes : bytes + rowBytes * (video.height - 1);
    return converter.Convert(top, topDown ? rowBytes : -rowBytes, video.width, video.height, bytesPerPixel, frame->data,
                             frame->linesize);
  }

  void EncodeLoop(Lane& lane) {
    std::unique_lock<std::mutex> hold(m_lock);
    for (;;) {
      m_changed.wait(hold, [&] { return m_lanesStopping || !lane.queue.empty(); });
      if (m_lanesStopping) return;
      PicturePtr picture = std::move(lane.queue.front());
      lane.queue.pop_front();
      const bool skip = m_failed;
      hold.unlock();
      const bool ok = skip || Encode(lane, *picture);
      picture.reset();
      hold.lock();
      if (!ok) m_failed = true;
      --m_onTheWay;
      m_changed.notify_all();
    }
  }

  bool Encode(Lane& lane, Picture& picture) {
    AVFrame* frame = picture.frame.get();
    if (!frame) return false;
    const int64_t run = picture.index / m_runFrames;
    frame->pts = m_lanes.size() > 1 ? lane.ownPts++ : picture.pts;
    lane.sent.push_back({run, picture.pts});
    const bool runStarts = m_lanes.size() > 1 && picture.index % m_runFrames == 0;
    // Each run begins with a key frame, where the one encoder would put one.
    frame->pict_type = runStarts ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;
    if (m_analysing)
      return lane.encoder.Send(frame, [&lane](AVPacket*) {
        TakeSent(lane);
        return true;
      });
    if (!lane.encoder.Send(frame, [this, &lane](AVPacket* packet) { return MuxLanePacket(lane, packet); }))
      return false;
    const bool runEnds = m_lanes.size() > 1 && (picture.index + 1) % m_runFrames == 0;
    return !runEnds || FinishRun(run);
  }

  static Lane::Sent TakeSent(Lane& lane) {
    if (lane.sent.empty()) return {0, AV_NOPTS_VALUE};
    const Lane::Sent sent = lane.sent.front();
    lane.sent.pop_front();
    return sent;
  }

  // A packet of the lane's encoder, stamped with its picture's time in the
  // file (the encoders here put out one packet per picture, in order).
  bool MuxLanePacket(Lane& lane, AVPacket* packet) {
    const Lane::Sent sent = TakeSent(lane);
    packet->pts = packet->dts = sent.pts;
    return MuxVideo(sent.run, packet);
  }

  // A run's packets go into the file once every run before it is written;
  // until then they wait.
  bool MuxVideo(int64_t run, AVPacket* packet) {
    std::lock_guard<std::mutex> hold(m_muxLock);
    if (run == m_muxRun) return WriteVideoPacket(packet);
    AVPacket* kept = av_packet_clone(packet);
    if (!kept) return false;
    m_heldPackets[run].emplace_back(kept);
    return true;
  }

  bool FinishRun(int64_t run) {
    std::lock_guard<std::mutex> hold(m_muxLock);
    m_finishedRuns.push_back(run);
    bool ok = true;
    for (;;) {
      auto done = std::find(m_finishedRuns.begin(), m_finishedRuns.end(), m_muxRun);
      if (done == m_finishedRuns.end()) break;
      m_finishedRuns.erase(done);
      ++m_muxRun;
      ok = WriteHeldRun(m_muxRun) && ok;
    }
    return ok;
  }

  // After the last picture: the runs not yet written, in order.
  bool WriteRemainingRuns() {
    std::lock_guard<std::mutex> hold(m_muxLock);
    bool ok = true;
    while (!m_heldPackets.empty()) ok = WriteHeldRun(m_heldPackets.begin()->first) && ok;
    return ok;
  }

  // Called with the mux lock held.
  bool WriteHeldRun(int64_t run) {
    auto held = m_heldPackets.find(run);
    if (held == m_heldPackets.end()) return true;
    bool ok = true;
    for (PacketPtr& packet : held->second) ok = ok && WriteVideoPacket(packet.get());
    m_heldPackets.erase(held);
    return ok;
  }

  // Called with the mux lock held.
  bool WriteVideoPacket(AVPacket* packet) {
    av_packet_rescale_ts(packet, m_videoTimeBase, m_videoStream->time_base);
    packet->stream_index = m_videoStream->index;
    return av_interleaved_write_frame(m_output, packet) == 0;
  }

  bool MuxAudio(AVPacket* packet) {
    std::lock_guard<std::mutex> hold(m_muxLock);
    av_packet_rescale_ts(packet, m_audio.GetContext()->time_base, m_audioStream->time_base);
    packet->stream_index = m_audioStream->index;
    return av_interleaved_write_frame(m_output, packet) == 0;
  }

  // Interleaved 16-bit samples become planar floats waiting for a whole
  // encoder frame.
  bool QueueSound(int64_t time, const BYTE* bytes, DWORD length) {
    const int channels = m_profile.audio.channels;
    const size_t frames = length / (channels * sizeof(int16_t));
    if (m_audioNextPts == AV_NOPTS_VALUE)
      m_audioNextPts = av_rescale_q(time, kSampleTimeBase, m_audio.GetContext()->time_base);
    m_pending.resize(channels);
    const auto* samples = reinterpret_cast<const int16_t*>(bytes);
    constexpr float kScale = 1.0f / 32768.0f;
    for (int c = 0; c < channels; ++c) {
      std::vector<float>& plane = m_pending[c];
      const size_t start = plane.size();
      plane.resize(start + frames);
      float* out = plane.data() + start;
      for (size_t i = 0; i < frames; ++i) out[i] = samples[i * channels + c] * kScale;
    }
    return true;
  }

  // Encodes every whole frame of queued sound; at the end also the rest,
  // padded with silence.
  bool EncodeQueuedSound(bool final) {
    AVCodecContext* context = m_audio.GetContext();
    AVFrame* frame = m_audio.GetFrame();
    const int frameSize = context->frame_size > 0 ? context->frame_size : 1024;
    const int channels = m_profile.audio.channels;
    size_t offset = 0;
    const size_t queued = m_pending.empty() ? 0 : m_pending[0].size();
    while (queued - offset >= static_cast<size_t>(frameSize) || (final && queued > offset)) {
      const size_t take = std::min<size_t>(frameSize, queued - offset);
      frame->format = context->sample_fmt;
      frame->sample_rate = context->sample_rate;
      frame->nb_samples = frameSize;
      if (!frame->data[0]) {
        if (av_channel_layout_copy(&frame->ch_layout, &context->ch_layout) < 0 || av_frame_get_buffer(frame, 0) < 0)
          return false;
      }
      if (av_frame_make_writable(frame) < 0) return false;
      for (int c = 0; c < channels; ++c) {
        auto* plane = reinterpret_cast<float*>(frame->data[c]);
        std::copy_n(m_pending[c].data() + offset, take, plane);
        std::fill(plane + take, plane + frameSize, 0.0f);
      }
      frame->pts = m_audioNextPts;
      m_audioNextPts += frameSize;
      offset += take;
      if (!m_audio.Send(frame, [this](AVPacket* packet) { return MuxAudio(packet); })) return false;
    }
    for (std::vector<float>& plane : m_pending) plane.erase(plane.begin(), plane.begin() + offset);
    return true;
  }

  // Waits until every picture handed over is encoded; false when one failed.
  bool Drain() {
    std::unique_lock<std::mutex> hold(m_lock);
    m_changed.wait(hold, [this] { return m_onTheWay == 0; });
    return !m_failed;
  }

  bool HasFailed() {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_failed;
  }
  void MarkFailed() {
    std::lock_guard<std::mutex> hold(m_lock);
    m_failed = true;
    m_changed.notify_all();
  }
  void ResetFailure() {
    std::lock_guard<std::mutex> hold(m_lock);
    m_failed = false;
  }

  // Ends the encoders' threads; pictures still on their way are dropped.
  void StopLanes() {
    {
      std::lock_guard<std::mutex> hold(m_lock);
      m_lanesStopping = true;
    }
    m_changed.notify_all();
    for (auto& lane : m_lanes)
      if (lane->thread.joinable()) lane->thread.join();
    std::lock_guard<std::mutex> hold(m_lock);
    for (auto& lane : m_lanes) lane->queue.clear();
    m_lanesStopping = false;
  }

  // Ends every thread of the writer; pictures still on their way are
  // dropped.
  void StopThreads() {
    StopLanes();
    {
      std::lock_guard<std::mutex> hold(m_lock);
      m_stopping = true;
    }
    m_changed.notify_all();
    for (std::thread& converter : m_converters) converter.join();
    m_converters.clear();
    std::lock_guard<std::mutex> hold(m_lock);
    m_toConvert.clear();
    m_converted.clear();
    m_onTheWay = 0;
    m_stopping = false;
  }

  void CloseOutput() {
    if (m_output) {
      if (m_output->pb) avio_closep(&m_output->pb);
      avformat_free_context(m_output);
      m_output = nullptr;
    }
    m_videoStream = m_audioStream = nullptr;
    m_lanes.clear();
    m_heldPackets.clear();
    m_audio = Encoder{};
  }

  VrMediaProfile m_profile;
  bool m_hasProfile = false;
  DWORD m_passes[2] = {0, 0};
  int m_videoBitsPerPixel = 24;
  bool m_videoTopDown = false;
  int m_parallelWanted = g_defaultParallelEncoders;
  std::string m_path;
  AVFormatContext* m_output = nullptr;
  AVStream* m_videoStream = nullptr;
  AVStream* m_audioStream = nullptr;
  AVRational m_videoTimeBase{1, 1};
  bool m_started = false;
  bool m_headerWritten = false;
  bool m_analysing = false;
  std::string m_videoStats;
  Encoder m_audio;
  int64_t m_lastVideoPts = AV_NOPTS_VALUE;
  int64_t m_audioNextPts = AV_NOPTS_VALUE;
  std::vector<std::vector<float>> m_pending;
  SamplePool m_pool;

  // The pictures' way: converters turn them into planes, in any order; they
  // go to the encoders in order, a run of key-frame spacing to each encoder
  // in turn (one encoder: all). Everything here is guarded by m_lock; an
  // encoder and its queue belong to its thread while it runs.
  std::vector<std::unique_ptr<Lane>> m_lanes;
  std::vector<std::thread> m_converters;
  BufferPoolPtr m_planes;
  size_t m_pictureBytes = 0;
  int m_lumaStride = 0;
  int m_chromaStride = 0;
  int64_t m_runFrames = std::numeric_limits<int64_t>::max();
  std::mutex m_lock;
  std::condition_variable m_changed;
  std::deque<PicturePtr> m_toConvert;
  std::map<int64_t, PicturePtr> m_converted;
  int64_t m_nextIndex = 0;
  int64_t m_nextDispatch = 0;
  int m_onTheWay = 0;  // handed over, not yet encoded
  int m_convertLimit = 1;
  int m_waitingLimit = 1;
  bool m_failed = false;
  bool m_stopping = false;       // the converters end
  bool m_lanesStopping = false;  // the encoders' threads end

  // The file: runs are written in order, each once the runs before it are.
  std::mutex m_muxLock;
  int64_t m_muxRun = 0;
  std::map<int64_t, std::vector<PacketPtr>> m_heldPackets;
  std::vector<int64_t> m_finishedRuns;
};

}  // namespace

void VrMediaWriter::SetDefaultParallelEncoders(int encoders) { g_defaultParallelEncoders = std::max(0, encoders); }

std::unique_ptr<VrMediaWriter> VrMediaWriter::Create() {
  // The encoders' notes on their settings are of no use to the user.
  av_log_set_level(AV_LOG_ERROR);
  return std::make_unique<FfmpegMediaWriter>();
}
