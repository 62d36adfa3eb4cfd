/*
 * Plays a soundtrack, continuously or in short snippets at a dragged position, and keeps a clock
 * for the preview. Play and Scrub open a new player and start a worker thread, whose Run holds
 * m_playbackLock while it mixes blocks from the source and writes them to the player; replacing
 * the player therefore waits for the last run to let go. Stop flag, alive flag, scrub target and
 * clock each have their own lock. When Play gets no device, or mixing fails, the clock goes on
 * without sound.
 */
#include "media/soundtrack_playback.h"

#include <cstdlib>
#include <new>

#include "media/wave_out_player.h"
#include "platform/clock.h"
#include "platform/thread.h"

namespace {

constexpr double kTicksPerSecond = 27000000.0;
constexpr float kMillisecondsToSeconds = 0.001f;
constexpr float kScrubBlockSeconds = 0.15f;
constexpr int64_t kScrubStepTicks = 4050000;  // 0.15 s
constexpr int kScrubBlocksPerRequest = 2;
constexpr int kScrubMixFlags = 15;
constexpr int kNearestSampleFlag = 4;
constexpr int kEnvelopeFlag = 2;
constexpr int kPlaySpanFlag = 1;
constexpr int kConstructionFlags = 3;
constexpr DWORD kScrubGateMs = 150;
constexpr DWORD kTailPollMs = 5;
// A scrub tail that has not played out this long after its due time is given up.
constexpr double kTailGraceSeconds = 0.5;

uint64_t FramePosition(int32_t rate, int64_t ticks) {
  return static_cast<uint64_t>(rate) * static_cast<uint64_t>(ticks) / static_cast<uint64_t>(ClTime::kTicksPerSecond);
}

int64_t SecondsToTicks(double seconds) { return static_cast<int64_t>(seconds * kTicksPerSecond + 0.5); }

}  // namespace

ClSoundtrackPlayback::ClSoundtrackPlayback(ClSoundtrackSource* source)
    : m_source(source), m_parameters{this, nullptr, 0.0, kConstructionFlags, 0} {}

ClSoundtrackPlayback::~ClSoundtrackPlayback() {
  // The thread uses the player and the event, so it must have ended before either goes.
  StopAndWait();
  if (m_thread) CloseHandle(m_thread);
  if (m_parameters.endEvent) CloseHandle(m_parameters.endEvent);
  delete m_player;
}

void ClSoundtrackPlayback::BuildWaveFormat(const ClSampleFormat& format, WAVEFORMATEX* wave) {
  *wave = WAVEFORMATEX{};
  wave->wFormatTag = WAVE_FORMAT_PCM;
  wave->nChannels = static_cast<WORD>(format.channels);
  wave->nSamplesPerSec = static_cast<DWORD>(format.samplesPerSecond);
  wave->nAvgBytesPerSec = static_cast<DWORD>(format.channels * format.samplesPerSecond * format.bitsPerSample / 8);
  wave->nBlockAlign = static_cast<WORD>(format.channels * format.bitsPerSample / 8);
  wave->wBitsPerSample = static_cast<WORD>(format.bitsPerSample);
  wave->cbSize = 0;
}

bool ClSoundtrackPlayback::ReplacePlayer(const ClSampleFormat& format, int bufferCount) {
  // Called with m_playbackLock held, so an ending thread has made its last call on the old player.
  // A failure leaves m_player null, which StopAndWait, SetStopFlag and GetPlayedSeconds check for.
  delete m_player;
  m_player = nullptr;
  if (format.samplesPerSecond == 0) return false;
  WAVEFORMATEX wave;
  BuildWaveFormat(format, &wave);
  m_player = new ClWaveOutPlayer(&wave, bufferCount, kOutputBufferBytes);
  if (!m_player->IsOpened()) {
    delete m_player;
    m_player = nullptr;
    return false;
  }
  m_player->SetRate(format.samplesPerSecond);
  return true;
}

