/*
 * Carries the timing, picture, parts and voice-over of a scene; the camera motion it creates and
 * re-applies lives elsewhere. A setter for a picture or part holds the project's render lock
 * through a StageEdit, gets the new object from a store node, file or bitmap, swaps it for the old
 * one and posts a change code to the project. Effect, mask and title also take a place in the
 * stage chain, which has to be cleared before the part is released. Length and overlaps together
 * give the scene's duration, so changing either one also refits the voice-over. Work that can fail
 * mostly comes before the swap, which keeps the present part when the new one cannot be made.
 */
#include "show/scene.h"

#include <cstring>
#include <new>
#include <optional>

#include "core/buffer.h"
#include "core/exception.h"
#include "core/store/store_node.h"
#include "media/audio_scene.h"
#include "media/res_audio.h"
#include "media/res_image_thumb.h"
#include "media/resource_manager.h"
#include "show/change_batch.h"
#include "show/change_codes.h"
#include "show/project.h"

namespace {

// Marks a slot of m_adjustTimes that holds no time. SetAdjust fills unused slots with the same
// value, and ApplyHotSpot's mode 1 rejects it for lying outside 0 to 1.
constexpr double kDefaultAdjustTime = -1.0;

// The picture and the stages change while no render runs: the project's
// render lock is held alone for the edit.
class StageEdit {
 public:
  // A scene without a project takes no guard. Edits nest: SetEffect calls RemoveEffect while its
  // own StageEdit is still open, so one thread can hold two of these at once.
  explicit StageEdit(ClProject* project) {
    if (project) m_guard.emplace(*project);
  }

 private:
  std::optional<ClProjectEditGuard> m_guard;
};

}  // namespace

// The tracks must exist before the scene is used, since EvaluateCamera reads all four without a
// null check. The scene enters its own chain as the stage that draws the picture.
ClScene::ClScene(ClProject* project, ClResourceManager* resources) : m_resources(resources), m_project(project) {
  for (double& t : m_adjustTimes) t = kDefaultAdjustTime;
  m_transition = CreateDefaultTransition(resources);
  CreateTracks();
  m_chain.SetStage(STAGE_ID_SCENE, this);
}

// Parts are dropped with Release, but the picture with RemoveUser, because the scene holds one
// counted use of it. The change batch stays open across all the releases.
ClScene::~ClScene() {
  ClChangeBatch discard(1);
  if (m_effect) m_effect->Release();
  if (m_title) m_title->Release();
  if (m_mask) m_mask->Release();
  if (m_transition) m_transition->Release();
  if (m_image) m_image->RemoveUser();
  ReleaseTracks();
  if (m_voiceOver) {
    m_voiceOver->Release();
    m_voiceOver = nullptr;
  }
  discard.Close();
}

// The voice-over keeps a project pointer of its own, given in MakeVoiceOver, so it has to move
// together with the scene.
void ClScene::MoveToProject(ClProject* project) {
  m_project = project;
  if (m_voiceOver) m_voiceOver->SetProject(project);
}

// Without a project there is nobody to tell, so setters may call this on a scene that stands
// alone.
void ClScene::Post(int code) {
  if (m_project) m_project->Notify(code, 0);
}

void ClScene::PrefetchResources() {
  // The picture is requested through the project's resource manager, so a scene without a project
  // skips it but still prefetches its parts.
  if (m_image && m_project) m_project->GetResourceManager()->RequestBackgroundLoad(m_image);
  if (m_mask) m_mask->PrefetchResources();
  if (m_effect) m_effect->PrefetchResources();
  if (m_transition) m_transition->PrefetchResources();
  if (m_title) m_title->PrefetchResources();
}

// ---- Timing ----

ClTime ClScene::GetOverlapWithNext() {
  if (!m_project) return ClTime();
  const int index = m_project->FindScene(this);
  // A scene that is not in the project's list has no known neighbour yet, so its stored overlap is
  // given as it is.
  if (index < 0) return m_overlap;
  // The last scene overlaps nothing: with three scenes, index 2 gives zero although m_overlap
  // keeps its value for when a scene follows.
  if (index + 1 >= m_project->GetSceneCount()) return ClTime();
  return m_overlap;
}

// An overlap is stored in the earlier of the two scenes, so this asks the previous scene for its
// overlap with the next. GetScene hands out a reference, which must be released here.
ClTime ClScene::GetOverlapWithPrevious() {
  if (!m_project) return ClTime();
  const int index = m_project->IndexOfScene(this);
  if (index <= 0) return ClTime();
  ClScene* previous = m_project->GetScene(index - 1);
  const ClTime overlap = previous->GetOverlapWithNext();
  previous->Release();
  return overlap;
}

