// The preview's render-ahead pool: a frame ring whose workers render the
// source at the frame rate. While the ring is well filled every frame period
// is rendered; when it runs low the pool jumps ahead in time and asks for
// draft frames, so playback keeps pace with the clock.
#pragma once

#include <chrono>

#include "playback/frame_ring.h"

class CPreviewSource;

// Told when a frame's render failed (on the worker's thread).
class CRenderFailureSink {
 public:
  virtual ~CRenderFailureSink() = default;
  virtual void OnRenderFailed() = 0;
};

class CFrameRenderPool : public CFrameRing {
 public:
  static constexpr int kFullRing = 18;       // ready frames at which every period is rendered
  static constexpr int kPrerollFrames = 20;  // what the engine asks the pre-roll for
  static constexpr int kEngineBuffers = 30;
  // The pre-roll is over this long after the first frame is ready, however
  // few frames there are.
  static constexpr std::chrono::milliseconds kPrerollPatience{250};
  // After the pre-roll, the one-period step lasts until the ring is full
  // once, at most this long.
  static constexpr std::chrono::milliseconds kPrerollGrace{1000};

  // Starts the workers at once; the first frame is at `start`. Frame times
  // never pass `length`.
  CFrameRenderPool(const TPLImage& format, int workers, int buffers, ClTime start, ClTime length, double fps,
                   CPreviewSource* source, const TPLImage* mask, CRenderFailureSink* sink);
  ~CFrameRenderPool() override;

  // Returns once min(frames, buffers) frames are ready, or once one is ready
  // and kPrerollPatience has passed.
  void Preroll(int frames);

  // One frame period in ticks.
  static int64_t PeriodTicks(double fps);
  // The step to the next frame time and its draft flag for a ready count,
  // once the pre-roll is over.
  static int64_t StepFor(int readyCount, int64_t period, int* draft);

 protected:
  Job AssignJob(int sequence) override;
  int RenderFrame(const Job& job, ClFrame* frame) override;

 private:
  void DrawFillGauge(ClBitmap& image, int readyCount);

  ClTime m_length;
  int64_t m_period;
  ClTime m_lastTime;  // the time of the last job handed out
  CPreviewSource* m_source;
  const TPLImage* m_mask;
  CRenderFailureSink* m_sink;
  // Written by Preroll (the end time first, then the flag); read by the
  // workers under the job lock.
  std::atomic<int> m_preroll{1};
  std::atomic<int> m_graceOver{0};
  std::chrono::steady_clock::time_point m_prerollEnd;
  int m_internalMode;
};