void ClSoundtrackPlayback::StartThread(double start, int flags, int scrubMode, int priority) {
  if (m_thread) CloseHandle(m_thread);
  m_thread = nullptr;
  m_parameters.playback = this;
  m_parameters.start = start;
  m_parameters.flags = flags;
  m_parameters.scrubMode = scrubMode;
  if (m_parameters.endEvent) {
    // The last thread has given the playback lock back; it signals its end next.
    WaitForSingleObject(m_parameters.endEvent, INFINITE);
    CloseHandle(m_parameters.endEvent);
  }
  // Manual reset: once the thread has ended, later waits pass at once, both in StopAndWait and in
  // the next StartThread.
  m_parameters.endEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  ResetEvent(m_parameters.endEvent);
  // The thread is counted alive from here, so a scrub request that comes
  // before it has started hands it the target.
  SetAlive(1);
  m_thread = CreateThread(nullptr, 0, &ClSoundtrackPlayback::ThreadProc, &m_parameters, 0, nullptr);
  if (!m_thread) {
    SetAlive(0);
    // No thread will signal the event, so it is set here; otherwise the next StopAndWait would
    // wait for ever.
    SetEvent(m_parameters.endEvent);
    return;
  }
  SetThreadPriority(m_thread, priority);
}

void ClSoundtrackPlayback::Play(double start, int flags) {
  // A running playback ends first: it would never give the lock back.
  if (IsThreadAlive()) StopAndWait();
  m_source->Layout();
  SetStopFlag(0);
  ClSampleFormat format{};
  format.size = sizeof(format);
  bool opened;
  {
    ClAutoLock lock(m_playbackLock);
    m_source->GetOutputFormat(&format);
    opened = ReplacePlayer(format, kPlaybackBufferCount);
  }
  if (!opened) {
    // No sound: the clock alone keeps the preview's time.
    SetClockBase(timeGetTime(), 0.0);
    // Switched on after the base is set, so that GetClock does not count from the base of an
    // earlier run.
    SetClockRunning(1);
    return;
  }
  StartThread(start, flags | kNearestSampleFlag, 0, THREAD_PRIORITY_HIGHEST);
}

bool ClSoundtrackPlayback::Scrub(double position, int, int envelope, int playSpan) {
  const DWORD now = timeGetTime();
  // Unsigned arithmetic carries the difference over a wrap of the timer. After a pause a request
  // at 1000 ms arms the gate and returns; one at 1100 ms passes, being 100 ms later.
  if (now - m_lastScrubRequest > kScrubGateMs) {
    m_lastScrubRequest = now;  // the first request of a drag only arms the gate
    return true;
  }
  if (IsThreadAlive()) {
    // The running thread picks the target up after its current block; a newer target replaces one
    // not yet taken.
    SetScrubTarget(position);
    return true;
  }
  m_lastScrubPosition = position;
  m_lastScrubRequest = now;
  if (m_source->GetEnd(1) <= ClTime(SecondsToTicks(position))) {
    SetClockBase(timeGetTime(), 0.0);
    SetClockRunning(1);
    return true;
  }
  ClSampleFormat format{};
  format.size = sizeof(format);
  {
    ClAutoLock lock(m_playbackLock);
    m_source->GetOutputFormat(&format);
    if (!ReplacePlayer(format, kScrubBufferCount)) return false;
  }
  SetStopFlag(0);
  const int flags = kNearestSampleFlag | (envelope ? kEnvelopeFlag : 0) | (playSpan ? kPlaySpanFlag : 0);
  StartThread(position, flags, 1, THREAD_PRIORITY_ABOVE_NORMAL);
  return true;
}

void ClSoundtrackPlayback::StopAndWait() {
  SetStopFlag(1);
  // A device that no longer gives buffers back cannot hold the thread.
  if (m_player) m_player->Reset();
  if (m_parameters.endEvent) WaitForSingleObject(m_parameters.endEvent, INFINITE);
  // Switched off again, since the thread may have started the clock after the stop flag was set.
  SetClockRunning(0);
}

void ClSoundtrackPlayback::Stop() {
  StopAndWait();
  m_source->ResetSampleCaches();
}

double ClSoundtrackPlayback::GetClock() {
  ClAutoLock lock(m_clockLock);
  if (!m_clockRunning) return 0.0;
  // With base time 5000 and base position 2.0, a call at 5250 gives about 2.25 seconds.
  return static_cast<double>(timeGetTime() - m_clockBaseTime) * kMillisecondsToSeconds + m_clockBasePosition;
}

