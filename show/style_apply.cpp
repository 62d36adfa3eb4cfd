// Applying a style to its project: the project-wide steps, the title page,
// the styling of each scene and the random choices of presets.
#include <cstring>

#include "core/exception.h"
#include "core/module.h"
#include "core/path_aliases.h"
#include "core/progress.h"
#include "core/store/store_node.h"
#include "imaging/bitmap.h"
#include "media/image_correction.h"
#include "media/res_image_thumb.h"
#include "show/change_batch.h"
#include "show/change_codes.h"
#include "show/project.h"
#include "show/scene.h"
#include "show/scene_ref.h"
#include "show/style.h"
#include "show/style_preset.h"

namespace {

constexpr double kFullStep = 100.0;
constexpr double kLocksDone = 5.0;
// Scenes move the progress from 10 towards 90, and the soundtrack's nested step covers the last
// 10. With four scenes the value is 10, 30, 50 and 70 as each one begins.
constexpr double kScenesStart = 10.0;
constexpr double kScenesShare = 80.0;
constexpr double kSoundtrackShare = 10.0;
constexpr uint32_t kOpaque = 0xFF000000u;
// What the style always decides: motion, title preset and font, transition,
// length and overlap.
constexpr uint32_t kAlwaysProvided = SCENE_LOCK_MOTION | SCENE_LOCK_TITLE_PRESET | SCENE_LOCK_TITLE_FONT |
                                     SCENE_LOCK_TRANSITION | SCENE_LOCK_LENGTH | SCENE_LOCK_OVERLAP;
constexpr int kPercent = 100;
// A hot spot at or before this fraction is in the first third, at or after
// its complement in the last.
constexpr double kThirdEdge = 0.3;
constexpr int kAreaColumns = 3;

}  // namespace

// Sets the aspect ratio before anything is styled and sends the notification last. By then
// ApplyToProject has returned and its change batch has gone out of scope, so listeners are told
// about a fully styled project.
void ClStyle::Apply(ClProgress* progress) {
  if (!m_project) return;
  m_project->SetAspectRatio(m_aspectRatio);
  ApplyToProject(progress);
  m_project->Notify(CHANGE_STYLE_APPLIED, 0);
}

// Masks, filters and sounds count as provided only when the style has entries for them. A style
// without masks therefore neither reports a conflict over a user's mask lock nor clears it in
// ClearLocks.
uint32_t ClStyle::GetProvidedMask() const {
  uint32_t mask = kAlwaysProvided;
  if (m_masks.GetCount() > 0) mask |= SCENE_LOCK_MASK;
  if (m_filters.GetCount() > 0) mask |= SCENE_LOCK_FILTER;
  if (m_sounds.GetCount() > 0) mask |= SCENE_LOCK_SOUND;
  return mask;
}

// Looks for the first scene lock, or user soundtrack, that the style would override, and asks at
// most once for the whole project. If the user declines, each lock stays, and the later steps
// respect it because they test the flags themselves. If the user agrees, the soundtrack flag may
// have been cleared, so m_autoFit has to be worked out again.
void ClStyle::ClearLocks() {
  if (!m_project) return;
  const uint32_t mask = GetProvidedMask();
  const int count = m_project->GetSceneCount();
  bool conflict = false;
  for (int i = 0; i < count && !conflict; ++i) conflict = (ClSceneRef(*m_project, i)->GetFlags() & mask) != 0;
  if (!conflict) conflict = !m_loopFile.IsEmpty() && (m_project->GetFlags() & PROJECT_USER_SOUNDTRACK) != 0;
  if (!conflict || !m_project->ConfirmOverride()) return;
  for (int i = 0; i < count; ++i) ClSceneRef(*m_project, i)->UpdateFlags(mask, 0);
  if (!m_loopFile.IsEmpty()) m_project->UpdateFlags(PROJECT_USER_SOUNDTRACK, 0);
  m_autoFit = ComputeAutoFit();
}

