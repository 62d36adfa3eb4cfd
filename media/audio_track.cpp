/*
 * Keeps the soundtrack as an ordered row of overlapping clips and mixes them with the scenes'
 * voice-overs into PCM blocks. Layout derives start times and crossfades from the clips' lengths
 * and overlaps; adding, removing and trimming clips run it, while MixBlock relies on the starts it
 * left. FindCurrentClip matches the show's position to a clip and posts when the match changes;
 * its seek form works the other way and moves the show to the remembered clip.
 */
#include "media/audio_track.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/exception.h"
#include "core/sample_block.h"
#include "core/store/numbered_children.h"
#include "core/store/store_node.h"
#include "media/audio_project.h"
#include "media/audio_scene.h"
#include "media/audio_time.h"
#include "media/res_audio.h"
#include "media/sample_gain.h"

namespace {

constexpr int kMixBits = 16;
constexpr int kSamplesPerVector = 8;
constexpr int kChildNameSize = 32;

struct BlockHolder {
  ClSampleBlock* block;
  ~BlockHolder() {
    if (block) block->Release();
  }
};

}  // namespace

// count is in samples, not frames. Sums stop at the limits: 30000 + 10000 gives 32767 where plain
// 16-bit addition would wrap to a negative value.
void AddSaturated16(int16_t* into, const int16_t* from, int64_t count) {
  int64_t i = 0;
  // Unaligned loads are used because MixBlock may start at any frame of its block. Of 20 samples,
  // 16 are added here and the last 4 in the loop below, with the same result per sample.
  for (; i + kSamplesPerVector <= count; i += kSamplesPerVector) {
    __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(into + i));
    __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(into + i), _mm_adds_epi16(a, b));
  }
  for (; i < count; ++i) into[i] = static_cast<int16_t>(std::clamp(into[i] + from[i], -32768, 32767));
}

ClAudioTrack::ClAudioTrack(ClResourceManager* manager, ClAudioProject* project)
    : m_manager(manager), m_project(project) {}

ClAudioTrack::~ClAudioTrack() {
  Stop();  // no thread mixes the clips while they go
  for (ClAudioScene* clip : m_clips) clip->Release();
}

void ClAudioTrack::Notify(int code, intptr_t param) {
  if (m_project) m_project->Notify(code, param);
}

ClAudioScene* ClAudioTrack::GetClip(int index) const { return IsValid(index) ? m_clips[index] : nullptr; }

void ClAudioTrack::AddClip(const char* path, int index, ClProgress* progress, double peak, bool seek) {
  if (GetClipCount() >= kMaxClips) throw ClErrMaximumFilesExceeded(kMaxClips);
  auto* clip = new ClAudioScene(m_manager, m_project);
  try {
    // The clip is opened before it enters the list, so a file that fails leaves the track as it
    // was.
    clip->OpenFile(path, progress, peak);
  } catch (...) {
    clip->Release();
    throw;
  }
  // An index below 0 puts the clip first and one beyond the end puts it last.
  index = std::clamp(index, 0, GetClipCount());
  m_clips.insert(m_clips.begin() + index, clip);
  Layout();
  if (seek) FindCurrentClip(true);
  Notify(AUDIO_CHANGE_TRACK_CLIP_ADDED, 0);
}

void ClAudioTrack::RemoveClip(int index, bool update) {
  if (IsValid(index)) {
    ClAudioScene* clip = m_clips[index];
    m_clips.erase(m_clips.begin() + index);
    // Cleared before the release, so that SeekToCurrentClip does not look for a clip that is gone.
    if (clip == m_current) m_current = nullptr;
    clip->Release();
  }
  Layout();
  if (update) FindCurrentClip(false);
  Notify(AUDIO_CHANGE_TRACK_CLIP_REMOVED, 0);
}

void ClAudioTrack::RemoveAll() {
  // The first clip is removed each time, since the others move down by one. Every removal posts
  // its own notice.
  for (int i = GetClipCount(); i > 0; --i) RemoveClip(0, true);
}