bool ClSoundtrackPlayback::IsThreadAlive() {
  ClAutoLock lock(m_aliveLock);
  return m_alive != 0;
}

DWORD ClSoundtrackPlayback::ThreadProc(LPVOID parameter) {
  // A copy, because StartThread refills m_parameters for the next run while this thread may still
  // have its own end event to signal.
  const ThreadParameters parameters = *static_cast<ThreadParameters*>(parameter);
  parameters.playback->Run(parameters);
  return 0;
}

void ClSoundtrackPlayback::Run(const ThreadParameters& parameters) {
  {
    ClAutoLock lock(m_playbackLock);
    ClSampleFormat format{};
    format.size = sizeof(format);
    try {
      m_source->GetOutputFormat(&format);
      if (parameters.scrubMode)
        RunScrub(parameters, format);
      else
        RunPlayback(parameters, format);
      m_player->Flush();
    } catch (...) {
      // Whatever failed, the preview keeps its time: the clock goes on
      // silently from what was played.
      if (!IsStopRequested()) {
        SetClockBase(timeGetTime(), GetPlayedSeconds());
        SetClockRunning(1);
      }
    }
    m_player->Reset();
    SetAlive(0);
  }
  // Signalled after the lock is released and as the last step: a waiting destructor may then free
  // the object, so no member may be touched from here on.
  SetEvent(parameters.endEvent);
}

// Frees the block's memory whatever way the thread leaves.
namespace {
struct BlockMemory {
  void* data = nullptr;
  ClSampleBlock* block = nullptr;
  ~BlockMemory() {
    if (block) block->Release();
    std::free(data);
  }
};
}  // namespace

void ClSoundtrackPlayback::RunPlayback(const ThreadParameters& parameters, const ClSampleFormat& format) {
  int64_t t = SecondsToTicks(parameters.start);
  const int32_t bytesPerSecond = format.channels * format.samplesPerSecond * format.bitsPerSample / 8;
  const double blockSeconds = static_cast<double>(kPlaybackBlockBytes) / bytesPerSecond;
  const int32_t blockFrames = kPlaybackBlockBytes / format.bytesPerFrame;
  // Ticks per block, from its bytes: 16-bit stereo at 44100 Hz has 176400 bytes a second, so 17640
  // bytes would be 0.1 s or 2700000 ticks.
  const int64_t step = static_cast<int64_t>(blockSeconds * kTicksPerSecond + 0.5);
  BlockMemory memory;
  memory.data = std::malloc(kPlaybackBlockBytes);
  if (!memory.data) throw std::bad_alloc();
  ClSampleBuffer view{};
  view.Attach(memory.data, blockFrames, &format);
  memory.block = new ClSampleBlock(view, 0);
  bool first = true;
  // Runs until a stop request or an exception; the end of the soundtrack does not end the loop.
  for (;;) {
    memory.block->SetPosition(static_cast<int64_t>(FramePosition(format.samplesPerSecond, t)));
    m_source->MixBlock(memory.block, parameters.flags);
    // The clock starts once the first block is mixed, so the time that mixing took is not counted.
    if (first) {
      SetClockBase(timeGetTime(), GetPlayedSeconds());
      SetClockRunning(1);
      first = false;
    }
    t += step;
    m_player->Write(memory.data, kPlaybackBlockBytes);
    const double played = GetPlayedSeconds();
    // Each block ties the clock to the player's own position, which keeps the system timer from
    // drifting away from the sound. Until something has played, the first base stands.
    if (played > 0 && !IsStopRequested()) SetClockBase(timeGetTime(), played);
    if (IsStopRequested()) break;
  }
}