void ClStyle::ApplyToProject(ClProgress* progress) {
  if (!m_project) return;
  ClChangeBatch batch;
  if (progress) {
    progress->BeginStep(kFullStep, nullptr);
    progress->Set(0);
  }
  ClearLocks();
  if (progress) progress->Set(kLocksDone);
  if (!(m_project->GetFlags() & PROJECT_USER_BACKGROUND)) {
    if (!m_backgroundImage.IsEmpty()) {
      m_project->SetBackgroundImage(ResolveStylePath(m_backgroundImage), nullptr);
    } else {
      // The OR fills the top byte whatever the stored colour holds: 0x00336699 becomes 0xFF336699.
      m_project->SetBackgroundColor(ClRgb(static_cast<uint32_t>(m_backgroundColor) | kOpaque));
    }
  }
  try {
    ApplyTitlePage();
  } catch (const ClException& error) {
    ClModule* module = ClModule::GetModuleObject();
    error.Report(module ? module->GetMainWindow() : nullptr);
  } catch (...) {  // the title page is optional: the show is styled without it
  }
  // The count is read after ApplyTitlePage, which can insert or remove scene 0; an earlier count
  // could miss the last scene or run past the end.
  const int count = m_project->GetSceneCount();
  for (int i = 0; i < count; ++i) {
    if (progress) progress->Set(kScenesStart + i * static_cast<float>(kScenesShare / count));
    // The temporary reference lives until the end of the full statement, so the raw pointer stays
    // valid for the whole call.
    ApplyToScene(ClSceneRef(*m_project, i).Get());
  }
  if (progress) progress->BeginStep(kSoundtrackShare, nullptr);
  ApplySoundtrack(progress);
  if (progress) {
    progress->EndStep(true);
    progress->Set(kFullStep);
    progress->EndStep(true);
  }
}

// Brings scene 0 in line with the style: removes the title page if the style has none, changes its
// picture if one exists, or inserts a new one. The rest then runs on scene 0 in both remaining
// cases. An empty preset path resets that part to its default, while a preset that fails to open
// leaves the part as it was.
void ClStyle::ApplyTitlePage() {
  if (!m_project) return;
  const bool hasTitlePage =
      m_project->GetSceneCount() > 0 && (ClSceneRef(*m_project, 0)->GetFlags() & SCENE_TITLE_PAGE) != 0;
  if (m_titlePageImage.IsEmpty()) {
    if (hasTitlePage) m_project->RemoveScene(0);
    return;
  }
  const ClString image = ResolveStylePath(m_titlePageImage);
  if (hasTitlePage) {
    ClSceneRef page(*m_project, 0);
    page->SetImageFile(image, nullptr);
    page->SetLength(m_titlePageLength);
  } else {
    m_project->InsertScene(image, m_titlePageLength, 0, nullptr);
    // SCENE_TITLE_PAGE is what later runs use to find the page again, and what makes ApplyToScene
    // skip it.
    ClSceneRef(*m_project, 0)->UpdateFlags(0, SCENE_TITLE_PAGE | SCENE_STYLE_TITLE_PAGE);
  }
  ClSceneRef page(*m_project, 0);
  ClScene* scene = page.Get();
  if (ClResImageThumb* picture = scene->GetImage()) picture->GetCorrection().SetAutoLevels(0);
  scene->RefreshImage(nullptr);
  // Read once the page is in place, so the lock tests below see the flags of the scene that is
  // being styled, whether it was kept or inserted.
  const uint32_t flags = scene->GetFlags();
  if (!(flags & SCENE_LOCK_MASK)) scene->RemoveMask();
  if (!(flags & SCENE_LOCK_FILTER)) scene->RemoveEffect();
  if (!(flags & SCENE_LOCK_TITLE_PRESET)) {
    if (!m_titlePageTitle.IsEmpty()) {
      ClStylePreset preset(m_titlePageTitle);
      if (preset.GetRoot()) {
        scene->SetTitle(preset.GetRoot());
        if (!(flags & SCENE_LOCK_TITLE_FONT)) scene->SetTitleFont(m_titlePageFont);
      }
    } else {
      scene->RemoveTitle();
    }
  }
  scene->SetTitleTiming(m_titleDelay);
  if (!(flags & SCENE_LOCK_MOTION)) {
    if (!m_titlePageMotion.IsEmpty()) {
      ClStylePreset preset(m_titlePageMotion);
      if (preset.GetRoot()) scene->LoadKeyframes(preset.GetRoot());
    } else {
      scene->ResetMotion();
    }
  }
  if (!(flags & SCENE_LOCK_OVERLAP)) scene->SetOverlapLength(m_sceneOverlap);
  if (!(flags & SCENE_LOCK_TRANSITION)) {
    if (!m_titlePageTransition.IsEmpty()) {
      ClStylePreset preset(m_titlePageTransition);
      if (preset.GetRoot()) scene->SetTransition(preset.GetRoot());
    } else {
      scene->SetDefaultTransition();
    }
  }
}

