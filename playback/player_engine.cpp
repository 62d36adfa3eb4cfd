/*
 * Paces playback against a clock, and renders a still picture while stopped. Play starts a render
 * pool and a timer; DispatchTimer leads each timer message to Tick, which lets TakeFrame copy the
 * next finished frame into the display buffer and presents it once the clock reaches its time.
 * While stopped, RequestRedraw wakes a thread that renders into the same display buffer and posts
 * a message, and PresentStill is the half that shows the result. Starting, stopping, ticking and
 * still rendering exclude each other through the state lock.
 */
#include "playback/player_engine.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "imaging/frame.h"
#include "imaging/tpl/cycle_clock.h"
#include "media/audio_track.h"
#include "platform/clock.h"
#include "platform/resources.h"
#include "platform/sync.h"
#include "playback/corner_mark.h"
#include "playback/overlay_wnd.h"
#include "playback/preview_source.h"
#include "show/busy_level.h"

namespace {

// Frame rate and poll period scale with the processor: 800 MHz and below
// gets the slowest, 2800 MHz and above the fastest.
constexpr double kSlowMegahertz = 800.0;
constexpr double kSpeedPerMegahertz = 0.0005;
constexpr double kMinFps = 18.0;
constexpr double kFpsRange = 15.0;
constexpr int kMaxPollPeriod = 20;
constexpr double kPollRange = 15.0;
constexpr double kHertzPerMegahertz = 1000000.0;
// GetClock builds a ClTime from this, so it has to agree with ClTime::kTicksPerSecond.
constexpr double kTicksPerMillisecond = 27000.0;

// A counted soundtrack reference, released at the end of the scope.
class SoundtrackRef {
 public:
  explicit SoundtrackRef(CPreviewSource* source) : m_track(source ? source->GetSoundtrack() : nullptr) {}
  ~SoundtrackRef() {
    if (m_track) m_track->Release();
  }
  // A copy would release the same reference twice.
  SoundtrackRef(const SoundtrackRef&) = delete;
  SoundtrackRef& operator=(const SoundtrackRef&) = delete;
  ClAudioTrack* operator->() const { return m_track; }
  explicit operator bool() const { return m_track != nullptr; }

 private:
  ClAudioTrack* m_track;
};

}  // namespace

// At 1800 MHz the factor is (1800 - 800) * 0.0005 = 0.5, which gives 18 + 7.5 = 25.5 frames per
// second and a poll period of 20 - 7 = 13 ms. The clamp limits the results to 18 to 33 frames per
// second and 20 to 5 ms.
void ClPlayerEngine::ComputeRate(uint64_t hz, double* fps, int* pollPeriod) {
  const double f =
      std::clamp((static_cast<double>(hz) / kHertzPerMegahertz - kSlowMegahertz) * kSpeedPerMegahertz, 0.0, 1.0);
  *fps = kMinFps + kFpsRange * f;
  *pollPeriod = kMaxPollPeriod - static_cast<int>(kPollRange * f);
}

ClPlayerEngine::ClPlayerEngine(uint16_t maskBitmapId)
    : m_renderFormat{TPL_FORMAT_BGRA, 0, 0, 0, 32, nullptr},
      m_redrawEvent(CreateEventA(nullptr, FALSE, FALSE, nullptr)) {
  if (maskBitmapId && !m_mask.LoadFileOrResource(MAKEINTRESOURCEA(maskBitmapId), nullptr, ClRgb{0, 0, 0, 255}))
    m_mask = ClBitmap();
  const TPLCycleClock calibrated;
  (void)calibrated;
  ComputeRate(TPLCycleClock::GetFrequency(), &m_fps, &m_pollPeriod);
  // Started in the constructor body, when all members exist: the thread uses some that are
  // declared after m_stillThread, such as m_quit.
  m_stillThread = VrThread([this] { StillPictureThread(); });
}

ClPlayerEngine::~ClPlayerEngine() {
  // Normally done by the derived player's Shutdown; nothing here calls a
  // virtual operation.
  {
    ClAutoLock pool(m_poolLock);
    delete m_pool;
    m_pool = nullptr;
  }
  m_quit.store(1);
  SetEvent(m_redrawEvent);
  m_stillThread.Join();
  // The thread waits on this handle and draws into the display buffer, so both may go only after
  // the join.
  CloseHandle(m_redrawEvent);
  m_displayBuffer.Free();
  m_mask.Free();
}

