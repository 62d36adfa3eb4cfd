// The style's music and the show's timing: the music and its loop copies in
// the soundtrack, kept as long as the show, and the lengths of pictures and
// transitions reset or stretched to a given show length.
#include <algorithm>
#include <cmath>

#include "core/exception.h"
#include "core/path_aliases.h"
#include "core/progress.h"
#include "media/audio_track.h"
#include "show/change_batch.h"
#include "show/change_codes.h"
#include "show/project.h"
#include "show/scene.h"
#include "show/style.h"
#include "show/style_preset.h"

namespace {

constexpr double kMusicPeak = 0.5;
constexpr int64_t kClosingOverlap = 81000000;  // 3 s: the music fades out over it
constexpr uint64_t kLengthStep = 2700000;      // 0.1 s
constexpr uint64_t kMinLength = 2700000;       // 0.1 s
constexpr uint64_t kMaxLength = 3240000000;    // 120 s
constexpr uint64_t kMaxOverlap = 270000000;    // 10 s
// 3240000000 / 270000000 = 12, so one longest picture counts as exactly 12 longest overlaps in the
// upper limit of FitToDuration.
constexpr uint64_t kMaxLengthSteps = kMaxLength / kMaxOverlap;
constexpr double kFullStep = 100.0;
constexpr int kFitPasses = 3;

uint64_t Unsigned(ClTime time) { return static_cast<uint64_t>(time.GetTicks()); }

ClTime Ticks(uint64_t ticks) { return ClTime(static_cast<int64_t>(ticks)); }

// The scene for one scope.
class HeldScene {
 public:
  // Takes over the reference that GetScene returns and gives it back in the destructor, also on
  // continue, break or an exception. The index must name an existing scene.
  HeldScene(ClProject* project, int index) : m_scene(project->GetScene(index)) {}
  ~HeldScene() { m_scene->Release(); }
  HeldScene(const HeldScene&) = delete;
  HeldScene& operator=(const HeldScene&) = delete;
  ClScene* operator->() const { return m_scene; }

 private:
  ClScene* m_scene;
};

// v rounded down to the grid, or the limit it passes.
uint64_t FitLength(double value, uint64_t minimum, uint64_t maximum) {
  // Rounds to the nearest tick, then down to the 0.1 s grid: 5500000 becomes 5400000. Negative
  // values become 0 before the cast to unsigned.
  const uint64_t v = value <= 0.0 ? 0 : static_cast<uint64_t>(value + 0.5);
  if (v < minimum) return minimum;
  if (v > maximum) return maximum;
  return v - v % kLengthStep;
}

}  // namespace

bool ClStyle::LeavesSoundtrack() const { return m_project && m_project->GetStyleLeavesSoundtrack(); }

int ClStyle::ComputeAutoFit() const {
  return m_project && !(m_project->GetFlags() & PROJECT_USER_SOUNDTRACK) && !m_loopFile.IsEmpty() ? 1 : 0;
}

// Rebuilds the soundtrack: the music becomes clip 0, and FitSoundtrack then adds loop copies up to
// the length of the show. m_autoFit is set before the early returns, so it is up to date even when
// the track is left alone.
void ClStyle::ApplySoundtrack(ClProgress* progress) {
  if (!m_project) return;
  m_autoFit = ComputeAutoFit();
  ClChangeBatch batch;
  if ((m_project->GetFlags() & PROJECT_USER_SOUNDTRACK) || LeavesSoundtrack()) return;
  ClAudioTrack* track = m_project->GetSoundtrack();
  if (!track) return;
  track->RemoveAll();
  if (!m_musicFile.IsEmpty()) {
    track->AddClip(ResolveStylePath(m_musicFile), 0, progress, kMusicPeak, true);
    // A zero in or out point means that none is set, and that end of the clip is left as AddClip
    // made it.
    if (m_musicIn != ClTime()) track->SetClipInPt(0, m_musicIn);
    if (m_musicOut != ClTime()) track->SetClipOutPt(0, m_musicOut);
  }
  FitSoundtrack();
}

