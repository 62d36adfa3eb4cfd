// The clock and pacing core of the preview. It plays one frame source into
// one display window: while playing, a render pool renders ahead and each
// Tick takes the next finished frame, drops late ones and presents a frame
// when the clock reaches its time; while stopped, a thread of its own
// renders the source's current position whenever a redraw is asked for.
//
// The derived player supplies the window timers and the message to the
// user-interface thread and receives the notifications. Its destructor
// calls Shutdown before anything of it goes: the engine's own destructor
// makes no virtual call.
//
// Locks, always taken in this order: display, state, then window or redraw
// flag; the pool lock is taken inside the state lock. All are re-entrant.
#pragma once

#include <atomic>
#include <cstdint>

#include "core/sync.h"
#include "core/time.h"
#include "imaging/bitmap.h"
#include "platform/serving_waits.h"
#include "playback/frame_render_pool.h"

class COverlayWnd;
class CPreviewSource;

class ClPlayerEngine : public CRenderFailureSink {
 public:
  static constexpr uint32_t TIMER_PREVIEW_PLAY = 0x6870706D;    // "hppm"
  static constexpr uint32_t TIMER_PREVIEW_REDRAW = 0x68707372;  // "hpsr"
  static constexpr uint32_t kRedrawRetryMs = 35;
  // The soundtrack's play flags of a preview.
  static constexpr int kSoundtrackPlayFlags = 7;
  // Frames within this of the clock are on time.
  static constexpr double kLateSeconds = 0.002;
  static constexpr int kMaxDropsPerTick = 3;
  // Late frames are dropped only while this many finished frames remain.
  static constexpr int kMinReadyToDrop = 4;

  explicit ClPlayerEngine(uint16_t maskBitmapId);
  ~ClPlayerEngine() override;
  ClPlayerEngine(const ClPlayerEngine&) = delete;
  ClPlayerEngine& operator=(const ClPlayerEngine&) = delete;

  // Notifications and host services.
  void OnRenderFailed() override = 0;
  virtual void OnPositionChanged() = 0;
  virtual void OnStateChanged() = 0;
  virtual void OnStopped() = 0;
  virtual void OnPlayStarting() = 0;
  virtual void SetTimer(uint32_t id, uint32_t milliseconds) = 0;
  virtual void KillTimer(uint32_t id) = 0;
  virtual void PostFrameReady() = 0;

  void Play(int useSoundtrackClock);
  // restarting = 1 when playing again at once (no notifications).
  void Stop(int restarting);
  void Tick();
  void GetClock(ClTime& out);
  void SetSource(CPreviewSource* source);
  void Redraw();
  // Nothing while the program is busy.
  void RequestRedraw();
  void DispatchTimer(uint32_t id);
  // User-interface side of a still picture.
  void PresentStill();
  void SetStartTime(ClTime position);
  ClTime GetStartTime() const { return m_startPosition; }
  // Stops playing, ends the pool and joins the still-picture thread. The
  // derived player calls it first in its destructor; later calls do nothing.
  void Shutdown();

  int IsPlaying();
  CPreviewSource* GetSource() const { return m_source.load(); }
  double GetFps() const { return m_fps; }
  int GetPollPeriod() const { return m_pollPeriod; }
  // The time and draft flag of the frame presented last while playing.
  ClTime GetPresentedTime();
  int GetPresentedDraft();
  // Whether that frame was drawn from a picture still loading.
  int GetPresentedIncomplete();

  // The frame rate and poll period for a processor of the frequency (Hz).
  static void ComputeRate(uint64_t hz, double* fps, int* pollPeriod);

 protected:
  void SetWindow(COverlayWnd* window) { m_window.store(window); }
  COverlayWnd* GetWindow() const { return m_window.load(); }
  // The display buffer follows the window's client size.
  void SetRenderSize(int width, int height);
  ClCriticalSection& GetWindowLock() { return m_windowLock; }
  ClCriticalSection& GetDisplayLock() { return m_displayLock; }
  ClCriticalSection& GetStateLock() { return m_stateLock; }
  void SetLetterboxStill(int on) { m_letterboxStill = on; }

 private:
  void StillPictureThread();
  void RenderStill();
  // Takes the next frame (dropping late ones) into the display buffer;
  // false when there is no pool.
  bool TakeFrame(double clock);
  double ToSeconds(ClTime t) const { return static_cast<double>(t.GetTicks()) / ClTime::kTicksPerSecond; }

  ClCriticalSection m_stateLock;
  CFrameRenderPool* m_pool = nullptr;
  ClCriticalSection m_poolLock;
  TPLImage m_renderFormat;
  double m_pendingFrameTime = -1.0;
  int m_pendingDraft = 0;
  int m_pendingIncomplete = 0;
  ClTime m_startPosition;
  uint32_t m_startTick = 0;
  double m_fps = 0;
  int m_pollPeriod = 0;
  std::atomic<int> m_playing{0};  // written under the state lock, read anywhere
  int m_useSoundtrackClock = 1;
  HANDLE m_redrawEvent;  // auto reset
  ClBitmap m_displayBuffer;
  ClCriticalSection m_displayLock;
  ClCriticalSection m_redrawFlagLock;
  int m_redrawPending = 0;
  VrThread m_stillThread;
  std::atomic<int> m_quit{0};
  ClBitmap m_mask;
  std::atomic<COverlayWnd*> m_window{nullptr};
  ClCriticalSection m_windowLock;
  std::atomic<CPreviewSource*> m_source{nullptr};
  int m_letterboxStill = 0;
  ClTime m_presentedTime;
  int m_presentedDraft = 0;
  int m_presentedIncomplete = 0;
  int m_startFrameShown = 0;  // the first frame of this play was presented
  int m_shutDown = 0;
};