void ClSoundtrackPlayback::RunScrub(const ThreadParameters& parameters, const ClSampleFormat& format) {
  int64_t t = SecondsToTicks(parameters.start);
  const int32_t blockFrames = static_cast<int32_t>(static_cast<float>(format.samplesPerSecond) * kScrubBlockSeconds);
  const int32_t blockBytes = blockFrames * format.bytesPerFrame;
  BlockMemory memory;
  // malloc(0) may return null, which would pass for lack of memory.
  memory.data = std::malloc(static_cast<size_t>(blockBytes > 0 ? blockBytes : 1));
  if (!memory.data) throw std::bad_alloc();
  ClSampleBuffer view{};
  view.Attach(memory.data, blockFrames, &format);
  memory.block = new ClSampleBlock(view, 0);
  int64_t writtenFrames = 0;
  bool first = true;
  int countdown = kScrubBlocksPerRequest;
  for (;;) {
    memory.block->SetPosition(static_cast<int64_t>(FramePosition(format.samplesPerSecond, t)));
    m_source->MixBlock(memory.block, kScrubMixFlags);
    if (first) {
      SetClockBase(timeGetTime(), GetPlayedSeconds());
      SetClockRunning(1);
      first = false;
    }
    t += kScrubStepTicks;
    m_player->Write(memory.data, blockBytes);
    // Not reset for a new target: WaitForScrubTail compares it with the play head of the whole
    // run.
    writtenFrames += blockFrames;
    double target = -1.0;
    // After two blocks, 0.3 s of sound, the thread waits for more; -1 in target means no new
    // request.
    if (--countdown == 0) {
      // The snippet plays out before the device is reset, unless the user
      // drags on meanwhile.
      if (!WaitForScrubTail(writtenFrames, format.samplesPerSecond, &target)) break;
    } else {
      if (IsStopRequested()) break;
      DWORD requestTime = 0;
      target = TakeScrubTarget(&requestTime);
    }
    if (target >= 0) {
      t = SecondsToTicks(target);
      countdown = kScrubBlocksPerRequest;
    }
  }
}

// True with a target when the drag goes on; false on a stop, when the tail has played or when the
// time limit passes.
bool ClSoundtrackPlayback::WaitForScrubTail(int64_t writtenFrames, int32_t rate, double* target) {
  m_player->Flush();
  const DWORD start = timeGetTime();
  const double writtenSeconds = static_cast<double>(writtenFrames) / rate;
  // With 0.3 s written and 0.1 s played the limit is (0.2 + 0.5) * 1000 = 700 ms.
  const double limit = (writtenSeconds - GetPlayedSeconds() + kTailGraceSeconds) * 1000.0;
  for (;;) {
    if (IsStopRequested()) return false;
    DWORD requestTime = 0;
    *target = TakeScrubTarget(&requestTime);
    if (*target >= 0) return true;
    // The play head in whole frames (half a frame of rounding allowed).
    if (GetPlayedSeconds() * rate + 0.5 >= static_cast<double>(writtenFrames) || timeGetTime() - start > limit)
      return false;
    Sleep(kTailPollMs);
  }
}

void ClSoundtrackPlayback::SetStopFlag(int flag) {
  // One lock after the other, never two at once.
  if (m_player) m_player->SetAbort(flag);
  if (flag) SetClockRunning(0);
  ClAutoLock lock(m_stopLock);
  m_stop = flag;
}

int ClSoundtrackPlayback::IsStopRequested() {
  ClAutoLock lock(m_stopLock);
  return m_stop;
}

void ClSoundtrackPlayback::SetClockBase(DWORD time, double position) {
  // Time and position change under one lock, so GetClock cannot pair a new time with an old
  // position.
  ClAutoLock lock(m_clockLock);
  m_clockBaseTime = time;
  m_clockBasePosition = position;
}

void ClSoundtrackPlayback::SetClockRunning(int running) {
  ClAutoLock lock(m_clockLock);
  m_clockRunning = running;
}

void ClSoundtrackPlayback::SetAlive(int alive) {
  ClAutoLock lock(m_aliveLock);
  m_alive = alive;
}

void ClSoundtrackPlayback::SetScrubTarget(double target) {
  ClAutoLock lock(m_scrubLock);
  m_scrubTarget = target;
  m_scrubRequestTime = timeGetTime();
}

double ClSoundtrackPlayback::TakeScrubTarget(DWORD* requestTime) {
  ClAutoLock lock(m_scrubLock);
  const double target = m_scrubTarget;
  *requestTime = m_scrubRequestTime;
  // Reading and clearing under one lock hands a target out once; a negative value stands for none.
  m_scrubTarget = -1.0;
  return target;
}

double ClSoundtrackPlayback::GetPlayedSeconds() { return m_player ? m_player->GetPosition() : 0.0; }
