// The project file (.VXP): a value-store document written as a binary
// container and read as a container or, failing that, as XML. A save is
// written beside the target as "<path>tmp" and renamed over it, so the old
// file stays whole until the new one is complete.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "core/progress.h"
#include "core/store/numbered_children.h"
#include "core/store/replace_file.h"
#include "core/store/store_file.h"
#include "media/audio_track.h"
#include "media/res_image_prep.h"
#include "platform/native_path.h"
#include "show/change_batch.h"
#include "show/change_codes.h"
#include "show/project.h"
#include "show/scene.h"
#include "show/style.h"

namespace {

constexpr double kContentShare = 10.0;
constexpr double kResourceShare = 90.0;
constexpr double kWriteShare = 90.0;
constexpr double kReplaceShare = 10.0;
constexpr double kLoadResourceShare = 80.0;
constexpr double kLoadContentShare = 20.0;
constexpr uint32_t kVersionHighMask = 0xFFFF0000u;
constexpr uint32_t kVersionLowMask = 0xFFFFu;
constexpr uint32_t kByteMask = 0xFFu;

// A child for writing or reading, released at the end of its scope.
class Child {
 public:
  Child(CTAFStoreNode* node) : m_node(node) {}  // NOLINT: wraps what OpenChild returns
  ~Child() {
    if (m_node) m_node->Release();
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  CTAFStoreNode* operator->() const { return m_node; }
  CTAFStoreNode* get() const { return m_node; }
  explicit operator bool() const { return m_node != nullptr; }

 private:
  CTAFStoreNode* m_node;
};

// The document, closed on every way out.
class OpenDocument {
 public:
  ~OpenDocument() { Close(); }
  CTAFStoreFile& get() { return m_file; }
  BOOL Close() {
    if (!m_open) return 1;
    m_open = false;
    return m_file.Close();
  }
  void SetOpen() { m_open = true; }