void ClPlayerEngine::Shutdown() {
  if (m_shutDown) return;
  m_shutDown = 1;
  // Stop sends notifications to the derived player, which therefore has to be intact still.
  if (IsPlaying()) Stop(0);
  {
    // Stop returns early without a window or a source, so a pool may be left to delete here.
    ClAutoLock pool(m_poolLock);
    delete m_pool;
    m_pool = nullptr;
  }
  // Woken directly: a redraw request is skipped while the program is busy.
  m_quit.store(1);
  SetEvent(m_redrawEvent);
  m_stillThread.Join();
}

// Without the state lock: change listeners ask while an edit holds the
// project's render lock, which a still picture being rendered under the
// state lock may be waiting for.
int ClPlayerEngine::IsPlaying() { return m_playing.load(); }

ClTime ClPlayerEngine::GetPresentedTime() {
  ClAutoLock state(m_stateLock);
  return m_presentedTime;
}

int ClPlayerEngine::GetPresentedDraft() {
  ClAutoLock state(m_stateLock);
  return m_presentedDraft;
}

int ClPlayerEngine::GetPresentedIncomplete() {
  ClAutoLock state(m_stateLock);
  return m_presentedIncomplete;
}

void ClPlayerEngine::SetStartTime(ClTime position) {
  m_startPosition = position;
  m_startTick = timeGetTime();
}

// Replaces the display buffer with a black one. A size of zero or a failed allocation leaves it
// empty, and RenderStill then draws nothing.
void ClPlayerEngine::SetRenderSize(int width, int height) {
  ClAutoLock display(m_displayLock);
  m_renderFormat.width = width;
  m_renderFormat.height = height;
  m_renderFormat.stride = width * 4;
  m_displayBuffer.Free();
  m_displayBuffer = ClBitmap();
  if (width > 0 && height > 0 && !m_displayBuffer.Allocate(width, height, TPL_FORMAT_BGRA))
    m_displayBuffer = ClBitmap();
  if (m_displayBuffer.HasPixels())
    std::memset(m_displayBuffer.pixels, 0, static_cast<size_t>(m_displayBuffer.stride) * static_cast<size_t>(height));
}

// The soundtrack is the clock only if Play asked for it and the source has one; otherwise the
// millisecond timer is used. Both count from the start of the play, so the start position is
// added.
void ClPlayerEngine::GetClock(ClTime& out) {
  SoundtrackRef track(m_source.load());
  if (m_useSoundtrackClock && track) {
    out = ClTime(static_cast<int64_t>(track->GetClock() * ClTime::kTicksPerSecond + 0.5)) + m_startPosition;
    return;
  }
  // Unsigned: the interval is right across the wrap of the millisecond clock.
  const uint32_t elapsed = timeGetTime() - m_startTick;
  // A start tick of 0xFFFFFFF0 and a reading of 0x10 give 32 ms, which is 864000 ticks.
  out = ClTime(static_cast<int64_t>(elapsed * kTicksPerMillisecond + 0.5)) + m_startPosition;
}

void ClPlayerEngine::Play(int useSoundtrackClock) {
  CPreviewSource* source = m_source.load();
  if (!GetWindow() || !source) return;
  ClAutoLock state(m_stateLock);
  if (m_playing) return;
  const ClTime length = source->Length();
  // Nothing to play: an empty source would start over at every Tick.
  if (length.GetTicks() <= 0) return;
  m_playing = 1;
  m_startFrameShown = 0;
  m_useSoundtrackClock = useSoundtrackClock;
  OnPlayStarting();
  // Playing from the end starts over at zero.
  if (source->Position() >= length) source->Seek(ClTime(), 0);
  const ClTime start = source->Position();
  {
    ClAutoLock pool(m_poolLock);
    if (m_pool) {
      delete m_pool;
      m_pool = nullptr;
    }
    m_pool = new CFrameRenderPool(m_renderFormat, 1, CFrameRenderPool::kEngineBuffers, start, length, m_fps, source,
                                  &m_mask, this);
    // Rendering ahead begins before the timer, the sound and the clock do, so that the first polls
    // have frames to take.
    m_pool->Preroll(CFrameRenderPool::kPrerollFrames);
  }
  SetTimer(TIMER_PREVIEW_PLAY, static_cast<uint32_t>(m_pollPeriod));
  SoundtrackRef track(source);
  if (m_useSoundtrackClock && track) track->Play(ToSeconds(start), kSoundtrackPlayFlags);
  // Set after the preroll and the start of the sound, so that the time they took does not count as
  // played and make the first frames late.
  SetStartTime(start);
  OnStateChanged();
}