void ClStyle::FitSoundtrack() {
  if (!m_autoFit || !m_project) return;
  // The user's own music is never lengthened with the style's loop, even
  // when the flag that marks it was set after its clips changed.
  if (LeavesSoundtrack() || (m_project->GetFlags() & PROJECT_USER_SOUNDTRACK)) {
    m_autoFit = 0;
    return;
  }
  const uint64_t duration = Unsigned(m_project->GetDuration());
  // Stored before the fitting, so OnChange starts another one only when the show's duration
  // differs from this value.
  m_lastFittedDuration = Ticks(duration);
  ClChangeBatch batch;
  try {
    ClAudioTrack* track = m_project->GetSoundtrack();
    // Caught by the handler at the end of this method, so a missing track just turns the fitting
    // off.
    if (!track) throw ClErrProgram();
    uint64_t end = Unsigned(track->GetEnd(false));
    if (duration > end) {
      const ClString loop = ResolveStylePath(m_loopFile);
      // Adds copies until the track is at least as long as the show. With 25 s of music, a 10 s
      // loop and a 60 s show, four copies end at 65 s. The fades and the overlap between
      // neighbours are set to zero, so each copy follows the last without a gap in level.
      for (int n = track->GetClipCount();; ++n) {
        end = Unsigned(track->GetEnd(false));
        if (duration <= end) break;
        track->AddClip(loop, n, nullptr, kMusicPeak, false);
        // An empty loop, or no room for another clip.
        if (Unsigned(track->GetEnd(false)) == end) break;
        if (m_loopIn != ClTime()) track->SetClipInPt(n, m_loopIn);
        if (m_loopOut != ClTime()) track->SetClipOutPt(n, m_loopOut);
        track->SetClipFadeInLn(n, ClTime());
        if (n > 0) {
          track->SetClipFadeOutLn(n - 1, ClTime());
          track->SetClipOvlpLength(n - 1, ClTime(), false);
        }
      }
    } else {
      // Removes clips from the end, but not the first one. With clips of 25, 10, 10, 10 and 10 s
      // end to end and a 40 s show, the clips starting at 55 and 45 s go, and the one starting at
      // 35 s stays.
      for (int n = track->GetClipCount(); n > 1; --n) {
        // Keep the last clip while it starts within the show.
        if (end - Unsigned(track->GetClipLength(n - 1)) <= duration) break;
        track->RemoveClip(n - 1, false);
        const uint64_t shorter = Unsigned(track->GetEnd(false));
        if (shorter == end) break;
        end = shorter;
        // Clip n - 2 has just become the last one and gets the closing overlap; n is at least 2
        // here, so the index is valid.
        track->SetClipOvlpLength(n - 2, ClTime(kClosingOverlap), false);
      }
    }
  } catch (...) {  // a loop that cannot be added ends the fitting, silently
    // Fitting stays off until ComputeAutoFit is asked again, by ApplySoundtrack or ClearLocks.
    m_autoFit = 0;
  }
}

// Scene changes refit the music only if the duration really changed. Clip changes do not start a
// fit, so the edits FitSoundtrack makes to the track cannot call it again from here.
int ClStyle::OnChange(int code, int param) {
  (void)param;
  if (!m_project || !m_autoFit) return 0;
  switch (code) {
    case CHANGE_SCENE_INSERTED:
    case CHANGE_SCENE_REMOVED:
    case CHANGE_SCENE_LENGTH:
    case CHANGE_SCENE_OVERLAP:
      if (m_project->GetDuration() != m_lastFittedDuration) FitSoundtrack();
      break;
    case CHANGE_TRACK_CLIP_ADDED:
    case CHANGE_TRACK_CLIP_REMOVED:
    case CHANGE_TRACK_CLIP_REMOVED + 1:  // not posted by anything
    case CHANGE_CLIP_RANGE:
    case CHANGE_CLIP_OVERLAP:
    case CHANGE_CLIP_SOURCE:
      if (m_project->GetFlags() & PROJECT_USER_SOUNDTRACK) m_autoFit = 0;
      break;
    default:
      break;
  }
  return 0;
}

