// The soundtrack of a project: at most 10 clips that play one after
// another, each cross-fading into the next over its overlap length. It lays
// the clips out on the timeline, follows the project's position to know the
// current clip, persists itself, and mixes any 16-bit block of the show's
// time from its clips and the scenes' voice-overs (MixBlock, the one source
// of sound for preview, scrubbing and export).
#pragma once

#include <cstdint>
#include <vector>

#include "core/ref_object.h"
#include "core/time.h"
#include "media/soundtrack_playback.h"

class ClAudioProject;
class ClAudioScene;
class ClProgress;
class ClResourceManager;
class ClSampleBlock;
class CTAFStoreNode;

// Mix flags.
enum : int {
  MIX_FROM_IN_POINT = 1,  // clips read from their in point, cut to their played span
  MIX_ENVELOPE = 2,       // range cut, fades, volume; the show's end fades out
  MIX_NEAREST = 4,        // rate changes pick the nearest frames
  MIX_PAST_END = 8,       // keep mixing past the show's end, no end fade
};

class ClAudioTrack : public ClRefObject {
 public:
  static constexpr int kMaxClips = 10;
  static constexpr int64_t kDefaultEndFadeTicks = 3 * ClTime::kTicksPerSecond;

  ClAudioTrack(ClResourceManager* manager, ClAudioProject* project);
  ~ClAudioTrack() override;

  // Opens a new clip for the file and inserts it; ClErrMaximumFilesExceeded
  // when the track is full. With seek the project moves to the current clip.
  void AddClip(const char* path, int index, ClProgress* progress, double peak, bool seek);
  void RemoveClip(int index, bool update);
  void RemoveAll();
  // The loaded track's clips replace this track's, together with the store
  // they were made in, which this track uses from now on; the loaded track
  // is left empty and must be given a store of its own (SetStore).
  void TakeClipsOf(ClAudioTrack& loaded);
  void SetStore(ClResourceManager* manager) { m_manager = manager; }
  int GetClipCount() const { return static_cast<int>(m_clips.size()); }
  ClAudioScene* GetClip(int index) const;
  void GetClipFileName(int index, char* buffer) const;

  void SetClipOvlpLength(int index, ClTime time, bool seek);
  ClTime GetClipOvlpLength(int index) const;
  ClTime GetClipLength(int index) const;
  ClTime GetClipStart(int index) const;
  ClTime GetClipSourceLength(int index) const;
  void SetClipInPt(int index, ClTime time);
  ClTime GetClipInPt(int index) const;
  void SetClipOutPt(int index, ClTime time);
  ClTime GetClipOutPt(int index) const;
  void SetClipFadeInLn(int index, ClTime time);
  void SetClipFadeOutLn(int index, ClTime time);
  void SetClipVolume(int index, double volume);
  double GetClipVolume(int index) const;

  // Places the clips one after another, overlapping and cross-fading.
  void Layout();
  // The end of the last clip (or of the last voice-over, when later).
  ClTime GetEnd(bool includeVoiceOvers);
  void ResetSampleCaches();
  // Fills the 16-bit block with the sound of the show at its time.
  void MixBlock(ClSampleBlock* block, int flags);

  int GetCurrentClip(int* inOverlap) const;
  void FindCurrentClip(bool seek);
  void UpdateCurrentClip() { FindCurrentClip(false); }
  void SetCurrentClipUpdates(bool on) { m_updates = on ? 1 : 0; }
  ClTime GetEndFadeLength() const { return m_endFade; }
  void SetEndFadeLength(ClTime length) { m_endFade = length; }

  // Playback and scrubbing (audio_track_playback.cpp).
  void Play(double start, int flags);
  bool Scrub(double position, int ignored, int envelope, int playSpan);
  void Stop();
  double GetClock() { return m_playback.GetClock(); }
  // 16-bit stereo PCM at the highest rate of the clips' and voice-overs'
  // sources, at least 22,050 and at most 44,100 Hz.
  void GetOutputFormat(ClSampleFormat* format);

  virtual bool Load(CTAFStoreNode* node);
  virtual bool Save(CTAFStoreNode* node);
  virtual void PrefetchResources() {}

 private:
  bool IsValid(int index) const { return index >= 0 && index < GetClipCount(); }
  void Notify(int code, intptr_t param);
  void SeekToCurrentClip();
  void FadeOutAtEnd(ClSampleBlock& block, ClTime length);

  ClResourceManager* m_manager;
  std::vector<ClAudioScene*> m_clips;  // one reference each
  ClAudioProject* m_project;
  int m_currentIndex = 0;
  ClAudioScene* m_current = nullptr;
  int m_inOverlap = 0;
  int m_updates = 1;
  ClTime m_endFade{kDefaultEndFadeTicks};

  // What the playback threads see of the track.
  class PlaybackSource : public ClSoundtrackSource {
   public:
    explicit PlaybackSource(ClAudioTrack* track) : m_track(track) {}
    void Layout() override;
    void MixBlock(ClSampleBlock* block, int flags) override;
    void GetOutputFormat(ClSampleFormat* format) override;
    ClTime GetEnd(int includeVoiceOvers) override;
    void ResetSampleCaches() override;

   private:
    ClAudioTrack* m_track;
  };
  PlaybackSource m_playbackSource{this};
  ClSoundtrackPlayback m_playback{&m_playbackSource};
};

// Switches the soundtrack's current-clip updates off for a scope and on
// again at its end, optionally searching the current clip then.
class ClCurrentClipGuard {
 public:
  ClCurrentClipGuard(ClAudioTrack* track, bool findAtEnd) : m_track(track), m_find(findAtEnd) {
    if (m_track) m_track->SetCurrentClipUpdates(false);
  }
  ClCurrentClipGuard(const ClCurrentClipGuard&) = delete;
  ClCurrentClipGuard& operator=(const ClCurrentClipGuard&) = delete;
  ~ClCurrentClipGuard() {
    if (!m_track) return;
    m_track->SetCurrentClipUpdates(true);
    if (m_find) m_track->FindCurrentClip(false);
  }

 private:
  ClAudioTrack* m_track;
  bool m_find;
};

// Adds the 16-bit samples of one buffer into another, saturating.
void AddSaturated16(int16_t* into, const int16_t* from, int64_t count);