// Both overlaps count in full: 2 seconds from the previous scene, a length of 5 and 1 second into
// the next give 8. Two neighbours therefore both include the time they share.
ClTime ClScene::GetDuration() { return GetOverlapWithPrevious() + m_length + GetOverlapWithNext(); }

// Tells whether a value may grow from oldValue to newValue, and reports the error itself when it
// may not. Callers clamp negative values to zero first, as the ticks are compared unsigned.
bool ClScene::CheckProjectLength(ClTime newValue, ClTime oldValue) {
  const auto newTicks = static_cast<uint64_t>(newValue.GetTicks());
  const auto oldTicks = static_cast<uint64_t>(oldValue.GetTicks());
  // Shrinking passes without a look at the total, so a project at its limit can still be
  // shortened. This test also keeps the subtraction below from wrapping around.
  if (newTicks <= oldTicks || !m_project) return true;
  // At 27,000,000 ticks a second, a project of 48,500,000,000 ticks refuses 5 more seconds:
  // 48,635,000,000 is above the limit of 48,600,000,000.
  const uint64_t total = static_cast<uint64_t>(m_project->GetDuration().GetTicks()) + (newTicks - oldTicks);
  if (total > static_cast<uint64_t>(kMaxProjectTicks)) {
    ClErrMaximumProjLengthExceeded(kMaxProjectMinutes).Report(nullptr);
    return false;
  }
  return true;
}

void ClScene::SetLength(ClTime length) {
  // A negative length counts as none.
  if (length.GetTicks() < 0) length = ClTime();
  // The check compares with the old length, so it has to run before m_length is overwritten. A
  // refusal leaves the scene as it was and posts nothing.
  if (!CheckProjectLength(length, m_length)) return;
  m_length = length;
  if (m_project) m_project->UpdateTiming(1);
  // Neighbours need no refit here: their durations depend on overlaps, not on this scene's length.
  FitVoiceOver();
  Post(CHANGE_SCENE_LENGTH);
}

void ClScene::SetOverlapLength(ClTime overlap) {
  // A negative overlap counts as none; anything above 10 seconds is 10.
  if (overlap.GetTicks() < 0) overlap = ClTime();
  if (overlap.GetTicks() > kMaxOverlapTicks) overlap = ClTime(kMaxOverlapTicks);
  if (!CheckProjectLength(overlap, m_overlap)) return;
  m_overlap = overlap;
  if (m_project) m_project->UpdateTiming(1);
  FitVoiceOver();
  if (m_project) {
    const int index = m_project->FindScene(this);
    if (index >= 0 && index + 1 < m_project->GetSceneCount()) {
      ClScene* next = m_project->GetScene(index + 1);
      // This overlap is also the next scene's lead-in, so that scene's duration and its
      // voice-over's fade-in change with it.
      next->FitVoiceOver();
      next->Release();
    }
  }
  Post(CHANGE_SCENE_OVERLAP);
}

// ---- Picture ----

void ClScene::SetPicture(ClResImageThumb* image) {
  // Takes over the one use the caller obtained from the resource manager. When the same resource
  // comes back, the extra use is returned and the scene keeps the one it had.
  if (m_image == image) {
    // The store hands out one resource per file; the scene holds one use.
    if (image) image->RemoveUser();
    return;
  }
  if (m_image) m_image->RemoveUser();
  m_image = image;
}

void ClScene::NotifyPictureChanged() {
  if (m_project && m_image) {
    ClResID id;
    m_image->GetResID(id);
    m_project->NotifyImageChanged(id);
  }
  Post(CHANGE_SCENE_IMAGE);
}

void ClScene::SetImageFile(const char* path, ClProgress* progress) {
  // The guard covers loading as well as the swap. If loading fails, the exception leaves before
  // SetPicture and the old picture stays.
  StageEdit edit(m_project);
  ClResImageThumb* image = m_resources->GetThumbImageByFile(path, progress);
  if (!image) throw ClErrProgram();
  SetPicture(image);
  NotifyPictureChanged();
}

void ClScene::SetImageBitmap(const ClBitmap* bitmap, ClProgress* progress, bool keepInMemory) {
  StageEdit edit(m_project);
  if (!bitmap || !bitmap->HasPixels()) throw ClErrProgram();
  ClResImageThumb* image = m_resources->CreateThumbImage(bitmap, progress, keepInMemory);
  if (!image) throw ClErrProgram();
  SetPicture(image);
  NotifyPictureChanged();
}