// Resets the lengths and overlaps to the style's values where they are not locked. Title pages are
// included, with their own length.
int ClStyle::ApplyTiming(ClProgress* progress) {
  if (!m_project) return 0;
  ClChangeBatch batch;
  if (progress) {
    progress->BeginStep(kFullStep, nullptr);
    progress->Set(0);
  }
  const int count = m_project->GetSceneCount();
  for (int i = 0; i < count; ++i) {
    if (progress) progress->Add(kFullStep / count);
    HeldScene scene(m_project, i);
    const uint32_t flags = scene->GetFlags();
    const ClTime length = (flags & SCENE_TITLE_PAGE) ? m_titlePageLength : m_sceneLength;
    if (!(flags & SCENE_LOCK_LENGTH)) scene->SetLength(length);
    if (!(flags & SCENE_LOCK_OVERLAP)) scene->SetOverlapLength(m_sceneOverlap);
  }
  if (progress) progress->EndStep(true);
  return 1;
}

// Measures what may change, scales the overlaps by one ratio, then shares the remaining time among
// the picture lengths. Locked parts and the rest of the duration count as fixed. Returns 0 and
// changes nothing if no time is adjustable or the target lies outside the limits.
int ClStyle::FitToDuration(ClTime target, ClProgress* progress) {
  if (!m_project) return 0;
  ClChangeBatch batch;
  const int count = m_project->GetSceneCount();
  if (progress) {
    progress->BeginStep(kFullStep, nullptr);
    progress->Set(0);
  }
  const double step = count > 0 ? kFullStep / (kFitPasses * count) : 0.0;
  uint64_t adjustable = 0;
  uint64_t lengths = 0;
  uint64_t overlaps = 0;
  for (int i = 0; i < count; ++i) {
    if (progress) progress->Add(step);
    HeldScene scene(m_project, i);
    if (!(scene->GetFlags() & SCENE_LOCK_LENGTH)) {
      adjustable += Unsigned(scene->GetLength());
      ++lengths;
    }
    // The last scene has no next one to overlap with, so its overlap is left out here and in the
    // second pass.
    if (!(scene->GetFlags() & SCENE_LOCK_OVERLAP) && i < count - 1) {
      adjustable += Unsigned(scene->GetOverlapWithNext());
      ++overlaps;
    }
  }
  const uint64_t fixed = Unsigned(m_project->GetDuration()) - adjustable;
  const uint64_t goal = Unsigned(target);
  const bool reachable =
      fixed + lengths * kMinLength <= goal && goal <= fixed + (kMaxLengthSteps * lengths + overlaps) * kMaxOverlap;
  if (adjustable == 0 || !reachable) {
    if (progress) progress->EndStep(true);
    return 0;
  }
  uint64_t rest = goal - fixed;
  const auto seconds = [](uint64_t ticks) { return static_cast<double>(ticks) / ClTime::kTicksPerSecond; };
  const double ratio = seconds(rest) / seconds(adjustable);
  bool ended = false;
  for (int i = 0; i + 1 < count; ++i) {
    if (progress) progress->Add(step);
    HeldScene scene(m_project, i);
    if (scene->GetFlags() & SCENE_LOCK_OVERLAP) continue;
    const uint64_t overlap = Unsigned(scene->GetOverlapWithNext());
    const uint64_t v = FitLength(static_cast<double>(overlap) * ratio, 0, kMaxOverlap);
    scene->SetOverlapLength(Ticks(v));
    // The measured overlap leaves the pool and the new one leaves the remaining time. Both
    // subtractions stop at 0, because an unsigned value would wrap round.
    adjustable -= std::min(overlap, adjustable);
    rest = v >= rest ? 0 : rest - v;
  }
  for (int i = 0; i < count && !ended; ++i) {
    if (progress) progress->Add(step);
    HeldScene scene(m_project, i);
    if (scene->GetFlags() & SCENE_LOCK_LENGTH) continue;
    // Nothing left to share out: the lengths reached stay.
    if (adjustable == 0) {
      ended = true;
      break;
    }
    const uint64_t length = Unsigned(scene->GetLength());
    // The share is worked out again for each scene, so time lost to rounding passes to later ones.
    // Three unlocked 1 s pictures without overlaps, fitted to 3.1 s, become 1 s, 1 s and 1.1 s.
    const double share = seconds(rest) / seconds(adjustable);
    const uint64_t v = FitLength(share * static_cast<double>(length), kMinLength, kMaxLength);
    scene->SetLength(Ticks(v));
    adjustable -= std::min(length, adjustable);
    rest = v >= rest ? 0 : rest - v;
  }
  if (progress) progress->EndStep(true);
  return 1;
}
