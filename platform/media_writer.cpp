#include "platform/media_writer.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "platform/media_profile.h"
#include "platform/native_path.h"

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
// Bytes after a sample's end that the converters may read (their vector
// loads run past the end of a row, and the first row of a bottom-up
// picture is the last in memory).
constexpr DWORD kInputPadding = 64;
// Samples waiting for the encoding thread: enough to keep it busy while the
// caller prepares the next picture, few enough to bound the memory.
constexpr size_t kMaxQueuedSamples = 4;
// Buffers kept for the next samples: the queue's, the one being encoded and
// the one being filled.
constexpr size_t kPooledBuffers = kMaxQueuedSamples + 2;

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
        if (shelf->buffers.size() < kPooledBuffers) shelf->buffers.emplace_back(size, std::move(back));
      }
    });
  }

 private:
  struct Shelf {
    std::mutex lock;
    std::vector<std::pair<DWORD, std::unique_ptr<BYTE[]>>> buffers;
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
struct ScaleFree {
  void operator()(SwsContext* context) const { sws_freeContext(context); }
};
using CodecContextPtr = std::unique_ptr<AVCodecContext, CodecContextFree>;
using FramePtr = std::unique_ptr<AVFrame, FrameFree>;
using PacketPtr = std::unique_ptr<AVPacket, PacketFree>;
using ScalePtr = std::unique_ptr<SwsContext, ScaleFree>;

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

class FfmpegMediaWriter final : public VrMediaWriter {
 public:
  ~FfmpegMediaWriter() override {
    StopWorker();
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
      format->height = video.height;
      format->bitsPerPixel = static_cast<uint16_t>(video.bitsPerPixel);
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

  bool BeginWriting() override {
    if (!m_hasProfile || m_path.empty() || m_output) return false;
    if (avformat_alloc_output_context2(&m_output, nullptr, "asf", m_path.c_str()) < 0 || !m_output) return false;
    if (avio_open(&m_output->pb, m_path.c_str(), AVIO_FLAG_WRITE) < 0) {
      avformat_free_context(m_output);
      m_output = nullptr;
      return false;
    }
    return true;
  }

  bool BeginPreprocessingPass(DWORD input, DWORD) override {
    if (!m_output || m_started || input != kInputVideo || m_passes[input] == 0 || m_analysis.IsOpen()) return false;
    return m_analysis.Open(MakeVideoContext(m_profile.video, 1, {})) && PrepareVideoFrame(m_analysis);
  }

  bool PreprocessSample(DWORD input, int64_t time, DWORD, VrMediaSample* sample) override {
    if (input != kInputVideo || !m_analysis.IsOpen() || !sample) return false;
    return Enqueue(kJobAnalysis, time, sample);
  }

  bool EndPreprocessingPass(DWORD input, DWORD) override {
    if (input != kInputVideo || !m_analysis.IsOpen()) return false;
    if (!Drain()) {
      m_analysis = Encoder{};
      return false;
    }
    const bool flushed = m_analysis.Send(nullptr, [](AVPacket*) { return true; });
    m_videoStats = m_analysis.GetStats();
    m_analysis = Encoder{};
    return flushed && !m_videoStats.empty();
  }

  std::unique_ptr<VrMediaSample> AllocateSample(DWORD size) override {
    auto sample = std::make_unique<Sample>(size, m_pool.Take(size));
    if (!sample->IsValid()) return nullptr;
    return sample;
  }

  bool WriteSample(DWORD input, int64_t time, DWORD, VrMediaSample* sample) override {
    if (!sample || input >= GetInputCount() || m_analysis.IsOpen() || !StartFinalPass()) return false;
    return Enqueue(input == kInputVideo ? kJobVideo : kJobAudio, time, sample);
  }

  bool EndWriting() override {
    if (!m_output) return false;
    bool ok = Drain();
    StopWorker();
    ok = ok && !m_analysis.IsOpen() && StartFinalPass();
    if (ok && m_audio.IsOpen()) ok = EncodeQueuedSound(true);
    if (ok) ok = m_video.Send(nullptr, [this](AVPacket* packet) { return WritePacket(kInputVideo, packet); });
    if (ok && m_audio.IsOpen()) ok = m_audio.Send(nullptr, [this](AVPacket* packet) { return WritePacket(1, packet); });
    if (ok) ok = av_write_trailer(m_output) == 0;
    CloseOutput();
    return ok;
  }

 private:
  bool PrepareVideoFrame(Encoder& encoder) {
    AVFrame* frame = encoder.GetFrame();
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = m_profile.video.width;
    frame->height = m_profile.video.height;
    return av_frame_get_buffer(frame, 0) == 0;
  }

  // Converts the bottom-up picture of the sample into the encoder's frame
  // (BT.601, limited range) and encodes it.
  template <class Sink>
  bool EncodePicture(Encoder& encoder, int64_t time, const BYTE* bytes, DWORD length, Sink&& sink) {
    const VrMediaStreamProfile& video = m_profile.video;
    const int bytesPerPixel = video.bitsPerPixel / 8;
    if (video.bitsPerPixel != 24 && video.bitsPerPixel != 32) return false;
    const int rowBytes = video.width * bytesPerPixel;
    if (length < static_cast<DWORD>(rowBytes * video.height)) return false;
    if (!m_scale) {
      const AVPixelFormat source = bytesPerPixel == 3 ? AV_PIX_FMT_BGR24 : AV_PIX_FMT_BGRA;
      m_scale.reset(sws_getContext(video.width, video.height, source, video.width, video.height, AV_PIX_FMT_YUV420P,
                                   SWS_BILINEAR | SWS_ACCURATE_RND, nullptr, nullptr, nullptr));
      if (!m_scale) return false;
      const int* bt601 = sws_getCoefficients(SWS_CS_ITU601);
      constexpr int kUnit = 1 << 16;
      sws_setColorspaceDetails(m_scale.get(), bt601, 1, bt601, 0, 0, kUnit, kUnit);
    }
    AVFrame* frame = encoder.GetFrame();
    if (av_frame_make_writable(frame) < 0) return false;
    const uint8_t* rows[1] = {bytes + static_cast<ptrdiff_t>(rowBytes) * (video.height - 1)};
    const int strides[1] = {-rowBytes};
    sws_scale(m_scale.get(), rows, strides, 0, video.height, frame->data, frame->linesize);
    frame->pts = av_rescale_q(time, kSampleTimeBase, encoder.GetContext()->time_base);
    // A picture at the same time as the last one would break the stream.
    if (encoder.GetContext() == m_video.GetContext()) {
      if (m_lastVideoPts != AV_NOPTS_VALUE && frame->pts <= m_lastVideoPts) frame->pts = m_lastVideoPts + 1;
      m_lastVideoPts = frame->pts;
    }
    return encoder.Send(frame, sink);
  }

  // Opens the final encoders and the file's streams at the first write.
  bool StartFinalPass() {
    if (m_started) return m_headerWritten;
    m_started = true;
    if (!m_output) return false;
    const bool twoPass = !m_videoStats.empty();
    if (!m_video.Open(MakeVideoContext(m_profile.video, twoPass ? 2 : 0, m_videoStats)) || !PrepareVideoFrame(m_video))
      return false;
    if (m_profile.audio.present && !m_audio.Open(MakeAudioContext(m_profile.audio))) return false;
    for (Encoder* encoder : {&m_video, &m_audio}) {
      if (!encoder->IsOpen()) continue;
      AVStream* stream = avformat_new_stream(m_output, nullptr);
      if (!stream || avcodec_parameters_from_context(stream->codecpar, encoder->GetContext()) < 0) return false;
      stream->time_base = encoder->GetContext()->time_base;
      m_streams.push_back(stream);
    }
    m_headerWritten = avformat_write_header(m_output, nullptr) >= 0;
    return m_headerWritten;
  }

  bool WritePacket(DWORD input, AVPacket* packet) {
    AVStream* stream = m_streams[input];
    const Encoder& encoder = input == kInputVideo ? m_video : m_audio;
    av_packet_rescale_ts(packet, encoder.GetContext()->time_base, stream->time_base);
    packet->stream_index = stream->index;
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
      if (!m_audio.Send(frame, [this](AVPacket* packet) { return WritePacket(1, packet); })) return false;
    }
    for (std::vector<float>& plane : m_pending) plane.erase(plane.begin(), plane.begin() + offset);
    return true;
  }

  enum JobKind { kJobAnalysis, kJobVideo, kJobAudio };
  struct Job {
    JobKind kind;
    int64_t time;
    SampleBytes bytes;
    DWORD length;
  };

  // Hands the sample to the encoding thread (started on first use), waiting
  // while the queue is full; false once an earlier sample failed.
  bool Enqueue(JobKind kind, int64_t time, VrMediaSample* sample) {
    Job job{kind, time, nullptr, sample->GetLength()};
    if (auto* own = dynamic_cast<Sample*>(sample)) {
      job.bytes = own->GetShared();
    } else {
      job.bytes = SampleBytes(new (std::nothrow) BYTE[job.length + kInputPadding]);
      if (!job.bytes) return false;
      std::copy_n(sample->GetBuffer(), job.length, job.bytes.get());
    }
    std::unique_lock<std::mutex> lock(m_queueLock);
    if (!m_worker.joinable()) m_worker = std::thread([this] { WorkLoop(); });
    m_queueChanged.wait(lock, [this] { return m_jobs.size() < kMaxQueuedSamples || m_failed; });
    if (m_failed) return false;
    m_jobs.push_back(std::move(job));
    m_queueChanged.notify_all();
    return true;
  }

  void WorkLoop() {
    std::unique_lock<std::mutex> lock(m_queueLock);
    for (;;) {
      m_queueChanged.wait(lock, [this] { return !m_jobs.empty() || m_stopping; });
      if (m_jobs.empty()) return;
      Job job = std::move(m_jobs.front());
      m_jobs.pop_front();
      const bool skip = m_failed;
      m_busy = true;
      m_queueChanged.notify_all();
      lock.unlock();
      const bool ok = skip || Process(job);
      job.bytes.reset();
      lock.lock();
      m_busy = false;
      if (!ok) m_failed = true;
      m_queueChanged.notify_all();
    }
  }

  bool Process(const Job& job) {
    const BYTE* bytes = job.bytes.get();
    switch (job.kind) {
      case kJobAnalysis:
        return EncodePicture(m_analysis, job.time, bytes, job.length, [](AVPacket*) { return true; });
      case kJobVideo:
        return EncodePicture(m_video, job.time, bytes, job.length,
                             [this](AVPacket* packet) { return WritePacket(kInputVideo, packet); });
      case kJobAudio:
        return QueueSound(job.time, bytes, job.length) && EncodeQueuedSound(false);
    }
    return false;
  }

  // Waits until every queued sample is encoded; false when one failed.
  bool Drain() {
    std::unique_lock<std::mutex> lock(m_queueLock);
    m_queueChanged.wait(lock, [this] { return m_jobs.empty() && !m_busy; });
    return !m_failed;
  }

  void StopWorker() {
    {
      std::lock_guard<std::mutex> lock(m_queueLock);
      m_stopping = true;
    }
    m_queueChanged.notify_all();
    if (m_worker.joinable()) m_worker.join();
    std::lock_guard<std::mutex> lock(m_queueLock);
    m_stopping = false;
  }

  void CloseOutput() {
    if (m_output) {
      if (m_output->pb) avio_closep(&m_output->pb);
      avformat_free_context(m_output);
      m_output = nullptr;
    }
    m_streams.clear();
    m_video = Encoder{};
    m_audio = Encoder{};
    m_analysis = Encoder{};
  }

  VrMediaProfile m_profile;
  bool m_hasProfile = false;
  DWORD m_passes[2] = {0, 0};
  std::string m_path;
  AVFormatContext* m_output = nullptr;
  std::vector<AVStream*> m_streams;
  bool m_started = false;
  bool m_headerWritten = false;
  Encoder m_analysis;
  std::string m_videoStats;
  Encoder m_video;
  Encoder m_audio;
  ScalePtr m_scale;
  int64_t m_lastVideoPts = AV_NOPTS_VALUE;
  int64_t m_audioNextPts = AV_NOPTS_VALUE;
  std::vector<std::vector<float>> m_pending;

  // The encoding thread and its queue; everything above is used by that
  // thread alone while it runs, and by the caller's thread once it is idle.
  std::thread m_worker;
  SamplePool m_pool;
  std::mutex m_queueLock;
  std::condition_variable m_queueChanged;
  std::deque<Job> m_jobs;
  bool m_busy = false;
  bool m_failed = false;
  bool m_stopping = false;
};

}  // namespace

std::unique_ptr<VrMediaWriter> VrMediaWriter::Create() {
  // The encoders' notes on their settings are of no use to the user.
  av_log_set_level(AV_LOG_ERROR);
  return std::make_unique<FfmpegMediaWriter>();
}