// Pictures are compared by resource id, so a change elsewhere in the show reaches the effect just
// when it concerns this scene's own picture.
void ClScene::OnImageChanged(const ClResID& id) {
  if (!m_image || !m_effect) return;
  ClResID own;
  m_image->GetResID(own);
  if (own == id) m_effect->OnSceneImageChanged(this);
}

void ClScene::RefreshImage(ClProgress* progress) {
  StageEdit edit(m_project);
  if (!m_image) return;
  m_image->Rebuild(progress);
  // An effect may show a replacement image of its own. It takes over the picture's rotation before
  // its rebuild, so that both stand the same way.
  if (m_effect && m_effect->NeedsSceneImage()) {
    ClResImageThumb* own = m_effect->GetReplacementImage();
    if (own) {
      if (own->GetRotation() != m_image->GetRotation()) own->SetRotation(m_image->GetRotation());
      own->Rebuild(nullptr);
    }
  }
  // A rotated picture moves its hot spot's view: derive the keys again.
  if (m_hotSpotActive) ApplyHotSpot();
  NotifyPictureChanged();
}

void ClScene::EmbedImage() {
  if (m_image) m_image->SetEmbedded();
}

// Gives the bare file name for an embedded picture and the full path otherwise. The caller's
// buffer needs room for MAX_PATH characters and is left untouched when there is no picture.
void ClScene::GetImageName(char* out) {
  if (!m_image) return;
  char path[MAX_PATH] = "";
  m_image->GetFileName(path);
  if (m_image->IsEmbedded()) {
    ClString full(path), name;
    full.GetFileName(name, 1);
    std::strcpy(out, name.GetText());
  } else {
    std::strcpy(out, path);
  }
}

const ClBitmap* ClScene::GetImageInfo() {
  if (!m_image) return nullptr;
  return &m_image->GetThumbnail();
}

int ClScene::GetOriginalImageData(ClDataBuffer& buffer) {
  if (!m_image) return 0;
  return m_image->ReadOriginalBytes(buffer) ? 1 : 0;
}

void ClScene::LoadImageCopy(ClBitmap& out) {
  if (m_image) m_image->LoadCopy(out);
}

int ClScene::GetImageRotation() { return m_image ? m_image->GetRotation() : 0; }

// ---- Parts ----

void ClScene::ChainPart(int stageId, ClSceneEffect* part) { m_chain.SetStage(stageId, part); }

// The bitmap copy lives just for this call and is freed once SetSceneImage returns. Effects that
// do not ask for the scene's image cost no copy.
void ClScene::HandOverSceneImage() {
  if (!m_effect || !m_effect->NeedsSceneImage()) return;
  ClBitmap copy;
  LoadImageCopy(copy);
  m_effect->SetSceneImage(&copy);
  copy.Free();
}

void ClScene::SetEffect(CTAFStoreNode* node) {
  StageEdit edit(m_project);
  if (!node) {
    RemoveEffect();
    return;
  }
  // An effect that matches the node is reloaded in place and keeps its stage. Otherwise a new one
  // is made and attached while the old one is still in use.
  if (m_effect && m_effect->MatchesNode(node)) {
    m_effect->Load(node);
    AttachEffect(m_effect);
  } else {
    ClSceneEffect* effect = CreateSceneEffect(node, m_resources);
    if (!effect) throw ClErrOutOfMemory();
    int attached = 0;
    try {
      attached = AttachEffect(effect);
    } catch (...) {
      effect->Release();
      throw;
    }
    // An effect that declines to attach is released and the old one stays. On success the old
    // effect leaves first: were both to use the same stage, clearing it after chaining would take
    // out the new one.
    if (attached) {
      if (m_effect) RemoveEffect();
      m_effect = effect;
      // Failures are remembered by pointer, and a new effect may get the address of a released
      // one. Without this reset its first failure could go unreported.
      m_failedEffect.store(nullptr);
      ChainPart(effect->GetStageId(), effect);
    } else {
      effect->Release();
    }
  }
  try {
    // An unreadable picture is reported here rather than thrown, so the effect stays and the
    // change is still posted.
    HandOverSceneImage();
  } catch (const ClErrBitmap& error) {
    error.Report(nullptr);
  }
  Post(CHANGE_SCENE_EFFECTS);
}

