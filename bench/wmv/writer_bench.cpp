// The Windows Media export engine writing a show whose frames cost nothing
// to render (copies of one prepared picture), against FFmpeg converting and
// encoding the same raw frames with the same settings in the same run: the
// encoder-only limit of an export. 1280 x 720, 25 fps, 2 Mbit/s wmv2 and
// 128 kbit/s wmav2, 5 seconds.
#include <benchmark/benchmark.h>
#include <unistd.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libswscale/swscale.h>
}

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "plugins/wmv/wmv_exporter.h"

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr int kFps = 25;
constexpr int kSeconds = 5;
constexpr int kRate = 44100;
constexpr int64_t kBitRate = 2000000;
constexpr int64_t kAudioBitRate = 128000;
constexpr int64_t kTicksPerSecond = 27000000;

const char16_t kProfile[] =
    u"profile Bench\n"
    u"video codec=wmv2 width=1280 height=720 fps=25 bitrate=2000000 buffer=5000 keyframe=5000\n"
    u"audio codec=wmav2 rate=44100 channels=2 bitrate=128000\n";

// One picture with detail (a gradient under a texture), shifted per frame.
std::vector<uint8_t> MakePicture() {
  std::vector<uint8_t> picture(static_cast<size_t>(kWidth) * kHeight * 4);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      uint8_t* p = &picture[(static_cast<size_t>(y) * kWidth + x) * 4];
      uint32_t h = static_cast<uint32_t>(x * 73856093u ^ y * 19349663u);
      h ^= h >> 13;
      p[0] = static_cast<uint8_t>(x * 255 / kWidth);
      p[1] = static_cast<uint8_t>(y * 255 / kHeight / 2 + (h & 0x3F));
      p[2] = static_cast<uint8_t>(255 - x * 255 / kWidth);
      p[3] = 255;
    }
  return picture;
}

class PreparedSource : public PLGExportSource {
 public:
  explicit PreparedSource(const std::vector<uint8_t>& picture) : m_picture(picture) {}
  int GetAudio(PLGAudioRequest* request) override {
    auto* out = static_cast<int16_t*>(request->data);
    for (uint32_t i = 0; i < request->frameCount; ++i) {
      const auto v = static_cast<int16_t>(8000 * std::sin(2 * M_PI * 440 * double(request->position + i) / kRate));
      out[2 * i] = out[2 * i + 1] = v;
    }
    return 1;
  }
  int GetVideoFrame(PLGVideoRequest* request) override {
    const int shift = static_cast<int>(request->time * 8 / kTicksPerSecond) * 4;  // moves 32 px a second
    for (int y = 0; y < kHeight; ++y)
      std::memcpy(request->image.pixels + static_cast<ptrdiff_t>(y) * request->image.stride,
                  &m_picture[(static_cast<size_t>(y) * kWidth + (shift % 64)) * 4], (kWidth - 64) * 4);
    return 1;
  }
  int GetProjectName(PLGString*) override { return 1; }
  int64_t GetDuration() override { return kSeconds * kTicksPerSecond; }
  double GetAspectRatio() override { return 16.0 / 9.0; }
  void SetPasses(int, int) override {}

 private:
  const std::vector<uint8_t>& m_picture;
};

void BM_WmvExport(benchmark::State& state) {
  const std::vector<uint8_t> picture = MakePicture();
  WmvPreset preset;
  std::memcpy(preset.GetProfileData(), kProfile, sizeof kProfile);
  const std::string path = "/tmp/wmv_bench_" + std::to_string(getpid()) + ".wmv";
  for (auto _ : state) {
    PreparedSource source(picture);
    CWmvExporter exporter;
    WmvExportJob job;
    WmvExportStatus status;
    std::snprintf(job.outputPath, sizeof job.outputPath, "%s", path.c_str());
    if (!exporter.RunExport(&source, job, &preset, status)) state.SkipWithError("export failed");
  }
  std::remove(path.c_str());
  state.counters["fps"] = benchmark::Counter(double(kFps * kSeconds) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_WmvExport)->Unit(benchmark::kMillisecond)->UseRealTime();

// The limit: FFmpeg alone converting and encoding the same raw frames and sound.
void BM_FfmpegEncodeOnly(benchmark::State& state) {
  const std::vector<uint8_t> picture = MakePicture();
  std::vector<uint8_t> frameBuffer(picture.size());
  std::vector<int16_t> sound(static_cast<size_t>(kRate) * 2);
  for (auto _ : state) {
    const AVCodec* videoCodec = avcodec_find_encoder_by_name("wmv2");
    AVCodecContext* video = avcodec_alloc_context3(videoCodec);
    video->width = kWidth;
    video->height = kHeight;
    video->pix_fmt = AV_PIX_FMT_YUV420P;
    video->time_base = {1, kFps};
    video->bit_rate = kBitRate;
    video->rc_max_rate = kBitRate;
    video->rc_buffer_size = static_cast<int>(kBitRate * 5);
    video->gop_size = kFps * 5;
    avcodec_open2(video, videoCodec, nullptr);
    const AVCodec* audioCodec = avcodec_find_encoder_by_name("wmav2");
    AVCodecContext* audio = avcodec_alloc_context3(audioCodec);
    audio->sample_fmt = AV_SAMPLE_FMT_FLTP;
    audio->sample_rate = kRate;
    av_channel_layout_default(&audio->ch_layout, 2);
    audio->bit_rate = kAudioBitRate;
    audio->time_base = {1, kRate};
    avcodec_open2(audio, audioCodec, nullptr);
    SwsContext* scale = sws_getContext(kWidth, kHeight, AV_PIX_FMT_BGR24, kWidth, kHeight, AV_PIX_FMT_YUV420P,
                                       SWS_BILINEAR | SWS_ACCURATE_RND, nullptr, nullptr, nullptr);
    AVFrame* frame = av_frame_alloc();
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = kWidth;
    frame->height = kHeight;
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
    for (int f = 0; f < kFps * kSeconds; ++f) {
      // The raw frame as the engine hands it over: bottom-up 24-bit rows.
      const uint8_t* rows[1] = {picture.data()};
      const int strides[1] = {kWidth * 3};
      av_frame_make_writable(frame);
      sws_scale(scale, rows, strides, 0, kHeight, frame->data, frame->linesize);
      frame->pts = f;
      avcodec_send_frame(video, frame);
      drain(video);
      while (audioPts < static_cast<int64_t>(f + 1) * kRate / kFps) {
        av_frame_make_writable(samples);
        for (int c = 0; c < 2; ++c)
          for (int i = 0; i < samples->nb_samples; ++i)
            reinterpret_cast<float*>(samples->data[c])[i] = sound[i % kRate] / 32768.0f;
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
  state.counters["fps"] = benchmark::Counter(double(kFps * kSeconds) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FfmpegEncodeOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