void ClAudioTrack::TakeClipsOf(ClAudioTrack& loaded) {
  Stop();  // no thread mixes the clips while they change
  loaded.Stop();
  for (ClAudioScene* clip : m_clips) clip->Release();
  m_clips.clear();
  // The list was emptied just before, so the swap leaves loaded without clips and its destructor
  // releases none of those taken over.
  m_clips.swap(loaded.m_clips);
  m_current = nullptr;
  loaded.m_current = nullptr;
  m_manager = loaded.m_manager;
  // The clips were made for the other track's project and would go on telling it of their changes.
  for (ClAudioScene* clip : m_clips) clip->SetProject(m_project);
  FindCurrentClip(false);
}

void ClAudioTrack::GetClipFileName(int index, char* buffer) const {
  if (IsValid(index)) m_clips[index]->GetFileName(buffer);
}

void ClAudioTrack::SetClipOvlpLength(int index, ClTime time, bool seek) {
  if (IsValid(index)) m_clips[index]->SetOvlpLength(time);
  // Without seek, the new overlap reaches the start times and the neighbour's fade only when
  // Layout next runs.
  if (seek) FindCurrentClip(true);
}

ClTime ClAudioTrack::GetClipOvlpLength(int index) const {
  return IsValid(index) ? m_clips[index]->GetOvlpLength() : ClTime(0);
}
ClTime ClAudioTrack::GetClipLength(int index) const {
  return IsValid(index) ? m_clips[index]->GetPlayLength() : ClTime(0);
}
ClTime ClAudioTrack::GetClipStart(int index) const { return IsValid(index) ? m_clips[index]->GetStart() : ClTime(0); }
ClTime ClAudioTrack::GetClipSourceLength(int index) const {
  return IsValid(index) ? ClTime(m_clips[index]->GetSourceLength()) : ClTime(0);
}
ClTime ClAudioTrack::GetClipInPt(int index) const { return IsValid(index) ? m_clips[index]->GetInPt() : ClTime(0); }
ClTime ClAudioTrack::GetClipOutPt(int index) const { return IsValid(index) ? m_clips[index]->GetOutPt() : ClTime(0); }
double ClAudioTrack::GetClipVolume(int index) const { return IsValid(index) ? m_clips[index]->GetVolume() : 0.0; }

void ClAudioTrack::SetClipInPt(int index, ClTime time) {
  if (!IsValid(index)) return;
  m_clips[index]->SetInPt(time);
  // A new play length moves the start of every clip that follows.
  Layout();
}

void ClAudioTrack::SetClipOutPt(int index, ClTime time) {
  if (!IsValid(index)) return;
  m_clips[index]->SetOutPt(time);
  Layout();
}

// A fade set here lasts until the next Layout, which sets the fades from the overlaps again; only
// the first clip's fade in is left alone.
void ClAudioTrack::SetClipFadeInLn(int index, ClTime time) {
  if (IsValid(index)) m_clips[index]->SetFadeInLn(time);
}
void ClAudioTrack::SetClipFadeOutLn(int index, ClTime time) {
  if (IsValid(index)) m_clips[index]->SetFadeOutLn(time);
}
void ClAudioTrack::SetClipVolume(int index, double volume) {
  if (IsValid(index)) m_clips[index]->SetVolume(volume);
}

// Clips of 10 s and 8 s with overlaps of 3 s start at 0 s and 7 s, and a third would start at 12
// s. The start is stored without a notice.
void ClAudioTrack::Layout() {
  ClTime position(0);
  for (size_t i = 0; i < m_clips.size(); ++i) {
    ClAudioScene* clip = m_clips[i];
    // A clip fades out over its overlap and the next one fades in over the same length, which
    // makes the crossfade. Clamp may shorten either fade to half of its source.
    clip->SetFadeOutLn(clip->GetOvlpLength());
    if (i > 0) clip->SetFadeInLn(m_clips[i - 1]->GetOvlpLength());
    clip->SetStartTime(position);
    // A clip not longer than its overlap starts together with the next one.
    if (clip->GetPlayLength() > clip->GetOvlpLength()) position += clip->GetPlayLength() - clip->GetOvlpLength();
  }
}