int ClScene::AttachEffect(ClSceneEffect* effect) {
  try {
    // Just bitmap errors are absorbed; other exceptions pass to SetEffect, which releases a newly
    // made effect before passing them on.
    return effect->Attach(this);
  } catch (const ClErrBitmap& error) {
    // The scene's picture cannot be read: that is the picture's error, not
    // the effect's, and the effect stays with the scene.
    error.Report(nullptr);
    return 1;
  }
}

void ClScene::RemoveEffect() {
  StageEdit edit(m_project);
  if (m_effect) {
    // The stage is cleared while the effect still exists, since the effect itself has to name its
    // stage id.
    m_chain.ClearStage(m_effect->GetStageId());
    m_effect->Release();
    m_effect = nullptr;
  }
  Post(CHANGE_SCENE_EFFECTS);
}

void ClScene::SetMask(CTAFStoreNode* node) {
  StageEdit edit(m_project);
  if (!node) {
    RemoveMask();
    return;
  }
  ClSceneEffect* mask = CreateSceneEffect(node, m_resources);
  // When no mask can be made from the node, the present one stays in place.
  if (mask) {
    if (m_mask) {
      m_chain.ClearStage(m_mask->GetStageId());
      m_mask->Release();
    }
    m_mask = mask;
    ChainPart(mask->GetStageId(), mask);
  }
  // Setting the hot spot to its own coordinates runs ApplyHotSpot again. That re-derives the
  // position keys, or restores a preset's motion when the hot spot is off.
  SetHotSpot(m_hotSpotX, m_hotSpotY);
  Post(CHANGE_SCENE_EFFECTS);
}

void ClScene::RemoveMask() {
  StageEdit edit(m_project);
  if (m_mask) {
    m_chain.ClearStage(m_mask->GetStageId());
    m_mask->Release();
    m_mask = nullptr;
  }
  SetHotSpot(m_hotSpotX, m_hotSpotY);
  Post(CHANGE_SCENE_EFFECTS);
}

void ClScene::SetTitle(CTAFStoreNode* node) {
  StageEdit edit(m_project);
  if (!node) {
    RemoveTitle();
    return;
  }
  if (!m_title) {
    ClSceneEffect* made = CreateSceneEffect(node, m_resources);
    if (!made) throw ClErrOutOfMemory();
    // The node may describe some other kind of effect. That is refused as a configuration error,
    // with the new object released and the scene still without a title.
    auto* title = dynamic_cast<ClSceneTitle*>(made);
    if (!title) {
      made->Release();
      throw ClErrConfiguration();
    }
    m_title = title;
    ChainPart(title->GetStageId(), title);
  } else if (!m_title->Load(node)) {
    throw ClErrConfiguration();
  }
  // Done for a new and a reloaded title alike, so the title points back to this scene either way.
  m_title->SetOwnerScene(this);
  Post(CHANGE_SCENE_EFFECTS);
}

void ClScene::RemoveTitle() {
  StageEdit edit(m_project);
  if (m_title) {
    m_chain.ClearStage(m_title->GetStageId());
    // Release gives up just this scene's reference, so the title's cache is dropped explicitly
    // before it.
    m_title->ReleaseCache();
    m_title->Release();
    m_title = nullptr;
  }
  Post(CHANGE_SCENE_EFFECTS);
}

void ClScene::SetTransition(CTAFStoreNode* node) {
  StageEdit edit(m_project);
  if (!node) {
    SetDefaultTransition();
    return;
  }
  ClTransition* transition = CreateTransition(node, m_resources);
  // A node that yields no transition leaves the present one in use.
  if (transition) {
    if (m_transition) m_transition->Release();
    m_transition = transition;
  }
  Post(CHANGE_SCENE_TRANSITION);
}

void ClScene::SetDefaultTransition() {
  StageEdit edit(m_project);
  // Made before the old one is released, so an exception here leaves the scene with its present
  // transition.
  ClTransition* transition = CreateDefaultTransition(m_resources);
  if (m_transition) m_transition->Release();
  m_transition = transition;
}

void ClScene::SetTitleTiming(double timing) {
  // The title effect's timing is read by every render of the scene.
  StageEdit edit(m_project);
  if (m_title) m_title->SetTiming(timing);
}

void ClScene::SetTitleFont(const ClTitleFont& font) {
  if (m_title) m_title->SetFont(font);
  Post(CHANGE_SCENE_TITLE);
}

// The font is copied into a member so that a reference can be returned; the next call may
// overwrite it. Without a title the caller gets the font read last.
const ClTitleFont& ClScene::GetTitleFont() {
  if (m_title) m_title->GetFont(m_titleFont);
  return m_titleFont;
}

int ClScene::GetTitleCaps() { return m_title ? m_title->GetCaps() : 0; }