// Works from one snapshot of the flags for the locks tested here; the Pick methods read the flags
// again for their own locks. Mask and effect are removed before a new pick, because a pick may
// choose nothing and the old one would otherwise remain. The title is picked before the filter, so
// a sound that comes with the filter is set last.
void ClStyle::ApplyToScene(ClScene* scene) {
  if (!scene) return;
  const uint32_t flags = scene->GetFlags();
  if (flags & SCENE_TITLE_PAGE) return;
  if (!(flags & SCENE_LOCK_LENGTH)) scene->SetLength(m_sceneLength);
  if (!(flags & SCENE_LOCK_OVERLAP)) scene->SetOverlapLength(m_sceneOverlap);
  PickMotion(scene);
  PickTransition(scene);
  if (!(flags & SCENE_LOCK_MASK)) {
    scene->RemoveMask();
    PickMask(scene);
  }
  if (scene->GetTitle() && !(flags & SCENE_LOCK_TITLE_FONT)) {
    ClTitleFont font;
    ChooseTitleColour(scene, font);
    scene->SetTitleFont(font);
  }
  PickTitle(scene);
  scene->SetTitleTiming(m_titleDelay);
  if (!(flags & SCENE_LOCK_FILTER)) {
    scene->RemoveEffect();
    PickFilter(scene);
  }
}

// Nothing is removed first and no title is picked, unlike in ApplyToScene. The length is not set
// either: the insert methods below have already passed m_sceneLength to the project.
void ClStyle::ApplyToNewScene(ClScene* scene) {
  if (!scene) return;
  PickMotion(scene);
  PickMask(scene);
  PickFilter(scene);
  scene->SetOverlapLength(m_sceneOverlap);
  PickTransition(scene);
}

// The index is used twice, to insert and then to fetch the new scene, so it must be the position
// the scene really ends up at.
void ClStyle::InsertImageFile(const char* path, int index, ClProgress* progress) {
  if (!m_project) return;
  m_project->InsertScene(path, m_sceneLength, index, progress);
  ApplyToNewScene(ClSceneRef(*m_project, index).Get());
}

void ClStyle::InsertImageCopy(const char* path, int index, ClProgress* progress) {
  if (!m_project) return;
  m_project->InsertSceneCopy(path, m_sceneLength, index, progress);
  ApplyToNewScene(ClSceneRef(*m_project, index).Get());
}

void ClStyle::InsertImageResource(const ClBitmap* bitmap, int index, ClProgress* progress, int keepInMemory) {
  if (!m_project) return;
  m_project->InsertSceneFromBitmap(bitmap, m_sceneLength, index, progress, keepInMemory);
  ApplyToNewScene(ClSceneRef(*m_project, index).Get());
}

// Scales a draw of 0 to 32767 to 0 to count - 1. With 5 entries a draw of 16384 gives 81920 >> 15
// = 2. The 64-bit product cannot overflow, and a count of 0 gives 0, which callers must reject as
// an index.
int ClStyle::RandomStart(int count) {
  return static_cast<int>((static_cast<int64_t>(count) * m_random.Next()) >> ClStyleRandom::kRangeBits);
}

// The draw is scaled to 0 to 99, the largest being 32767 * 100 / 32768 = 99. A chance of 100 thus
// always succeeds and 0 never does, yet both use up a random number.
bool ClStyle::DrawChance(int chance) {
  const int r = m_random.Next() * kPercent / (ClStyleRandom::kMax + 1);
  return r < chance;
}

// Returns one bit of a three by three grid, counted row by row from the top left. A spot at (0.2,
// 0.8) is in column 0 and row 2, so the top-left bit is shifted by 6.
int ClStyle::ClassifyArea(double x, double y) {
  const int column = x <= kThirdEdge ? 0 : x < 1.0 - kThirdEdge ? 1 : 2;
  const int row = y <= kThirdEdge ? 0 : y < 1.0 - kThirdEdge ? 1 : 2;
  return IMAGE_CAPS_TOP_LEFT << (row * kAreaColumns + column);
}

// A square picture gets neither orientation bit, and an inactive hot spot adds no area bit. A
// result of 0 asks for nothing, so the first motion tried fits.
int ClStyle::GetImageCaps(ClScene* scene) {
  if (!scene) return 0;
  int caps = 0;
  if (const ClBitmap* thumb = scene->GetImageInfo()) {
    if (thumb->width > thumb->height) caps = IMAGE_CAPS_LANDSCAPE;
    if (thumb->width < thumb->height) caps = IMAGE_CAPS_PORTRAIT;
  }
  if (scene->IsHotSpotActive()) {
    double x = 0.0;
    double y = 0.0;
    scene->GetHotSpot(x, y);
    caps |= ClassifyArea(x, y);
  }
  return caps;
}