ClTime ClAudioTrack::GetEnd(bool includeVoiceOvers) {
  // Without soundtrack clips the end is 0, whatever voice-overs there are.
  if (m_clips.empty()) return ClTime(0);
  Layout();
  ClAudioScene* last = m_clips.back();
  ClTime end = last->GetStart() + last->GetPlayLength();
  if (includeVoiceOvers && m_project) {
    // Goes from the last scene backwards and stops at the first voice-over found, so earlier ones
    // do not count towards the end.
    for (int scene = m_project->GetSceneCount() - 1; scene >= 0; --scene) {
      if (ClAudioScene* voice = m_project->GetSceneVoiceOver(scene)) {
        end = std::max(end, voice->GetStart() + voice->GetPlayLength());
        break;
      }
    }
  }
  return end;
}

void ClAudioTrack::ResetSampleCaches() {
  for (ClAudioScene* clip : m_clips) {
    if (ClResAudio* audio = clip->GetAudio()) audio->ResetSampleCache();
  }
  Layout();
}

void ClAudioTrack::MixBlock(ClSampleBlock* block, int flags) {
  if (!block) return;
  const ClSampleFormat& format = block->GetFormat();
  const int rate = format.samplesPerSecond;
  const int frames = block->GetCount();
  const int64_t span = SpanTicks(frames, rate);
  if (span <= 0) return;
  const int64_t blockTime = FramesToTicks(block->GetPosition(), rate);
  const int64_t blockEnd = blockTime + span;
  const size_t frameBytes = static_cast<size_t>(format.bytesPerFrame);
  uint8_t* data = block->GetData();
  if (!data) return;
  const bool fromIn = (flags & MIX_FROM_IN_POINT) != 0;

  std::vector<ClAudioScene*> contributors;
  contributors.reserve(m_clips.size() + 4);
  for (ClAudioScene* clip : m_clips) {
    // The span tested must match the way the clip is read below: the played part when reading from
    // the in point, else the whole source.
    if (clip->Overlaps(*block, fromIn)) contributors.push_back(clip);
  }
  if (m_project) {
    const int scenes = m_project->GetSceneCount();
    for (int scene = 0; scene < scenes; ++scene) {
      // Leaving the loop here relies on the scenes being in order of their start times.
      if (m_project->GetSceneStart(scene).GetTicks() > blockEnd) break;
      ClAudioScene* voice = m_project->GetSceneVoiceOver(scene);
      if (voice && voice->Overlaps(*block, true)) contributors.push_back(voice);
    }
  }
  // Cleared before the early returns, so that a block nobody plays in does not keep old samples,
  // and because the clips are added to what is there.
  std::memset(data, 0, static_cast<size_t>(frames) * frameBytes);
  if (contributors.empty()) return;
  // From the end of the show on, the block stays silent unless the caller asks to go past it.
  if (!(flags & MIX_PAST_END) && m_project && blockTime >= m_project->GetDuration().GetTicks()) return;

  const bool envelope = (flags & MIX_ENVELOPE) != 0;
  const bool nearest = (flags & MIX_NEAREST) != 0;
  const bool sixteenBit = format.bitsPerSample == kMixBits;
  for (ClAudioScene* clip : contributors) {
    const int64_t clipStart = clip->GetStart().GetTicks();
    // Clip frames lie on one grid with the block's, so consecutive blocks
    // continue each other exactly.
    const int64_t clipFrame = TicksToFrames(clipStart, rate);
    // At 48000 Hz, take a block of 4800 frames at position 48000. A clip starting at 0.5 s fills
    // all of it from clip frame 24000. A clip starting at 1.05 s has clipFrame 50400, so it leaves
    // 2400 frames free and fills the other 2400 from its frame 0.
    int64_t offset = 0;
    int64_t count = frames;
    int64_t position = block->GetPosition() - clipFrame;
    if (clipStart > blockTime) {
      offset = std::max<int64_t>(clipFrame - block->GetPosition(), 0);
      count = frames - offset;
      position = 0;
      // Happens for a clip that starts right at the block's end, which Overlaps still accepts.
      if (count <= 0) continue;
    }
    auto* part = new ClSampleBlock(static_cast<int32_t>(count), format, position);
    BlockHolder hold{part};
    if (!part->GetData()) throw ClErrOutOfMemory();
    clip->ReadSamples(*part, fromIn, envelope, nearest, false);
    // Adding needs the same frames, 16-bit samples and room in the block.
    if (!sixteenBit || offset >= frames) continue;
    AddSaturated16(reinterpret_cast<int16_t*>(data + static_cast<size_t>(offset) * frameBytes),
                   reinterpret_cast<const int16_t*>(part->GetData()),
                   std::min<int64_t>(count, frames - offset) * format.channels);
  }
  // The closing fade is applied once, to the finished sum, on top of the fades each clip already
  // has.
  if (envelope && !(flags & MIX_PAST_END) && m_endFade.GetTicks() != 0) FadeOutAtEnd(*block, m_endFade);
}

