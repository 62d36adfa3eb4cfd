// ClProject: the show being edited. The ordered scenes, the soundtrack, the
// background, the current position and scene, the project flags and the
// project's own resource store, which owns every picture and sound of the
// show. It enforces the limits of a show (200 pictures, 30 minutes), lays the
// scenes out on one timeline, renders any moment of it, saves and loads the
// project file, and reports every change through the change hub.
//
// Renders (the preview's still, the player's workers, the export) hold the
// render lock shared; edits of the scene list, the stages and the background
// hold it exclusively, so that a scene is never removed under a render. A
// project may be made before main: it touches no window and no toolkit.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <shared_mutex>
#include <thread>
#include <vector>

#include "core/exception.h"
#include "core/path_relocator.h"
#include "core/ref_object.h"
#include "core/string.h"
#include "core/time.h"
#include "imaging/rgb.h"
#include "media/audio_project.h"
#include "media/res_id.h"
#include "media/resource_manager.h"
#include "media/resource_project.h"
#include "show/scene_stage.h"

class ClAudioTrack;
class ClBitmap;
class ClFieldFrame;
class ClProgress;
class ClResImagePrep;
class ClKeyTrack1;
class ClScene;
class ClStoreFileCache;
class ClStyle;
class CTAFStoreNode;
struct TPLImage;

// ClProjectFlags.
enum : uint32_t {
  PROJECT_USER_SOUNDTRACK = 0x1,
  PROJECT_USER_BACKGROUND = 0x2,
};

// Background kinds ("BkgType").
enum : int32_t {
  BACKGROUND_PICTURE = 1,
  BACKGROUND_COLOR = 3,
};

// The interface through which frame sources and the export render.
class ClFrameRenderer {
 public:
  virtual ~ClFrameRenderer() = default;
  virtual void Render(ClSceneRenderRequest* request) = 0;
  virtual int Reserved() { return 0; }
};

// The callbacks from a project to whoever owns it.
class ClProjectHost {
 public:
  virtual ~ClProjectHost() = default;
  virtual void OnProjectChanged() {}
  // The bump effect's mask from the scene picture (or null), its light and
  // bump maps; the mask is written in place. Non-zero when one was made.
  virtual int BuildBumpMask(const TPLImage* scene, const TPLImage* light, TPLImage* mask, const TPLImage* bump,
                            const ClKeyTrack1* direction, double cycle, double speed) {
    (void)scene, (void)light, (void)mask, (void)bump, (void)direction, (void)cycle, (void)speed;
    return 0;
  }
  // The cloud effect's sky mask from the scene picture (or null) and the
  // cloud map, written in place. Non-zero when accepted.
  virtual int BuildCloudMask(const TPLImage* scene, const TPLImage* cloud, TPLImage* mask, double direction,
                             double speed) {
    (void)scene, (void)cloud, (void)mask, (void)direction, (void)speed;
    return 0;
  }
  // Asked by the style before it clears the user's lock bits.
  virtual int ConfirmOverride() { return 0; }
  // Non-zero when the host wrote a replacement path (at most 260 characters).
  virtual int LocateImageFile(char* path, char* replacement) {
    (void)path, (void)replacement;
    return 0;
  }
  virtual int LocateAudioFile(char* path, char* replacement) {
    (void)path, (void)replacement;
    return 0;
  }
  // A load that may have asked the two above has started or ended: an
  // answer the host gave for every missing file ends with it.
  virtual void ForgetLocateAnswers() {}
};