void ClScene::SetTitleText(const char* text) {
  if (!m_title) return;
  // Null and empty text count as equal, and setting the text that is already there posts no
  // change.
  const char* present = m_title->GetText();
  if (std::strcmp(present ? present : "", text ? text : "") == 0) return;
  m_title->SetText(text);
  Post(CHANGE_SCENE_EFFECTS);
}

const char* ClScene::GetTitleText() { return m_title ? m_title->GetText() : nullptr; }

void ClScene::GetEffectName(ClString& name) {
  if (m_effect)
    m_effect->GetName(name);
  else
    name = "";
}

// ---- Voice-over ----

ClAudioScene* ClScene::MakeVoiceOver() {
  auto* clip = new (std::nothrow) ClAudioScene(m_resources, m_project);
  if (!clip) throw ClErrOutOfMemory();
  return clip;
}

// Takes over the caller's reference. The clip must be opened already, because FitVoiceOver reads
// its source length.
void ClScene::KeepVoiceOver(ClAudioScene* clip) {
  RemoveVoiceOver();
  m_voiceOver = clip;
  FitVoiceOver();
}

void ClScene::SetVoiceOverFile(const char* path) {
  if (!m_project) throw ClErrProgram();
  // The present clip stays until the new one opened.
  ClAudioScene* clip = MakeVoiceOver();
  try {
    clip->OpenFile(path, nullptr, 0.0);
    clip->SetOwnerScene(this);
    clip->SetEmbedded();
  } catch (const ClErrNonFatal&) {
    clip->Release();
    throw;
  }
  KeepVoiceOver(clip);
  Post(CHANGE_SCENE_VOICE);
}

void ClScene::SetVoiceOverNode(CTAFStoreNode* node, double peak) {
  if (!node) throw ClErrProgram();
  // The sound is in the child node, while ReadName below takes the clip's name from the parent.
  // The child is released on the failing path and on the normal one.
  CTAFStoreNode* audio = node->OpenChild("AudioRes");
  if (!audio) throw ClErrConfiguration();
  ClChangeBatch batch;
  ClAudioScene* clip = nullptr;
  try {
    clip = MakeVoiceOver();
    clip->OpenNode(audio, nullptr, peak);
    clip->SetOwnerScene(this);
    clip->SetEmbedded();
    clip->ReadName(node);
  } catch (...) {
    if (clip) clip->Release();
    audio->Release();
    throw;
  }
  audio->Release();
  KeepVoiceOver(clip);
  Post(CHANGE_SCENE_VOICE);
}

void ClScene::RemoveVoiceOver() {
  if (m_voiceOver) {
    m_voiceOver->Release();
    m_voiceOver = nullptr;
  }
  Post(CHANGE_SCENE_VOICE);
}

// Trims the clip to the scene's duration and matches its fades to the overlaps. It has to run
// again whenever the length or either overlap changes.
void ClScene::FitVoiceOver() {
  if (!m_voiceOver) return;
  const ClTime duration = GetDuration();
  const ClTime source(m_voiceOver->GetSourceLength());
  // An 8 second clip in a 5 second scene ends at 5. When the scene grows to 10, the out point of 5
  // lies below the duration and returns to the full 8.
  if (duration < source) {
    m_voiceOver->SetOutPt(duration);
  } else if (m_voiceOver->GetOutPt() < duration) {
    m_voiceOver->SetOutPt(source);
  }
  const ClTime minimum(kMinVoiceFadeTicks);
  const ClTime fadeIn = GetOverlapWithPrevious();
  const ClTime fadeOut = GetOverlapWithNext();
  // The fade follows the overlap, so a 2 second overlap gives a 2 second fade. A hard cut still
  // gets 1/15 second.
  m_voiceOver->SetFadeInLn(fadeIn > minimum ? fadeIn : minimum);
  m_voiceOver->SetFadeOutLn(fadeOut > minimum ? fadeOut : minimum);
}

void ClScene::ReportEffectFailure(const ClException& error) {
  // Once per scene and effect; later frames draw the picture without it.
  ClSceneEffect* effect = m_effect;
  // The exchange is atomic, so when several render threads fail on the same effect at once, one of
  // them reports it and the others return.
  if (m_failedEffect.exchange(effect) == effect) return;
  if (m_project)
    m_project->ReportRenderError(error);
  else
    error.Report(nullptr);
}

// A scene without a project is framed as 4:3.
double ClScene::GetOutputAspect() { return m_project ? m_project->GetOutputAspect() : 4.0 / 3.0; }