void ClAudioTrack::FadeOutAtEnd(ClSampleBlock& block, ClTime length) {
  const ClSampleFormat& format = block.GetFormat();
  if (format.bitsPerSample != kMixBits || !m_project) return;
  const int rate = format.samplesPerSecond;
  const int64_t end = m_project->GetDuration().GetTicks();
  const int64_t fade = length.GetTicks();
  const int64_t start = end - fade;
  const int64_t blockStart = FramesToTicks(block.GetPosition(), rate);
  const int64_t blockEnd = blockStart + SpanTicks(block.GetCount(), rate);
  // A fade longer than the show is not applied at all, and a block outside the fade is left
  // untouched.
  if (end < fade || blockEnd <= start || blockStart >= end) return;
  const double seconds = 1.0 / ClTime::kTicksPerSecond;
  const double s = static_cast<double>(start) * seconds;
  const double f = static_cast<double>(fade) * seconds;
  const double t0 = static_cast<double>(block.GetPosition()) / rate;
  const double t1 = static_cast<double>(block.GetPosition() + block.GetCount()) / rate;
  const int64_t frames = block.GetCount();
  // For a show of 60 s with a fade of 5 s, s is 55 s. A block from 57 s to 58 s ramps from 0.6 to
  // 0.4.
  const double g1 = 1 - (t1 - s) / f;
  if (t0 >= s) {
    ApplyGainRamp(block.GetData(), frames, format.channels, kMixBits, 1 - (t0 - s) / f, g1);
  } else {
    // In the same show, a block of 1000 frames from 54.5 s to 55.5 s keeps its first 500 frames
    // and ramps the rest from 1 to 0.9.
    int64_t untouched = std::min(frames, static_cast<int64_t>((s - t0) / (t1 - t0) * frames));
    ApplyGainRamp(block.GetData() + untouched * format.bytesPerFrame, frames - untouched, format.channels, kMixBits,
                  1.0, g1);
  }
}

int ClAudioTrack::GetCurrentClip(int* inOverlap) const {
  if (inOverlap) *inOverlap = m_inOverlap;
  return m_currentIndex;
}

