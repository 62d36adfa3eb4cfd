// Plays the soundtrack through the wave output player and gives the
// preview its clock. Play starts a playback thread that mixes the show's
// sound block by block and writes it to a player of 96 buffers; Scrub
// plays 0.15-second snippets around positions the user drags to, on a
// thread of its own with a player of 16 buffers; Stop ends either. While a
// thread runs, GetClock reports the seconds of sound played since the
// start, from the device's play head interpolated with timeGetTime; without
// a device the clock runs on timeGetTime alone.
#pragma once

#include <cstdint>

#include "core/sample_block.h"
#include "core/sync.h"
#include "core/time.h"
#include "platform/wave_format.h"
#include "plugin_api/sample_format.h"

class ClWaveOutPlayer;

// What playback mixes from: the soundtrack.
class ClSoundtrackSource {
 public:
  virtual ~ClSoundtrackSource() = default;
  // Places the clips on the timeline before playing.
  virtual void Layout() = 0;
  // Fills the block with the show's sound at the block's position.
  virtual void MixBlock(ClSampleBlock* block, int flags) = 0;
  // The format the soundtrack plays in (16-bit stereo PCM).
  virtual void GetOutputFormat(ClSampleFormat* format) = 0;
  // The end of the soundtrack, with the voice-overs when asked.
  virtual ClTime GetEnd(int includeVoiceOvers) = 0;
  // Drops what the clips decoded ahead for playback (after Stop).
  virtual void ResetSampleCaches() = 0;
};

class ClSoundtrackPlayback {
 public:
  static constexpr int kPlaybackBufferCount = 96;
  static constexpr int kScrubBufferCount = 16;
  static constexpr int kOutputBufferBytes = 1024;
  static constexpr int kPlaybackBlockBytes = 204800;

  explicit ClSoundtrackPlayback(ClSoundtrackSource* source);
  ClSoundtrackPlayback(const ClSoundtrackPlayback&) = delete;
  ClSoundtrackPlayback& operator=(const ClSoundtrackPlayback&) = delete;
  ~ClSoundtrackPlayback();

  // Plays from the start (seconds) with the mix flags (the preview passes 7).
  void Play(double start, int flags);
  // Plays two 0.15-second blocks from the position, once a second request
  // comes within 150 ms of the one before; false when no player could be made.
  bool Scrub(double position, int ignored, int envelope, int playSpan);
  void Stop();
  // Seconds of sound played since the start of this playback, or 0.
  double GetClock();

  // Whether a playback or scrub thread runs.
  bool IsThreadAlive();

  // The format the wave output gets for a soundtrack format.
  static void BuildWaveFormat(const ClSampleFormat& format, WAVEFORMATEX* wave);

 private:
  struct ThreadParameters {
    ClSoundtrackPlayback* playback;
    HANDLE endEvent;
    double start;
    int32_t flags;
    int32_t scrubMode;
  };

  static DWORD ThreadProc(LPVOID parameter);
  void Run(const ThreadParameters& parameters);
  void RunPlayback(const ThreadParameters& parameters, const ClSampleFormat& format);
  void RunScrub(const ThreadParameters& parameters, const ClSampleFormat& format);
  // Lets what is queued play out; true with a new target that came meanwhile.
  bool WaitForScrubTail(int64_t writtenFrames, int32_t rate, double* target);
  // Makes a new player (under the playback lock); false when its device did not open.
  bool ReplacePlayer(const ClSampleFormat& format, int bufferCount);
  void StartThread(double start, int flags, int scrubMode, int priority);
  void StopAndWait();

  void SetStopFlag(int flag);
  int IsStopRequested();
  void SetClockBase(DWORD time, double position);
  void SetClockRunning(int running);
  void SetAlive(int alive);
  void SetScrubTarget(double target);
  double TakeScrubTarget(DWORD* requestTime);
  double GetPlayedSeconds();

  ClSoundtrackSource* m_source;
  ThreadParameters m_parameters;
  HANDLE m_thread = nullptr;
  ClCriticalSection m_playbackLock;
  ClWaveOutPlayer* m_player = nullptr;
  ClCriticalSection m_stopLock;
  int32_t m_stop = 0;
  ClCriticalSection m_clockLock;
  DWORD m_clockBaseTime = 0;
  double m_clockBasePosition = 0;
  int32_t m_clockRunning = 0;
  ClCriticalSection m_aliveLock;
  int32_t m_alive = 0;
  DWORD m_scrubRequestTime = 0;
  DWORD m_lastScrubRequest = 0;
  double m_lastScrubPosition = 0;
  double m_scrubTarget = -1.0;
  ClCriticalSection m_scrubLock;
};
