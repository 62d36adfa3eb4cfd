// The soundtrack's playback and scrubbing: the track hands its mix to the
// playback threads (soundtrack_playback.h).
#include <algorithm>

#include "media/audio_project.h"
#include "media/audio_scene.h"
#include "media/audio_track.h"
#include "media/res_audio.h"

namespace {

constexpr int32_t kLowestOutputRate = 22050;
constexpr int32_t kHighestOutputRate = 44100;
constexpr int32_t kOutputChannels = 2;
constexpr int32_t kOutputBits = 16;

// A clip that is null or has no audio reports 0, which loses against the starting rate in
// GetOutputFormat, so scenes without a voice-over need no test there.
int32_t SourceRate(const ClAudioScene* clip) {
  const ClResAudio* audio = clip ? clip->GetAudio() : nullptr;
  if (!audio) return 0;
  ClSampleFormat format{};
  audio->GetFormat(&format);
  return format.samplesPerSecond;
}

}  // namespace

// The rate starts at the lower bound, rises to the highest source rate and is capped at the end:
// sources at 11,025 and 32,000 give 32,000, while a single 48,000 source gives 44,100.
void ClAudioTrack::GetOutputFormat(ClSampleFormat* format) {
  int32_t rate = kLowestOutputRate;
  for (const ClAudioScene* clip : m_clips) rate = std::max(rate, SourceRate(clip));
  if (m_project) {
    for (int scene = 0; scene < m_project->GetSceneCount(); ++scene)
      rate = std::max(rate, SourceRate(m_project->GetSceneVoiceOver(scene)));
  }
  // The assignment below replaces the whole structure, so the size the caller put in is kept aside
  // and restored afterwards.
  const int32_t size = format->size;  // the caller's
  *format = ClSampleFormat::Pcm(kOutputChannels, std::min(rate, kHighestOutputRate), kOutputBits);
  format->size = size;
}

void ClAudioTrack::Play(double start, int flags) { m_playback.Play(start, flags); }

bool ClAudioTrack::Scrub(double position, int ignored, int envelope, int playSpan) {
  return m_playback.Scrub(position, ignored, envelope, playSpan);
}

void ClAudioTrack::Stop() { m_playback.Stop(); }

void ClAudioTrack::PlaybackSource::Layout() { m_track->Layout(); }

void ClAudioTrack::PlaybackSource::MixBlock(ClSampleBlock* block, int flags) { m_track->MixBlock(block, flags); }

void ClAudioTrack::PlaybackSource::GetOutputFormat(ClSampleFormat* format) { m_track->GetOutputFormat(format); }

ClTime ClAudioTrack::PlaybackSource::GetEnd(int includeVoiceOvers) { return m_track->GetEnd(includeVoiceOvers != 0); }

// After playback: the decoded windows of every clip and voice-over go.
void ClAudioTrack::PlaybackSource::ResetSampleCaches() {
  // Clips are used without a null test, so m_clips must hold no null entry; only their audio may
  // be missing. For voice-overs both the scene and its audio are tested.
  for (ClAudioScene* clip : m_track->m_clips)
    if (ClResAudio* audio = clip->GetAudio()) audio->ResetSampleCache();
  ClAudioProject* project = m_track->m_project;
  if (!project) return;
  for (int scene = 0; scene < project->GetSceneCount(); ++scene) {
    ClAudioScene* voice = project->GetSceneVoiceOver(scene);
    if (ClResAudio* audio = voice ? voice->GetAudio() : nullptr) audio->ResetSampleCache();
  }
}