void ClAudioTrack::FindCurrentClip(bool seek) {
  // m_updates is 0 while SeekToCurrentClip moves the show, so a call that comes back here through
  // SetPosition does nothing.
  if (m_clips.empty() || !m_updates) return;
  Layout();
  if (seek) {
    SeekToCurrentClip();
    return;
  }
  const int64_t position = m_project ? m_project->GetPosition().GetTicks() : 0;
  int index = -1;
  const int count = GetClipCount();
  for (int i = 0; i < count; ++i) {
    // The first clip that has not ended wins, so during an overlap the earlier one is current.
    // With clips from 0 s to 10 s and 7 s to 15 s, 8 s gives the first and 10 s the second.
    if ((m_clips[i]->GetStart() + m_clips[i]->GetPlayLength()).GetTicks() > position) {
      index = i;
      break;
    }
  }
  // The very end of the last clip still belongs to it; any later position gives -1.
  if (index < 0) {
    ClAudioScene* last = m_clips.back();
    if ((last->GetStart() + last->GetPlayLength()).GetTicks() == position) index = count - 1;
  }
  int inOverlap = 0;
  if (index >= 0 && index < count - 1) {
    ClAudioScene* clip = m_clips[index];
    // In that example the first clip's overlap begins after 7 s, with 7 s itself not yet counted.
    // The last clip is left out, as nothing follows it.
    inOverlap = position - clip->GetStart().GetTicks() > (clip->GetPlayLength() - clip->GetOvlpLength()).GetTicks();
  }
  const bool changed = index != m_currentIndex || inOverlap != m_inOverlap;
  m_currentIndex = index;
  m_current = index >= 0 ? m_clips[index] : nullptr;
  m_inOverlap = inOverlap;
  // Posted after the fields are set, so a receiver that asks GetCurrentClip gets the new values.
  if (changed) Notify(AUDIO_CHANGE_CURRENT_CLIP, index);
}

void ClAudioTrack::SeekToCurrentClip() {
  if (!m_project) return;
  m_updates = 0;
  // Looks for the clip itself because m_currentIndex may be out of date after an insertion or
  // removal.
  auto found = std::find(m_clips.begin(), m_clips.end(), m_current);
  if (found != m_clips.end() && m_current) {
    const int index = static_cast<int>(found - m_clips.begin());
    // In an overlap the show goes to where that overlap starts. Otherwise it goes to where the
    // clip plays alone: a second clip that starts at 7 s after an overlap of 3 s gives 10 s, where
    // FindCurrentClip picks it as well.
    ClTime target;
    if (m_inOverlap) {
      target = m_current->GetStart() + m_current->GetPlayLength() - m_current->GetOvlpLength();
    } else if (index == 0) {
      target = ClTime(0);
    } else {
      target = m_current->GetStart() + m_clips[index - 1]->GetOvlpLength();
    }
    m_project->SetPosition(target);
  }
  m_updates = 1;
}

bool ClAudioTrack::Load(CTAFStoreNode* node) {
  RemoveAll();
  // Only the clips the file holds are walked, whatever count it claims.
  const int64_t count = static_cast<int32_t>(node->GetDword("NbAudioScenes", 0));
  for (const int i : StoredChildIndices(node, "AudioScene", count)) {
    char name[kChildNameSize];
    std::snprintf(name, sizeof name, "AudioScene%d", i);
    CTAFStoreNode* child = node->OpenKey(name);
    if (!child) continue;
    auto* clip = new ClAudioScene(m_manager, m_project);
    try {
      // A clip that fails with a non-fatal error is left out and the next one is tried; other
      // errors pass on to the caller.
      clip->Load(child);
      m_clips.push_back(clip);
    } catch (const ClErrNonFatal&) {
      clip->Release();
    }
    child->Release();
  }
  // The clips were added without a layout, so this call gives them their start times and fades in
  // one go.
  FindCurrentClip(false);
  return true;
}

bool ClAudioTrack::Save(CTAFStoreNode* node) {
  node->SetDword("NbAudioScenes", static_cast<DWORD>(m_clips.size()));
  for (size_t i = 0; i < m_clips.size(); ++i) {
    char name[kChildNameSize];
    // The number is the clip's place in the list, from 0. A clip that cannot be saved leaves a gap
    // in the numbers, which Load passes over.
    std::snprintf(name, sizeof name, "AudioScene%zu", i);
    try {
      CTAFStoreNode* child = node->CreateKey(name);
      if (!child) continue;
      m_clips[i]->Save(child);
      child->Release();
    } catch (const ClErrNonFatal&) {
      // The next clip is saved.
    }
  }
  return true;
}