class ClProject : public ClRefObject,
                  public ClFrameRenderer,
                  public ClProjectHost,
                  public ClAudioProject,
                  public ClResourceProject {
 public:
  static constexpr int kMaxScenes = 200;
  static constexpr int64_t kMaxDurationTicks = 48600000000;  // 30 minutes
  static constexpr int kMaxMinutes = 30;
  static constexpr uint32_t kFileVersion = 16;

  ClProject();
  ~ClProject() override;
  ClProject(const ClProject&) = delete;
  ClProject& operator=(const ClProject&) = delete;

  void Initialize(int styleLeavesSoundtrack);
  // Holds the temporary folder between instances: every instance holds the
  // lock file beside it shared; only one that gets it alone (nobody else is
  // running) empties the folder first.
  void LockTempFolder();
  // The installed DirectX version, packed as the shell's GetDirectXVersion
  // gives it; the shell installs the query. ClErrDXVersion ("8.1") below 8.1
  // or when the version cannot be had.
  using DirectXVersionQuery = long (*)(DWORD* packed, char* text, int size);
  static void SetDirectXVersionQuery(DirectXVersionQuery query);
  void CheckDirectXVersion();
  void EnableNotify(int on) { m_notify.store(on); }
  // Non-zero when the style never puts its music into this project.
  int GetStyleLeavesSoundtrack() const { return m_styleLeavesSoundtrack; }

  // The bound style: SetStyle releases a bound one first, then takes a
  // reference and lets the style bind itself (which applies it).
  void SetStyle(ClStyle* style);
  void ReleaseStyle();
  ClStyle* GetStyle() const { return m_style; }
  void Notify(int code, intptr_t param) override;

  // Scenes.
  int GetSceneCount() override;
  // One more reference; ClErrProgram for a bad index.
  ClScene* GetScene(int index);
  // ClErrProgram for a scene not in the list; -1 for null.
  int IndexOfScene(const ClScene* scene);
  // -1 for a scene not in the list.
  int FindScene(const ClScene* scene);
  void InsertScene(const char* path, ClTime length, int index, ClProgress* progress);
  void InsertSceneCopy(const char* path, ClTime length, int index, ClProgress* progress);
  void InsertSceneFromBitmap(const ClBitmap* bitmap, ClTime length, int index, ClProgress* progress, int keepInMemory);
  void RemoveScene(int index);
  void MoveScene(int to, int from);
  void RemoveAllScenes();
  void CheckSceneCount();
  void CheckLength(ClTime extra);
  void NotifyImageChanged(const ClResID& id);

  // State.
  uint32_t GetFlags() const { return m_flags; }
  void UpdateFlags(uint32_t mask, uint32_t value) { m_flags = value | (m_flags & ~mask); }
  void SetBackgroundColor(const ClRgb& color);
  void SetBackgroundImage(const char* path, ClProgress* progress);
  int GetBackgroundType() const { return m_backgroundType; }
  ClRgb GetBackgroundColor() const { return m_backgroundColor; }
  const char* GetBackgroundImageName() const { return m_backgroundName; }
  void SetAspectRatio(int index);
  int GetAspectRatio() const { return m_aspect.load(); }
  // 4:3 or 16:9, as the camera code measures views.
  double GetOutputAspect() const;
  void Clear();
  void GetFilePath(char* buffer) { m_resources->GetProjectPath(buffer); }
  ClResourceManager* GetResourceManager() { return m_resources; }
  ClAudioTrack* GetSoundtrack() const { return m_soundtrack; }
  ClStoreFileCache* GetStoreFileCache() const { return m_storeFileCache; }

  // Project file.
  void SaveFile(const char* path, ClProgress* progress);
  // Opens the file in place of the show, loading it once: ReadFile, then
  // TakeLoaded. A refused file leaves the show, its store and its position
  // as they were.
  void LoadFile(const char* path, ClProgress* progress);
  // The file loaded into a project of its own, which tells nobody of its
  // changes and asks this project's host what its load asks (a linked file
  // to find); this show is untouched. Throws what the load throws.
  std::unique_ptr<ClProject> ReadFile(const char* path, ClProgress* progress);
  // Gives up the show for the one ReadFile of this project loaded: its
  // scenes, soundtrack, background and store become this project's under
  // the render lock, the file names the style this project's style loads,
  // and the hub hears that a project loaded. The loaded project is left
  // empty.
  void TakeLoaded(ClProject& loaded);
  virtual int Save(CTAFStoreNode* node);
  virtual int Load(CTAFStoreNode* node);
  static void CheckVersion(uint32_t version);
  static uint32_t GetFileVersion() { return kFileVersion; }

  // Timeline.
  void LayoutScenes();
  ClTime GetDuration() override;
  ClTime GetPosition() override { return m_position; }
  void SetPosition(ClTime position) override { SetPosition(position, 0); }
  void SetPosition(ClTime position, int force);
  void UpdateTiming(int keepSelection);
  void SelectScene(int index, int atTransition);
  int GetCurrentScene(int* atTransition);
  void EnableTimingUpdates(int on) { m_timingUpdates = on; }

  // Rendering.
  void Render(ClSceneRenderRequest* request) override { RenderFrame(request); }
  void RenderFrame(ClSceneRenderRequest* request);
  // One scene of this project drawn alone (the preview of a single
  // picture), under the render lock as every render.
  void RenderSceneFrame(ClScene* scene, ClSceneRenderRequest* request);
  int ServeFrameRequest(ClFieldFrame* frame);
  void BeginExportMode(int width, int height);
  void EndExportMode();
  int RenderBackground(TPLImage* target, double pixelAspect, int kind);
  // An error met by a render thread: handed to the user-interface thread,
  // never waited for.
  void ReportRenderError(const ClException& error);

  // What clips and the resource store ask of the project.
  ClTime GetSceneStart(int scene) override;
  ClAudioScene* GetSceneVoiceOver(int scene) override;
  ClResource* GetScenePicture(int scene) override;
  int FindScenePicture(const ClResource* picture) override;
  int GetKeyframeCount(int scene) override;
  double GetKeyframeScale(int scene, int key) override;
  double GetLargestScale(int scene) override;
  // A picture's data became available: the host's "changed" notification.
  void OnResourceChanged() override { OnProjectChanged(); }
  void RecheckMotion(int scene) override;
  int LocateImageFile(ClString& path, int retry) override;
  int LocateAudioFile(ClString& path, int retry) override;
  void AddPathRelocation(const char* oldPath, const char* newPath) override;
  void InvalidateStoreFileCache() override;

 private:
  friend class ClProjectEditGuard;
  ClScene* NewScene();
  void InsertMadeScene(ClScene* scene, int index);
  void ApplyExifOrientation(const char* path);
  void RestoreSelection();
  // The scene shown at t, or -1; atEnd finds the last scene at the very end.
  int FindSceneAt(ClTime t, bool beyondEndIsFirst);
  void SaveContent(CTAFStoreNode* node);
  void LoadBackground(CTAFStoreNode* node);
  // The load itself, into this project (the project ReadFile makes).
  void LoadInPlace(const char* path, ClProgress* progress);
  // Keeps a store the show gave up while a holder of its old scenes may
  // still reach it; deletes the ones nothing reaches any more.
  void RetireStore(ClResourceManager* store);
  void DeleteIdleRetiredStores();
  void ReleaseTempFolderLock();
  int Locate(ClString& path, int retry, bool audio);

  // Renders hold it shared, edits alone; an edit may nest inside an edit.
  std::shared_mutex m_renderLock;
  std::atomic<std::thread::id> m_editOwner{};
  int m_editDepth = 0;

  std::vector<ClScene*> m_scenes;
  // Owned; replaced by the loaded project's store when a file opens.
  ClResourceManager* m_resources;
  std::vector<ClResourceManager*> m_retiredStores;
  // The style the last loaded file names, read while no style is bound.
  ClString m_storedStyle;
  ClAudioTrack* m_soundtrack = nullptr;
  ClStoreFileCache* m_storeFileCache = nullptr;
  ClStyle* m_style = nullptr;
  int32_t m_currentIndex = 0;
  ClScene* m_currentScene = nullptr;
  int32_t m_atTransition = 0;
  ClTime m_position;
  int32_t m_backgroundType = BACKGROUND_COLOR;
  ClRgb m_backgroundColor{0, 0, 0, 255};
  char m_backgroundName[MAX_PATH] = "";
  ClResImagePrep* m_backgroundImage = nullptr;
  std::atomic<int32_t> m_aspect{0};
  int32_t m_timingUpdates = 1;
  std::atomic<int32_t> m_notify{1};
  int32_t m_styleLeavesSoundtrack = 1;
  uint32_t m_flags = 0;
  ClPathRelocator m_relocator;
  int m_tempFolderLock = -1;
};

// Holds the project's render lock alone for an edit; nests on one thread.
class ClProjectEditGuard {
 public:
  explicit ClProjectEditGuard(ClProject& project);
  ~ClProjectEditGuard();
  ClProjectEditGuard(const ClProjectEditGuard&) = delete;
  ClProjectEditGuard& operator=(const ClProjectEditGuard&) = delete;

 private:
  ClProject& m_project;
  bool m_locked = false;
};

// At its end switches the project's timing updates on again and, when asked,
// lays the scenes out.
class ClProjectUpdateGuard {
 public:
  ClProjectUpdateGuard(ClProject& project, int recompute) : m_project(project), m_recompute(recompute) {
    m_project.EnableTimingUpdates(0);
  }
  ~ClProjectUpdateGuard() {
    m_project.EnableTimingUpdates(1);
    if (m_recompute) {
      try {
        m_project.UpdateTiming(0);
      } catch (...) {  // a guard never throws out of a destructor
      }
    }
  }
  ClProjectUpdateGuard(const ClProjectUpdateGuard&) = delete;
  ClProjectUpdateGuard& operator=(const ClProjectUpdateGuard&) = delete;

 private:
  ClProject& m_project;
  int m_recompute;
};
