// Opening a project file once: the file loads into a project of its own,
// and only a load that worked replaces the show; the user's project, its
// store and its position stay as they were when the file is refused.
#include <algorithm>
#include <memory>

#include "media/audio_track.h"
#include "media/res_image_prep.h"
#include "show/change_batch.h"
#include "show/change_codes.h"
#include "show/project.h"
#include "show/scene.h"
#include "show/store_file_cache.h"
#include "show/style.h"

namespace {

// The project a file loads into: it tells nobody of its changes, and what
// its load asks of a host (a linked file to find, an effect's mask) the
// owner's host answers.
class ClLoadingProject : public ClProject {
 public:
  explicit ClLoadingProject(ClProject& owner) : m_owner(owner) {
    EnableNotify(0);
    SetAspectRatio(owner.GetAspectRatio());
    ClResourceManager* store = GetResourceManager();
    ClResourceManager* ownerStore = owner.GetResourceManager();
    store->SetBudget(ownerStore->GetBudget());
    store->SetMaxPictureSide(ownerStore->GetMaxPictureSide());
  }
  using ClProject::LocateAudioFile;
  using ClProject::LocateImageFile;
  int LocateImageFile(char* path, char* replacement) override { return Host().LocateImageFile(path, replacement); }
  int LocateAudioFile(char* path, char* replacement) override { return Host().LocateAudioFile(path, replacement); }
  void ForgetLocateAnswers() override { Host().ForgetLocateAnswers(); }
  int BuildBumpMask(const TPLImage* scene, const TPLImage* light, TPLImage* mask, const TPLImage* bump,
                    const ClKeyTrack1* direction, double cycle, double speed) override {
    return Host().BuildBumpMask(scene, light, mask, bump, direction, cycle, speed);
  }
  int BuildCloudMask(const TPLImage* scene, const TPLImage* cloud, TPLImage* mask, double direction,
                     double speed) override {
    return Host().BuildCloudMask(scene, cloud, mask, direction, speed);
  }
  int ConfirmOverride() override { return Host().ConfirmOverride(); }

 private:
  ClProjectHost& Host() { return m_owner; }
  ClProject& m_owner;
};

// Whether a store holds nothing any holder could still reach.
bool IsIdle(ClResourceManager& store) {
  if (store.IsBusy()) return false;
  store.PurgeUnused();
  for (int list = 0; list < ClResourceManager::kListCount; ++list)
    if (store.GetCount(list) != 0) return false;
  return true;
}

}  // namespace

void ClProject::LoadFile(const char* path, ClProgress* progress) {
  std::unique_ptr<ClProject> loaded = ReadFile(path, progress);
  TakeLoaded(*loaded);
}

std::unique_ptr<ClProject> ClProject::ReadFile(const char* path, ClProgress* progress) {
  auto loading = std::make_unique<ClLoadingProject>(*this);
  loading->LoadInPlace(path, progress);
  return loading;
}

void ClProject::TakeLoaded(ClProject& loaded) {
  {
    ClProjectEditGuard edit(*this);
    // What can fail comes before the stores change hands, while each
    // project owns its own: the loaded project's next store, the room to
    // retire ours, the old show's errors.
    auto fresh = std::make_unique<ClResourceManager>();
    m_retiredStores.reserve(m_retiredStores.size() + 1);
    ClChangeBatch batch;
    // What the user had goes as a new project would take it.
    Clear();
    // Errors of the old show's background loads are still the user's.
    for (ClException error; m_resources->TakeLoadError(error);) loaded.m_resources->QueueLoadError(error);
    ClResourceManager* given = m_resources;
    m_resources = loaded.m_resources;
    loaded.m_resources = fresh.release();
    m_resources->SetProject(this);
    m_resources->SetBackgroundLoading(given->IsBackgroundLoading());
    loaded.m_resources->SetProject(&loaded);

    m_scenes.swap(loaded.m_scenes);
    for (ClScene* scene : m_scenes) scene->MoveToProject(this);
    m_soundtrack->TakeClipsOf(*loaded.m_soundtrack);
    loaded.m_soundtrack->SetStore(loaded.m_resources);

    m_flags = loaded.m_flags;
    m_backgroundType = loaded.m_backgroundType;
    m_backgroundColor = loaded.m_backgroundColor;
    std::copy(std::begin(loaded.m_backgroundName), std::end(loaded.m_backgroundName), std::begin(m_backgroundName));
    if (m_backgroundImage) m_backgroundImage->RemoveUser();
    m_backgroundImage = loaded.m_backgroundImage;
    loaded.m_backgroundImage = nullptr;
    loaded.m_backgroundType = BACKGROUND_COLOR;
    RetireStore(given);

    if (m_style && !loaded.m_storedStyle.IsEmpty()) {
      try {
        (void)m_style->LoadFile(loaded.m_storedStyle, nullptr);
      } catch (const ClErrNonFatal& error) {
        error.Report(nullptr);
      }
    }
  }
  EnableTimingUpdates(1);
  UpdateTiming(0);
  m_relocator.Clear();
  ForgetLocateAnswers();
  Notify(CHANGE_PROJECT_LOADED, 0);
}

void ClProject::RetireStore(ClResourceManager* store) {
  // A holder of an old scene (a preview of it) reaches the old store
  // through the scene and its effects; it goes once nothing is left in it.
  m_retiredStores.push_back(store);
  DeleteIdleRetiredStores();
}

void ClProject::DeleteIdleRetiredStores() {
  auto idle = std::stable_partition(m_retiredStores.begin(), m_retiredStores.end(),
                                    [](ClResourceManager* store) { return !IsIdle(*store); });
  for (auto it = idle; it != m_retiredStores.end(); ++it) delete *it;
  m_retiredStores.erase(idle, m_retiredStores.end());
}
