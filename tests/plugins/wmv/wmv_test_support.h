// A fake export source, a recording host and the engine's run for the
// plug-in's tests.
#pragma once

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "plugin_api/plugin_contract.h"
#include "plugins/wmv/plg_module.h"
#include "plugins/wmv/wmv_exporter.h"

namespace wmvtest {

constexpr int64_t kTicksPerSecond = 27000000;

// A show of known pictures and sound: a gradient that drifts with time
// (optionally under a fine moving texture that costs bits to code) and a
// 440 Hz tone. Records every request in order.
class FakeSource : public PLGExportSource {
 public:
  explicit FakeSource(double seconds, double aspect = 4.0 / 3.0, bool detail = false)
      : m_duration(static_cast<int64_t>(seconds * kTicksPerSecond)), m_aspect(aspect), m_detail(detail) {}

  struct Request {
    bool audio;
    int64_t time;     // frame time in ticks, or first sample frame
    uint32_t frames;  // sample frames of an audio request
  };

  // The picture at a time, as B,G,R,A bytes of top-down rows.
  static void Draw(uint8_t* pixels, int width, int height, int stride, int64_t time, bool detail) {
    const int shift = static_cast<int>(time * 40 / kTicksPerSecond);  // drifts 40 pixels a second
    for (int y = 0; y < height; ++y) {
      uint8_t* row = pixels + static_cast<ptrdiff_t>(y) * stride;
      for (int x = 0; x < width; ++x) {
        uint8_t* p = row + x * 4;
        p[0] = static_cast<uint8_t>(((x + shift) * 255 / width) % 256);
        p[1] = static_cast<uint8_t>(y * 255 / height);
        p[2] = static_cast<uint8_t>(255 - x * 255 / width);
        p[3] = 255;
        if (detail) {
          uint32_t h = static_cast<uint32_t>((x / 2 + shift) * 73856093u ^ (y / 2) * 19349663u);
          h ^= h >> 13;
          p[1] = static_cast<uint8_t>(p[1] / 2 + (h & 0x7F));
        }
      }
    }
  }

  int GetAudio(PLGAudioRequest* request) override {
    requests.push_back({true, request->position, request->frameCount});
    const ClSampleFormat& f = request->format;
    if (f.bitsPerSample != 16) return 0;
    auto* out = static_cast<int16_t*>(request->data);
    for (uint32_t i = 0; i < request->frameCount; ++i) {
      const double t = static_cast<double>(request->position + i) / f.samplesPerSecond;
      const auto v = static_cast<int16_t>(10000 * std::sin(2 * M_PI * 440 * t));
      for (int c = 0; c < f.channels; ++c) out[i * f.channels + c] = v;
    }
    return 1;
  }
  int GetVideoFrame(PLGVideoRequest* request) override {
    requests.push_back({false, request->time, 0});
    if (cancelAfter >= 0 && VideoRequests() > cancelAfter) return 0;
    const TPLImage& image = request->image;
    if (image.format != TPL_FORMAT_BGRA) return 0;
    Draw(image.pixels, image.width, image.height, image.stride, request->time, m_detail);
    // A show that takes its time, so that a test can act while it is exported.
    if (framePause.count() > 0) std::this_thread::sleep_for(framePause);
    return 1;
  }
  int GetProjectName(PLGString* name) override { return name->Assign("Fake show") ? 1 : 0; }
  int64_t GetDuration() override { return m_duration; }
  double GetAspectRatio() override { return m_aspect; }
  void SetPasses(int passIndex, int passCount) override { passes.push_back(passIndex * 10 + passCount); }

  int VideoRequests() const {
    int n = 0;
    for (const Request& r : requests) n += !r.audio;
    return n;
  }

  std::vector<Request> requests;
  std::vector<int> passes;
  int cancelAfter = -1;
  std::chrono::milliseconds framePause{0};

 private:
  int64_t m_duration;
  double m_aspect;
  bool m_detail;
};

// The host the plug-in reports to.
class RecordingHost : public PLGHost {
 public:
  HWND GetWindow() override { return nullptr; }
  int MessageBox(unsigned flags, const char* text) override {
    boxes.push_back({flags, text ? text : ""});
    return 1;
  }
  struct Box {
    unsigned flags;
    std::string text;
  };
  std::vector<Box> boxes;
};

// The plug-in's module object inside the test program.
class TestModule : public CPlgModuleBase {};

inline std::string TempFolder(const char* name) {
  const char* dir = std::getenv("TMPDIR");
  return std::string(dir ? dir : "/tmp") + "/" + std::to_string(getpid()) + "_" + name;
}

// Runs the exporter's engine over the source with the preset into the
// path, as its wizard starts it; the exporter's result.
inline int RunExportTo(CWmvExporter& exporter, PLGExportSource& source, WmvPreset* preset, const std::string& path,
                       WmvExportStatus& status) {
  WmvExportJob job;
  std::snprintf(job.outputPath, sizeof job.outputPath, "%s", path.c_str());
  job.exporter = &exporter;
  job.source = &source;
  job.status = &status;
  return exporter.RunExport(&source, job, preset, status);
}

inline int RunExportTo(CWmvExporter& exporter, PLGExportSource& source, WmvPreset* preset, const std::string& path) {
  WmvExportStatus status;
  return RunExportTo(exporter, source, preset, path, status);
}

}  // namespace wmvtest