// Starts at a random entry and walks round the list once until an entry has all the bits the
// picture needs. If none fits, the random start entry is used anyway, so a non-empty list still
// yields a choice. With an empty list i and count are both 0, and the index test returns before
// the list is read.
void ClStyle::PickMotion(ClScene* scene) {
  if (!scene || (scene->GetFlags() & SCENE_LOCK_MOTION)) return;
  const int caps = GetImageCaps(scene);
  const int count = m_motions.GetCount();
  const int start = RandomStart(count);
  int i = start;
  bool fits = false;
  for (int tries = 0; tries < count && !fits; ++tries) {
    const auto* entry = static_cast<const ClStyleMotionEntry*>(m_motions.GetAt(i));
    fits = (entry->GetCaps() & caps) == caps;
    if (!fits) i = (i + 1) % count;
  }
  if (!fits) i = start;
  if (i >= count) return;
  ClStylePreset preset(m_motions.GetPresetPath(i));
  if (preset.GetRoot()) scene->LoadKeyframes(preset.GetRoot());
}

// Keeps the current motion while it still covers the picture's classes; a new one is drawn only
// when a needed bit is missing.
void ClStyle::RecheckMotion(ClScene* scene) {
  if (!scene || (scene->GetFlags() & SCENE_LOCK_MOTION)) return;
  const int caps = GetImageCaps(scene);
  if ((scene->GetMotionCaps() & caps) != caps) PickMotion(scene);
}

void ClStyle::PickTransition(ClScene* scene) {
  if (!scene || (scene->GetFlags() & SCENE_LOCK_TRANSITION)) return;
  const int i = m_transitions.Pick(m_random.Next());
  if (i < 0 || i >= m_transitions.GetCount()) return;
  ClStylePreset preset(m_transitions.GetPresetPath(i));
  if (preset.GetRoot()) scene->SetTransition(preset.GetRoot());
}

void ClStyle::PickMask(ClScene* scene) {
  if (!scene || (scene->GetFlags() & SCENE_LOCK_MASK)) return;
  // The chance is drawn before the entry, and a locked scene draws nothing. With a fixed seed,
  // changing this order changes each later pick.
  if (!DrawChance(m_masks.GetChance())) return;
  const int i = m_masks.Pick(m_random.Next());
  if (i < 0 || i >= m_masks.GetCount()) return;
  ClStylePreset preset(m_masks.GetPresetPath(i));
  if (preset.GetRoot()) scene->SetMask(preset.GetRoot());
}

void ClStyle::PickFilter(ClScene* scene) {
  if (!scene || (scene->GetFlags() & SCENE_LOCK_FILTER)) return;
  if (!DrawChance(m_filters.GetChance())) return;
  const int i = m_filters.Pick(m_random.Next());
  if (i < 0 || i >= m_filters.GetCount()) return;
  ClStylePreset preset(m_filters.GetPresetPath(i));
  if (!preset.GetRoot()) return;
  scene->SetEffect(preset.GetRoot());
  PickSound(scene, m_filters.GetAt(i)->GetSound());
}

void ClStyle::PickSound(ClScene* scene, const char* soundPath) {
  if (!scene || !soundPath || !*soundPath || (scene->GetFlags() & SCENE_LOCK_SOUND)) return;
  ClStylePreset preset(soundPath);
  if (preset.GetRoot()) scene->SetVoiceOverNode(preset.GetRoot(), 0.0);
}

void ClStyle::PickTitle(ClScene* scene) {
  if (!scene || (scene->GetFlags() & SCENE_LOCK_TITLE_PRESET)) return;
  const char* text = scene->GetTitleText();
  if (!text || !*text) return;
  PickTitleFor(scene, ClassifyTitleText(scene, text));
}

// An entry must cover all text classes, and its area must lie wholly within the allowed one. If
// the mask allows left and top (0x5), an entry for top (0x4) fits, but one for right and top (0x6)
// does not; an area of 0 fits anywhere. The fallback to the random start entry is the same as in
// PickMotion.
void ClStyle::PickTitleFor(ClScene* scene, int textCaps) {
  if (!scene || (scene->GetFlags() & SCENE_LOCK_TITLE_PRESET)) return;
  const int allowed = scene->GetMask() ? scene->GetMask()->GetTitleArea() : TITLE_AREA_CENTER;
  const int count = m_titles.GetCount();
  const int start = RandomStart(count);
  int i = start;
  bool fits = false;
  for (int tries = 0; tries < count && !fits; ++tries) {
    const auto* entry = static_cast<const ClStyleTitleEntry*>(m_titles.GetAt(i));
    fits = (entry->GetCaps() & textCaps) == textCaps && (entry->GetArea() & allowed) == entry->GetArea();
    if (!fits) i = (i + 1) % count;
  }
  if (!fits) i = start;
  if (i >= count) return;
  ClStylePreset preset(m_titles.GetPresetPath(i));
  if (!preset.GetRoot()) return;
  scene->SetTitle(preset.GetRoot());
  PickSound(scene, m_titles.GetAt(i)->GetSound());
}