void ClPlayerEngine::Stop(int restarting) {
  CPreviewSource* source = m_source.load();
  if (!GetWindow() || !source) return;
  ClAutoLock state(m_stateLock);
  if (!m_playing) return;
  KillTimer(TIMER_PREVIEW_PLAY);
  if (SoundtrackRef track(source); track) track->Stop();
  {
    ClAutoLock pool(m_poolLock);
    delete m_pool;  // joins the workers
    m_pool = nullptr;
  }
  // Cleared only after the workers are joined; until then IsPlaying, which takes no lock, still
  // answers 1.
  m_playing = 0;
  // A negative time means that no frame is waiting. Without this the next play would present a
  // frame left over from this one.
  m_pendingFrameTime = -1.0;
  if (!restarting) {
    OnStopped();
    OnStateChanged();
  }
}

bool ClPlayerEngine::TakeFrame(double clock) {
  ClAutoLock pool(m_poolLock);
  if (!m_pool) return false;
  int index = 0;
  ClFrame* frame = nullptr;
  if (!m_pool->GetNextFrame(index, frame)) return false;
  // A frame's time is read only once it is finished.
  m_pool->WaitReady(index);
  double time = ToSeconds(frame->GetTime());
  // The frame at the start of a play is never dropped: the first poll comes
  // a period after Play, and the picture where playing starts is shown first.
  const int maxDrops = m_startFrameShown ? kMaxDropsPerTick : 0;
  // With the clock at 2.000 and frames at 1.900, 1.933, 1.967 and 2.000, three are dropped and the
  // last is taken, provided at least four finished frames are ready before each drop.
  for (int dropped = 0; dropped < maxDrops && clock - time > kLateSeconds && m_pool->GetReadyCount() >= kMinReadyToDrop;
       ++dropped) {
    m_pool->ReleaseFrame(index);
    if (!m_pool->GetNextFrame(index, frame)) return false;
    m_pool->WaitReady(index);
    time = ToSeconds(frame->GetTime());
  }
  const ClBitmap& picture = frame->GetImage();
  // The buffer takes on the size and stride of the pool's frames when they differ from its own.
  if (!m_displayBuffer.HasPixels() || m_displayBuffer.width != picture.width ||
      m_displayBuffer.height != picture.height || m_displayBuffer.stride != picture.stride) {
    ClAutoLock display(m_displayLock);
    m_displayBuffer.Free();
    m_displayBuffer = ClBitmap();
    if (!m_displayBuffer.Allocate(picture.width, picture.height, TPL_FORMAT_BGRA)) m_displayBuffer = ClBitmap();
  }
  if (m_displayBuffer.HasPixels()) (void)TPLConvertImage(&m_displayBuffer, &picture);
  m_pendingDraft = m_pool->GetDraft(index);
  m_pendingIncomplete = m_pool->GetIncomplete(index);
  // The slot goes back to the pool only after its picture and flags have been read.
  m_pool->ReleaseFrame(index);
  m_pendingFrameTime = time;
  return true;
}

void ClPlayerEngine::Tick() {
  CPreviewSource* source = m_source.load();
  COverlayWnd* window = GetWindow();
  if (!window || !source) return;
  ClAutoLock state(m_stateLock);
  if (!m_playing) return;
  ClTime now;
  GetClock(now);
  const double clock = ToSeconds(now);
  const ClTime length = source->Length();
  if (clock > ToSeconds(length)) {
    if (source->IsLooping()) {
      // Play reads its start from the source's position, so the rewind has to come first.
      source->Seek(ClTime(), 0);
      Stop(1);
      Play(1);
    } else {
      Stop(0);
      source->Seek(length, 0);
    }
    return;
  }
  // One frame at most is held. A frame that is not due yet stays in the display buffer over the
  // following ticks, and no other is taken until it is presented.
  if (m_pendingFrameTime < 0 && !TakeFrame(clock)) {
    Stop(0);
    return;
  }
  // A frame at 1.000 waits while the clock reads 0.997 and is shown at 0.999. A frame at or beyond
  // the length is not shown; it waits until the clock passes the end.
  if (m_pendingFrameTime - kLateSeconds < clock && ToSeconds(length) > m_pendingFrameTime) {
    window->Present(&m_displayBuffer);
    const ClTime shown(static_cast<int64_t>(std::llround(m_pendingFrameTime * ClTime::kTicksPerSecond)));
    m_presentedTime = shown;
    m_presentedDraft = m_pendingDraft;
    m_presentedIncomplete = m_pendingIncomplete;
    m_startFrameShown = 1;
    // The source follows the frame on screen, so a still rendered after stopping shows the same
    // position.
    source->Seek(shown, 0);
    m_pendingFrameTime = -1.0;
    OnPositionChanged();
  }
}