 private:
  CTAFStoreFile m_file;
  bool m_open = false;
};

// The indices below "NbOfScenes" that a child of "Scenes" may stand for,
// ascending: only the children present are walked, whatever count the
// file claims.
std::vector<int> StoredSceneIndices(CTAFStoreNode* scenes) {
  return StoredChildIndices(scenes, "Scene", static_cast<int32_t>(scenes->GetDword("NbOfScenes", 0)));
}

// The stored length and overlap of a scene node as a load takes them: the
// ranges the scene's setters keep.
ClTime StoredLength(CTAFStoreNode* scene) {
  return ClTime(
      std::clamp<int64_t>(static_cast<int64_t>(scene->GetQword("ScNoOvlpLength", 0)), 0, ClScene::kMaxProjectTicks));
}

ClTime StoredOverlap(CTAFStoreNode* scene) {
  return ClTime(
      std::clamp<int64_t>(static_cast<int64_t>(scene->GetQword("ScOvrlpLength", 0)), 0, ClScene::kMaxOverlapTicks));
}

// Refuses scenes beyond the show's limits (count and length) before
// anything is loaded, as an edit that would pass them is refused, and a
// scene count that claims scenes of which the file holds none: that file
// is damaged, not an empty show.
void CheckStoredLimits(CTAFStoreNode* root) {
  Child scenes(root->OpenChild("Scenes"));
  if (!scenes) return;
  const bool claimsScenes = scenes->GetDword("NbOfScenes", 0) != 0;
  int found = 0;
  int64_t length = 0;
  int64_t lastOverlap = 0;
  for (int index : StoredSceneIndices(scenes.get())) {
    char name[32];
    std::snprintf(name, sizeof(name), "Scene%d", index);
    Child scene(scenes->OpenChild(name));
    if (!scene) continue;
    if (++found > ClProject::kMaxScenes) throw ClErrMaximumScenesExceeded(ClProject::kMaxScenes);
    // Each term is at most the show's limit, so the sum cannot overflow.
    length += lastOverlap + StoredLength(scene.get()).GetTicks();
    lastOverlap = StoredOverlap(scene.get()).GetTicks();
    if (length > ClProject::kMaxDurationTicks) throw ClErrMaximumProjLengthExceeded(ClProject::kMaxMinutes);
  }
  if (claimsScenes && found == 0) throw ClErrNoStoredScenes();
}

// Removes what an interrupted save of the project left beside it: its
// temporary file and the store's copies of that file. A save of it that is
// running now (it holds the temporary file locked) keeps its files.
void RemoveSaveLeftovers(const char* temporary) {
  const std::string native = VrNativePath(temporary);
  const int fd = ::open(native.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd >= 0) {
    const bool idle = flock(fd, LOCK_EX | LOCK_NB) == 0;
    if (idle) unlink(native.c_str());
    ::close(fd);
    if (!idle) return;
  }
  RemoveReplacementLeftovers(native);
}

}  // namespace

void ClProject::CheckVersion(uint32_t version) {
  if ((version & kVersionHighMask) != 0 || (version & kVersionLowMask) > kFileVersion) throw ClErrVersionIncompatible();
}

void ClProject::SaveFile(const char* path, ClProgress* progress) {
  // Always through the temporary name: a failed save never touches the target.
  ClString temporary(path);
  temporary.Append("tmp");
  RemoveSaveLeftovers(temporary);
  if (progress) progress->EnableCancel(false);
  ClProgressSteps steps(progress);
  steps.Begin(kWriteShare);
  InvalidateStoreFileCache();
  {
    OpenDocument document;
    if (!document.get().Create(temporary, kStoreTagTAF, 1, nullptr) || !document.get().GetRoot()) {
      unlink(temporary);
      throw ClErrFileSave(path);
    }
    document.SetOpen();
    try {
      CTAFStoreNode* root = document.get().GetRoot();
      root->SetDword("Version", kFileVersion);
      steps.Begin(kContentShare);
      Save(root);
      steps.End();
      steps.Begin(kResourceShare);
      m_resources->SaveAll(path, root, progress);
      steps.End();
    } catch (...) {
      document.Close();
      unlink(temporary);
      throw;
    }
    if (!document.Close()) {
      unlink(temporary);
      throw ClErrFileSave(path);
    }
  }
  steps.End();
  steps.Begin(kReplaceShare);
  // rename replaces the target atomically; the old file stays on failure.
  if (std::rename(temporary, path) != 0) {
    unlink(temporary);
    throw ClErrFileSave(path);
  }
  // Pictures kept in the project file read it from the saved file once it
  // is in place (set once: a decode never sees a file not there yet);
  // after a failure they read the old one.
  m_resources->SetProjectPath(path);
  steps.End();
  Notify(CHANGE_PROJECT_SAVED, 0);
}

int ClProject::Save(CTAFStoreNode* node) {
  if (!node) return 0;
  node->SetDword("Flags", m_flags);
  if (m_style) {
    Child style(node->OpenOrCreateChild("Style"));
    if (!style) throw ClErrFileSave();
    m_style->SaveRef(style.get());
  }
  {
    Child scenes(node->OpenOrCreateChild("Scenes"));
    if (!scenes) throw ClErrFileSave();
    scenes->SetDword("NbOfScenes", static_cast<DWORD>(GetSceneCount()));
    for (int i = 0; i < GetSceneCount(); ++i) {
      char name[32];
      std::snprintf(name, sizeof(name), "Scene%d", i);
      try {
        Child child(scenes->OpenOrCreateChild(name));
        if (!child) throw ClErrFileSave();
        m_scenes[static_cast<size_t>(i)]->Save(child.get());
      } catch (const ClErrNonFatal& error) {
        error.Report(nullptr);
      }
    }
  }
  {
    Child audio(node->OpenOrCreateChild("Audio"));
    if (!audio) throw ClErrFileSave();
    m_soundtrack->Save(audio.get());
  }
  {
    Child background(node->OpenOrCreateChild("Bkg"));
    if (!background) throw ClErrFileSave();
    background->SetDword("BkgType", static_cast<DWORD>(m_backgroundType));
    background->SetDword("BkgR", m_backgroundColor.bytes[0]);
    background->SetDword("BkgG", m_backgroundColor.bytes[1]);
    background->SetDword("BkgB", m_backgroundColor.bytes[2]);
    background->SetString("BkgImageName", m_backgroundName);
    if (m_backgroundImage) {
      Child picture(background->OpenOrCreateChild("BkgImageRes"));
      if (picture) m_backgroundImage->SaveInfo(picture.get());
    }
  }
  return 1;
}

void ClProject::LoadInPlace(const char* path, ClProgress* progress) {
  ClProjectUpdateGuard timing(*this, 1);
  if (progress) progress->EnableCancel(false);
  OpenDocument document;
  if (!document.get().Open(path, 1, nullptr) || !document.get().GetRoot()) throw ClErrFileLoad(path);
  document.SetOpen();
  ClProgressSteps steps(progress);
  steps.Begin(kLoadResourceShare);
  CTAFStoreNode* root = document.get().GetRoot();
  // A refused file leaves the project as it was.
  CheckVersion(root->GetDword("Version", 0));
  CheckStoredLimits(root);
  {
    ClProjectEditGuard edit(*this);
    Clear();
    ClChangeBatch batch;
    try {
      m_resources->LoadAll(path, root, progress);
    } catch (const ClErrNonFatal&) {
      steps.End(false);
      document.Close();
      Clear();
      throw;
    }
    steps.End();
    steps.Begin(kLoadContentShare);
    Load(root);
    document.Close();
    steps.End();
  }
  EnableTimingUpdates(1);
  UpdateTiming(0);
  m_relocator.Clear();
  ForgetLocateAnswers();
  Notify(CHANGE_PROJECT_LOADED, 0);
}

int ClProject::Load(CTAFStoreNode* node) {
  if (!node) return 0;
  ClProjectEditGuard edit(*this);
  ClProjectUpdateGuard timing(*this, 1);
  m_flags = node->GetDword("Flags", 0);
  {
    Child style(node->OpenChild("Style"));
    m_storedStyle = "";
    try {
      if (style && m_style) {
        (void)m_style->LoadRef(style.get());
      } else if (style) {
        // The project that takes this show loads it into its own style.
        m_storedStyle.ReadValue(style.get(), "Style");
      }
    } catch (const ClErrNonFatal& error) {
      error.Report(nullptr);
    }
  }
  {
    Child scenes(node->OpenChild("Scenes"));
    if (scenes) {
      CheckStoredLimits(node);
      RemoveAllScenes();
      for (int i : StoredSceneIndices(scenes.get())) {
        char name[32];
        std::snprintf(name, sizeof(name), "Scene%d", i);
        Child child(scenes->OpenChild(name));
        if (!child) continue;
        ClScene* scene = nullptr;
        try {
          scene = NewScene();
        } catch (const ClErrNonFatal&) {
          continue;
        }
        m_scenes.push_back(scene);
        try {
          scene->Load(child.get());
        } catch (const ClErrNonFatal& error) {
          error.Report(nullptr);
          m_scenes.pop_back();
          scene->Release();
        }
      }
    }
  }
  {
    Child audio(node->OpenChild("Audio"));
    if (audio) m_soundtrack->Load(audio.get());
  }
  LoadBackground(node);
  return 1;
}

void ClProject::LoadBackground(CTAFStoreNode* node) {
  Child background(node->OpenChild("Bkg"));
  if (!background) return;
  m_backgroundType = static_cast<int32_t>(background->GetDword("BkgType", BACKGROUND_COLOR));
  m_backgroundColor.bytes[0] = static_cast<uint8_t>(background->GetDword("BkgR", 0) & kByteMask);
  m_backgroundColor.bytes[1] = static_cast<uint8_t>(background->GetDword("BkgG", 0) & kByteMask);
  m_backgroundColor.bytes[2] = static_cast<uint8_t>(background->GetDword("BkgB", 0) & kByteMask);
  m_backgroundName[0] = '\0';
  background->GetString("BkgImageName", m_backgroundName, sizeof(m_backgroundName), "");
  if (m_backgroundType == BACKGROUND_PICTURE) {
    ClResource* picture = m_backgroundImage;
    if (!m_resources->LoadChildResource(&picture, background.get(), "BkgImageRes")) throw ClErrConfiguration();
    m_backgroundImage = dynamic_cast<ClResImagePrep*>(picture);
    if (!m_backgroundImage) {
      if (picture) picture->RemoveUser();
      throw ClErrConfiguration();
    }
  }
}
