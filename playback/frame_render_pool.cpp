#include "playback/frame_render_pool.h"

#include <chrono>
#include <cmath>

#include "core/registry_access.h"
#include "platform/thread.h"
#include "playback/corner_mark.h"
#include "playback/preview_source.h"

namespace {

constexpr DWORD kPrerollPollMs = 3;

// Fill ratios of the ring and the step each allows, in frame periods.
struct StepRow {
  double aboveRatio;
  double multiplier;
};
constexpr StepRow kSteps[] = {{0.8, 1.25}, {0.6, 1.65}, {0.4, 2.25}, {0.2, 5.0}};
constexpr double kEmptyMultiplier = 10.0;
// At or below this fill ratio frames are drafts.
constexpr double kDraftRatio = 0.6;

// The internal fill gauge: rows 9 to 12 from a fifth of the width, two
// fifths long; white outline, black fill from the left.
constexpr int kGaugeTop = 9;
constexpr int kGaugeBottom = 12;
constexpr double kGaugeStart = 0.2;
constexpr double kGaugeLength = 0.4;
constexpr uint32_t kGaugeOn = 0x00000000u;
constexpr uint32_t kGaugeOff = 0x00FFFFFFu;

}  // namespace

CFrameRenderPool::CFrameRenderPool(const TPLImage& format, int workers, int buffers, ClTime start, ClTime length,
                                   double fps, CPreviewSource* source, const TPLImage* mask, CRenderFailureSink* sink)
    : CFrameRing(format, workers, buffers),
      m_length(length),
      m_period(PeriodTicks(fps)),
      m_lastTime(start),
      m_source(source),
      m_mask(mask),
      m_sink(sink),
      m_internalMode(IsInternalMode() ? 1 : 0) {
  Start();
}

CFrameRenderPool::~CFrameRenderPool() { Stop(); }

int64_t CFrameRenderPool::PeriodTicks(double fps) {
  return static_cast<int64_t>(static_cast<double>(ClTime::kTicksPerSecond) / fps + 0.5);
}

int64_t CFrameRenderPool::StepFor(int readyCount, int64_t period, int* draft) {
  if (readyCount >= kFullRing) {
    *draft = 0;
    return period;
  }
  const double ratio = static_cast<double>(readyCount) / kFullRing;
  *draft = ratio <= kDraftRatio ? 1 : 0;
  double multiplier = kEmptyMultiplier;
  for (const StepRow& row : kSteps) {
    if (ratio > row.aboveRatio) {
      multiplier = row.multiplier;
      break;
    }
  }
  return static_cast<int64_t>(multiplier * static_cast<double>(period) + 0.5);
}

void CFrameRenderPool::Preroll(int frames) {
  const int wanted = std::min(frames, GetBufferCount());
  std::chrono::steady_clock::time_point firstReady{};
  for (;;) {
    const int ready = GetReadyCount();
    if (ready >= wanted) break;
    const auto now = std::chrono::steady_clock::now();
    if (ready > 0) {
      if (firstReady == std::chrono::steady_clock::time_point{}) firstReady = now;
      if (now - firstReady >= kPrerollPatience) break;
    }
    Sleep(kPrerollPollMs);  // serves the window layer on the user-interface thread
  }
  // Not under the job lock: a worker may hold it while it waits for a
  // buffer. The end time is published by the flag.
  m_prerollEnd = std::chrono::steady_clock::now();
  m_preroll.store(0);
}

CFrameRing::Job CFrameRenderPool::AssignJob(int sequence) {
  Job job;
  if (sequence > 0) {
    int64_t step = m_period;
    const int ready = GetReadyCount();
    bool adaptive = !m_preroll.load();
    if (adaptive && !m_graceOver.load()) {
      // Right after the pre-roll the ring refills at full rate for a while.
      if (ready >= kFullRing || std::chrono::steady_clock::now() - m_prerollEnd >= kPrerollGrace)
        m_graceOver.store(1);
      else
        adaptive = false;
    }
    if (adaptive) step = StepFor(ready, m_period, &job.draft);
    m_lastTime += ClTime(step);
  }
  job.time = m_lastTime > m_length ? m_length : m_lastTime;
  return job;
}

int CFrameRenderPool::RenderFrame(const Job& job, ClFrame* frame) {
  if (!frame) return 0;
  const ClBitmap full = frame->GetImage();
  ClSceneRenderRequest request;
  request.frame = frame;
  request.draft = job.draft;
  // A frame never waits for a picture to load: it is drawn from the
  // thumbnail and marked meanwhile.
  request.requester = 1;
  bool failed = false;
  try {
    m_source->LetterboxFit(frame);
    m_source->Render(&request);
  } catch (...) {
    failed = true;
  }
  // The bars stay in the buffer; the frame views all of it again.
  frame->SetImage(full, FRAME_FULL);
  if (m_internalMode) DrawFillGauge(frame->GetImage(), GetReadyCount());
  frame->SetTime(job.time);
  if (request.degraded) MixCornerMark(full, m_mask);
  if (failed && m_sink) m_sink->OnRenderFailed();
  return request.degraded ? 1 : 0;
}

void CFrameRenderPool::DrawFillGauge(ClBitmap& image, int readyCount) {
  const int w = image.width;
  const int x0 = static_cast<int>(kGaugeStart * w);
  const int length = static_cast<int>(kGaugeLength * w);
  const int level = x0 + static_cast<int>(static_cast<double>(readyCount) / kFullRing * length);
  if (image.format != TPL_FORMAT_BGRA || image.height <= kGaugeBottom || x0 + length > w) return;
  for (int y = kGaugeTop; y <= kGaugeBottom; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(image.pixels + static_cast<ptrdiff_t>(y) * image.stride);
    const int threshold = (y == kGaugeTop || y == kGaugeBottom) ? 0 : level;
    for (int x = x0; x < x0 + length; ++x) row[x] = x < threshold ? kGaugeOn : kGaugeOff;
  }
}