void ClPlayerEngine::SetSource(CPreviewSource* source) {
  ClAutoLock state(m_stateLock);
  const int wasPlaying = m_playing;
  // Stopped while the old source is still set, since Stop looks up the soundtrack to silence
  // through m_source.
  if (wasPlaying) Stop(0);
  m_source.store(source);
  if (wasPlaying) Play(1);
}

void ClPlayerEngine::Redraw() {
  if (IsPlaying()) return;
  int pending;
  {
    ClAutoLock flag(m_redrawFlagLock);
    pending = m_redrawPending;
  }
  // The render under way may have begun before the latest change, so the request is repeated by
  // timer instead of being dropped.
  if (!pending)
    RequestRedraw();
  else
    SetTimer(TIMER_PREVIEW_REDRAW, kRedrawRetryMs);
}

void ClPlayerEngine::RequestRedraw() {
  if (ClBusyLevel::Get() != 0) return;
  {
    // The flag is set before the event. The other way round, the thread could finish and clear the
    // flag first, leaving it set with no render to come.
    ClAutoLock flag(m_redrawFlagLock);
    m_redrawPending = 1;
  }
  SetEvent(m_redrawEvent);
}

void ClPlayerEngine::DispatchTimer(uint32_t id) {
  if (id == TIMER_PREVIEW_PLAY) {
    if (!IsPlaying()) KillTimer(TIMER_PREVIEW_PLAY);
    Tick();
  } else if (id == TIMER_PREVIEW_REDRAW) {
    {
      ClAutoLock flag(m_redrawFlagLock);
      // The timer keeps running and asks again after another period.
      if (m_redrawPending) return;
    }
    RequestRedraw();
    KillTimer(TIMER_PREVIEW_REDRAW);
  }
}

// Requests that arrive during a render merge into one further pass, because the auto-reset event
// holds a single signal.
void ClPlayerEngine::StillPictureThread() {
  for (;;) {
    WaitForSingleObject(m_redrawEvent, INFINITE);
    if (m_quit.load()) return;
    ClAutoLock display(m_displayLock);
    ClAutoLock state(m_stateLock);
    if (!m_playing) {
      ClAutoLock window(m_windowLock);
      RenderStill();
    }
    {
      // Cleared even when playing prevented the render; otherwise Redraw would go on waiting for
      // it.
      ClAutoLock flag(m_redrawFlagLock);
      m_redrawPending = 0;
    }
    if (!m_playing && !m_quit.load()) PostFrameReady();
  }
}

void ClPlayerEngine::RenderStill() {
  CPreviewSource* source = m_source.load();
  if (!GetWindow() || !source || !m_displayBuffer.HasPixels()) return;
  try {
    // The frame is built on the display buffer itself, so no copy back follows the render.
    ClFrame frame(m_displayBuffer, source->Position(), FRAME_FULL, 1.0f);
    ClSceneRenderRequest request;
    request.frame = &frame;
    if (m_letterboxStill) source->LetterboxFit(&frame);
    source->Render(&request);
    if (request.degraded) MixCornerMark(m_displayBuffer, &m_mask);
  } catch (...) {  // the picture (black when the source failed) is shown all the same
  }
}

void ClPlayerEngine::PresentStill() {
  if (!GetWindow()) return;
  ClAutoLock display(m_displayLock);
  ClAutoLock window(m_windowLock);
  // Asked again under the window lock, since the window may have been taken away while this call
  // waited for the locks.
  if (COverlayWnd* w = GetWindow()) w->Present(&m_displayBuffer);
}
