/*
 * Edits a show, with its scenes, background, style and picture store, while render threads read
 * it. An insert takes the edit guard, checks the limits and the index, fills a scene that is not
 * yet in the list, and only then puts it in, updates the timing and posts the change. The list
 * owns one reference to each scene, from the scene's creation until its removal. The index-based
 * queries further down give clips and the store neutral answers for a bad index, where the editing
 * calls throw. A missing file goes through the relocator first and then to the host.
 */
#include "show/project.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "core/path_files.h"
#include "core/ui_thread_relay.h"
#include "imaging/exif_file.h"
#include "media/audio_track.h"
#include "media/res_image_prep.h"
#include "media/res_image_thumb.h"
#include "media/resource.h"
#include "platform/native_path.h"
#include "platform/regular_file.h"
#include "show/change_batch.h"
#include "show/change_codes.h"
#include "show/enhance_settings.h"
#include "show/scene.h"
#include "show/store_file_cache.h"
#include "show/style.h"

namespace {
constexpr double kAspect4x3 = 1.333333333;
constexpr double kAspect16x9 = 1.7777777778;
constexpr uint16_t kExifOrientationTag = 274;
// Points of a scene's span at which the camera's zoom is sampled for its
// greatest value; finer than the frames of any usual scene.
constexpr int kLargestScaleSamples = 1024;
constexpr DWORD kOldestDirectX = 0x800FF;  // anything up to here is older than 8.1

std::atomic<ClProject::DirectXVersionQuery> g_directXQuery{nullptr};

}  // namespace

void ClProject::SetDirectXVersionQuery(DirectXVersionQuery query) { g_directXQuery.store(query); }

void ClProject::CheckDirectXVersion() {
  DWORD packed = 0;
  // Read once, so that the pointer tested is also the one called.
  const DirectXVersionQuery query = g_directXQuery.load();
  if (query) query(&packed, nullptr, 0);
  // The query's own result is not used. With no query installed, or one that writes nothing, the
  // version stays 0 and is refused here like an old one.
  if (packed <= kOldestDirectX) throw ClErrDXVersion("8.1");
}

// The first guard on a thread takes the lock alone; a nested one finds its own thread id and only
// raises the depth, as when RemoveAllScenes calls RemoveScene. Reading the owner before locking
// works because no other thread ever stores this thread's id. A thread that holds the lock shared
// for a render must not make a guard: it would wait for itself.
ClProjectEditGuard::ClProjectEditGuard(ClProject& project) : m_project(project) {
  if (m_project.m_editOwner.load() != std::this_thread::get_id()) {
    m_project.m_renderLock.lock();
    m_project.m_editOwner.store(std::this_thread::get_id());
    m_locked = true;
  }
  ++m_project.m_editDepth;
}

ClProjectEditGuard::~ClProjectEditGuard() {
  --m_project.m_editDepth;
  if (m_locked) {
    // Cleared while the lock is still held. After the unlock it could wipe the id the next editing
    // thread has just stored, and that thread's nested guards would then try to lock again.
    m_project.m_editOwner.store(std::thread::id());
    m_project.m_renderLock.unlock();
  }
}

ClProject::ClProject() : m_resources(new ClResourceManager) {
  // The hub is made first, so that it outlives a project made before main.
  ClChangeNotifier::Instance();
  m_resources->SetProject(this);
  // Takes the store, so it can only be made once the store exists.
  m_soundtrack = new ClAudioTrack(m_resources, this);
  m_storeFileCache = new ClStoreFileCache(this);
}

ClProject::~ClProject() {
  ClChangeBatch batch;
  // The style goes first, so that it is no longer bound while the scenes are taken away.
  ReleaseStyle();
  try {
    while (!m_scenes.empty()) RemoveScene(0);
  } catch (...) {  // nothing may leave a destructor
  }
  if (m_soundtrack) m_soundtrack->Release();
  m_soundtrack = nullptr;
  delete m_storeFileCache;
  m_storeFileCache = nullptr;
  if (m_backgroundImage) m_backgroundImage->RemoveUser();
  m_backgroundImage = nullptr;
  // Comes after the scenes, the soundtrack and the background have given up what they used, so
  // that the purge can find it unused. The store itself is deleted only after that.
  m_resources->PurgeUnused();
  ReleaseTempFolderLock();
  batch.Close();
  m_resources->SetProject(nullptr);
  delete m_resources;
  for (ClResourceManager* store : m_retiredStores) delete store;
}

void ClProject::Initialize(int styleLeavesSoundtrack) {
  m_styleLeavesSoundtrack = styleLeavesSoundtrack;
  LockTempFolder();
}

// The old style is released before the new one gains its reference, so the caller must hold a
// reference of its own, above all when it passes the style already bound. Null only unbinds.
void ClProject::SetStyle(ClStyle* style) {
  ReleaseStyle();
  if (!style) return;
  style->AddRef();
  // Stored first: the style's first application may reach back for it.
  m_style = style;
  style->BindProject(this);
  UpdateTiming(1);
}

void ClProject::ReleaseStyle() {
  ClStyle* style = m_style;
  if (!style) return;
  // Cleared before the unbinding, so that whatever looks for the project's style meanwhile finds
  // none.
  m_style = nullptr;
  style->UnbindProject();
  style->Release();
}

void ClProject::RecheckMotion(int scene) {
  // A missing style or a bad index is quietly ignored here.
  if (!m_style || scene < 0 || scene >= GetSceneCount()) return;
  m_style->RecheckMotion(m_scenes[static_cast<size_t>(scene)]);
}

void ClProject::Notify(int code, intptr_t param) {
  // The parameter is narrowed to int, so a pointer does not fit through here on a 64-bit platform.
  if (m_notify.load()) ClChangeNotifier::Instance().Post(code, static_cast<int>(param));
}

// ---- Scenes ----

int ClProject::GetSceneCount() { return static_cast<int>(m_scenes.size()); }

ClScene* ClProject::GetScene(int index) {
  if (index < 0 || index >= GetSceneCount()) throw ClErrProgram();
  ClScene* scene = m_scenes[static_cast<size_t>(index)];
  scene->AddRef();
  return scene;
}

int ClProject::FindScene(const ClScene* scene) {
  if (!scene) return -1;
  // A plain search: render threads look scenes up while the position moves.
  const int count = GetSceneCount();
  for (int i = 0; i < count; ++i)
    if (m_scenes[static_cast<size_t>(i)] == scene) return i;
  return -1;
}

int ClProject::IndexOfScene(const ClScene* scene) {
  if (!scene) return -1;
  const int index = FindScene(scene);
  if (index < 0) throw ClErrProgram();
  return index;
}

// Asks whether one more scene fits: with 199 scenes it passes, with 200 it throws.
void ClProject::CheckSceneCount() {
  if (GetSceneCount() + 1 > kMaxScenes) throw ClErrMaximumScenesExceeded(kMaxScenes);
}

// Exactly 30 minutes still passes. At 27,000,000 ticks a second, 29 minutes are 46,980,000,000
// ticks; 2 more minutes add 3,240,000,000, and the sum of 50,220,000,000 is over the limit of
// 48,600,000,000. The sum is unsigned, so one that falls below zero turns huge and is refused too.
void ClProject::CheckLength(ClTime extra) {
  const uint64_t total = static_cast<uint64_t>(GetDuration().GetTicks()) + static_cast<uint64_t>(extra.GetTicks());
  if (total > static_cast<uint64_t>(kMaxDurationTicks)) throw ClErrMaximumProjLengthExceeded(kMaxMinutes);
}

ClScene* ClProject::NewScene() {
  auto* scene = new (std::nothrow) ClScene(this, m_resources);
  if (!scene) throw ClErrOutOfMemory();
  return scene;
}

// Takes over the reference the scene was created with, so there is no AddRef here and the caller
// must not release it afterwards. The index must already be checked; one equal to the count
// appends.
void ClProject::InsertMadeScene(ClScene* scene, int index) { m_scenes.insert(m_scenes.begin() + index, scene); }

void ClProject::InsertScene(const char* path, ClTime length, int index, ClProgress* progress) {
  ClProjectEditGuard edit(*this);
  CheckSceneCount();
  CheckLength(length);
  if (index < 0 || index > GetSceneCount()) throw ClErrProgram();
  ClScene* scene = NewScene();
  // A failed insert leaves the project as it was.
  try {
    scene->SetImageFile(path, progress);
    scene->SetLength(length);
  } catch (...) {
    scene->Release();
    throw;
  }
  InsertMadeScene(scene, index);
  ApplyExifOrientation(path);
  UpdateTiming(1);
  Notify(CHANGE_SCENE_INSERTED, 0);
}

namespace {

// A failed import leaves neither its scene nor its copy behind.
void DropFailedCopy(ClScene* scene, const char* copy) {
  // An empty name means that no temporary file had been made when the import failed.
  scene->Release();
  if (copy[0]) std::remove(VrNativePath(copy).c_str());
}

}  // namespace

void ClProject::InsertSceneCopy(const char* path, ClTime length, int index, ClProgress* progress) {
  ClProjectEditGuard edit(*this);
  CheckSceneCount();
  CheckLength(length);
  if (index < 0 || index > GetSceneCount()) throw ClErrProgram();
  ClScene* scene = NewScene();
  char copy[MAX_PATH] = "";
  try {
    ClString name;
    ClString(path).GetFileName(name, 1);
    // Written through the descriptor that made it: nothing else can stand
    // in the copy's place while it is written.
    const int target = m_resources->MakeTempFileLike(name, copy);
    bool copied = VrCopyRegularFile(path, target);
    // Closed whether or not the copy succeeded. A failed close counts as a failed copy, because a
    // write error may show up only then.
    if (close(target) != 0) copied = false;
    // A copy that fell short of the card file (a read failed, the card was
    // pulled) is no picture to show.
    if (!copied) throw ClErrFileLoad(path);
    scene->SetImageFile(copy, progress);
    // Looks the picture up under the copy's name and reads the tag from the copy, so it has to
    // follow SetImageFile with that same path.
    ApplyExifOrientation(copy);
    scene->EmbedImage();
    scene->SetLength(length);
  } catch (const ClErrBitmapLoadFile&) {
    // Named by the card file: the copy it names goes now.
    DropFailedCopy(scene, copy);
    throw ClErrBitmapLoadFile(path);
  } catch (...) {
    DropFailedCopy(scene, copy);
    throw;
  }
  InsertMadeScene(scene, index);
  UpdateTiming(1);
  Notify(CHANGE_SCENE_INSERTED, 0);
}

void ClProject::InsertSceneFromBitmap(const ClBitmap* bitmap, ClTime length, int index, ClProgress* progress,
                                      int keepInMemory) {
  ClProjectEditGuard edit(*this);
  CheckSceneCount();
  CheckLength(length);
  if (index < 0 || index > GetSceneCount()) throw ClErrProgram();
  ClScene* scene = NewScene();
  try {
    // The picture comes from memory, so there is no file to read an orientation from and that step
    // is left out.
    scene->SetImageBitmap(bitmap, progress, keepInMemory != 0);
    scene->SetLength(length);
  } catch (...) {
    scene->Release();
    throw;
  }
  InsertMadeScene(scene, index);
  UpdateTiming(1);
  Notify(CHANGE_SCENE_INSERTED, 0);
}

void ClProject::ApplyExifOrientation(const char* path) {
  ClResImageThumb* found = m_resources->FindThumbImageByFile(path);
  if (!found) return;
  // The scene that was just given the picture keeps it alive.
  ClResImageThumb* image = found;
  found->Release();
  if (image->IsOrientationApplied()) return;
  // Set before the file is read, so the tag is tried once for each picture, even when it is
  // missing or unreadable. Inserting the same picture again therefore does not undo a rotation
  // chosen since.
  image->SetOrientationApplied(true);
  ClExifFile exif;
  if (!exif.Open(path)) return;
  const int tag = exif.GetIfd().FindTag(kExifOrientationTag);
  // Without the tag the value is 0, which ends in the default case and leaves the picture as it
  // is.
  const int orientation = tag >= 0 ? exif.GetIfd().GetNumber(tag, 0) : 0;
  int turns;
  // Turns are clockwise quarter turns: 3 is upside down and needs two, 6 needs one, 8 needs three.
  // The mirrored orientations 2, 4, 5 and 7 fall to the default and change nothing.
  switch (orientation) {
    case 1:
      turns = 0;
      break;
    case 3:
      turns = 2;
      break;
    case 6:
      turns = 1;
      break;
    case 8:
      turns = 3;
      break;
    default:
      return;
  }
  const int before = image->GetRotation();
  if (turns == before) return;
  image->SetRotation(turns);
  if (image->GetLoadState() != RESOURCE_NOT_LOADED) {
    image->Rebuild(nullptr);
    return;
  }
  // A picture not decoded yet takes the turn when it is: only its
  // thumbnail turns now.
  image->TurnThumbnail(before);
  // Goes through the whole list, because several scenes may show the same picture.
  for (int scene = 0; scene < GetSceneCount(); ++scene)
    if (GetScenePicture(scene) == image) RecheckMotion(scene);
}

void ClProject::RemoveScene(int index) {
  ClProjectEditGuard edit(*this);
  if (index < 0 || index >= GetSceneCount()) throw ClErrProgram();
  ClScene* scene = m_scenes[static_cast<size_t>(index)];
  m_scenes.erase(m_scenes.begin() + index);
  // This pointer holds no reference of its own, so it is cleared before the release that may
  // destroy the scene.
  if (m_currentScene == scene) m_currentScene = nullptr;
  scene->Release();
  if (static_cast<uint64_t>(m_position.GetTicks()) > static_cast<uint64_t>(GetDuration().GetTicks()))
    SetPosition(GetDuration(), 0);
  UpdateTiming(0);
  Notify(CHANGE_SCENE_REMOVED, 0);
}

void ClProject::RemoveAllScenes() {
  ClProjectEditGuard edit(*this);
  while (!m_scenes.empty()) RemoveScene(0);
  // Also covers a list that was empty from the start, for which no RemoveScene ran.
  UpdateTiming(0);
}

void ClProject::MoveScene(int to, int from) {
  ClProjectEditGuard edit(*this);
  if (to == from) return;
  const int count = GetSceneCount();
  if (from < 0 || from >= count || to < 0 || to > count) throw ClErrProgram();
  // The target is a gap counted before the scene is taken out, so gaps behind it shift down by
  // one. With A B C D, moving 0 to 2 inserts at 1 and gives B A C D; moving 0 to 4 inserts at 3
  // and gives B C D A.
  if (to >= from) --to;
  ClScene* scene = m_scenes[static_cast<size_t>(from)];
  m_scenes.erase(m_scenes.begin() + from);
  m_scenes.insert(m_scenes.begin() + to, scene);
  UpdateTiming(1);
  Notify(CHANGE_SCENE_MOVED, 0);
}

void ClProject::NotifyImageChanged(const ClResID& id) {
  for (ClScene* scene : m_scenes)
    if (scene) scene->OnImageChanged(id);
}

// ---- State ----

void ClProject::SetBackgroundColor(const ClRgb& color) {
  ClProjectEditGuard edit(*this);
  m_backgroundColor = color;
  m_backgroundType = BACKGROUND_COLOR;
  m_backgroundName[0] = '\0';
  if (m_backgroundImage) m_backgroundImage->RemoveUser();
  m_backgroundImage = nullptr;
  Notify(CHANGE_BACKGROUND, 0);
}

// A picture that fails with a non-fatal error is reported, not thrown, and the background becomes
// opaque black instead of staying as it was. Other errors go on to the caller.
void ClProject::SetBackgroundImage(const char* path, ClProgress* progress) {
  ClProjectEditGuard edit(*this);
  ClResImagePrep* image = nullptr;
  try {
    image = m_resources->GetPrepImageByFile(path, progress);
    if (!image) throw ClErrProgram();
    { ClResourceLock load(image, progress); }
    // The store gave one more use of a picture found again: the project
    // keeps one use of its background, whichever it was.
    if (m_backgroundImage) m_backgroundImage->RemoveUser();
    m_backgroundImage = image;
    std::snprintf(m_backgroundName, sizeof(m_backgroundName), "%s", path);
    m_backgroundType = BACKGROUND_PICTURE;
    m_backgroundColor = ClRgb(0, 0, 0, 255);
    Notify(CHANGE_BACKGROUND, 0);
  } catch (const ClErrNonFatal& error) {
    if (image && image != m_backgroundImage) image->RemoveUser();
    error.Report(nullptr);
    SetBackgroundColor(ClRgb(0, 0, 0, 255));
  }
}

void ClProject::SetAspectRatio(int index) {
  // Clamped to the two known ratios: -3 becomes 0 and 7 becomes 1. The value is atomic, so it
  // changes without the edit guard.
  m_aspect.store(index < 0 ? 0 : (index > 1 ? 1 : index));
  Notify(CHANGE_ASPECT, 0);
}

double ClProject::GetOutputAspect() const { return m_aspect.load() == 1 ? kAspect16x9 : kAspect4x3; }

void ClProject::Clear() {
  ClProjectEditGuard edit(*this);
  ClChangeBatch batch;
  RemoveAllScenes();
  m_soundtrack->RemoveAll();
  delete m_storeFileCache;
  // Null until the new cache is made, so that InvalidateStoreFileCache does nothing if it is
  // called in between.
  m_storeFileCache = nullptr;
  SetBackgroundColor(ClRgb(0, 0, 0, 255));
  m_storeFileCache = new ClStoreFileCache(this);
  m_flags = 0;
  // Has to follow the removal of scenes, soundtrack and background, which until then keep their
  // pictures and sounds in use.
  m_resources->PurgeUnused();
  m_resources->ClearProjectPath();
  SetPosition(ClTime(), 0);
  m_relocator.Clear();
  ForgetLocateAnswers();
  UpdateTiming(0);
}

void ClProject::ReportRenderError(const ClException& error) {
  // The error is captured by value, because the render thread's own exception may be gone by the
  // time the report runs.
  ClUiThreadRelay::Post([error]() { error.Report(nullptr); });
}

// ---- What clips and the resource store ask ----

ClTime ClProject::GetSceneStart(int scene) {
  if (scene < 0 || scene >= GetSceneCount()) return ClTime();
  return m_scenes[static_cast<size_t>(scene)]->GetStart();
}

ClAudioScene* ClProject::GetSceneVoiceOver(int scene) {
  if (scene < 0 || scene >= GetSceneCount()) return nullptr;
  return m_scenes[static_cast<size_t>(scene)]->GetVoiceOver();
}

ClResource* ClProject::GetScenePicture(int scene) {
  if (scene < 0 || scene >= GetSceneCount()) return nullptr;
  return m_scenes[static_cast<size_t>(scene)]->GetImage();
}

int ClProject::FindScenePicture(const ClResource* picture) {
  // Read under the render lock: held already by an edit of this thread,
  // else taken shared when no edit holds it (a render of this thread may
  // hold it shared already, which a shared lock allows again).
  std::shared_lock<std::shared_mutex> hold(m_renderLock, std::defer_lock);
  // So -1 has two meanings: no scene shows the picture, or the lock could not be had at once. A
  // caller must not take it as proof that the picture is unused.
  if (m_editOwner.load() != std::this_thread::get_id() && !hold.try_lock()) return -1;
  for (size_t i = 0; i < m_scenes.size(); ++i)
    if (m_scenes[i]->GetImage() == picture) return static_cast<int>(i);
  return -1;
}

int ClProject::GetKeyframeCount(int scene) {
  if (scene < 0 || scene >= GetSceneCount()) return 0;
  return m_scenes[static_cast<size_t>(scene)]->GetKeyframeCount();
}

double ClProject::GetKeyframeScale(int scene, int key) {
  if (scene < 0 || scene >= GetSceneCount()) return 1.0;
  ClSceneKeyframe keyframe;
  // Only the scene index is checked here; the key is passed on as it came.
  m_scenes[static_cast<size_t>(scene)]->GetKeyframe(key, keyframe);
  return keyframe.scale;
}

double ClProject::GetLargestScale(int scene) {
  double largest = ClSceneKeyframeQuery::GetLargestScale(scene);
  if (scene < 0 || scene >= GetSceneCount()) return largest;
  // Without keys the samples give the camera's fixed zoom.
  ClScene* picture = m_scenes[static_cast<size_t>(scene)];
  // Takes 1025 samples from 0 to 1, both ends included; step 512 is the middle, 0.5. They can only
  // raise the value already found, and a peak lying between two samples is met only approximately.
  for (int step = 0; step <= kLargestScaleSamples; ++step) {
    largest = std::max(largest, picture->EvaluateCamera(static_cast<double>(step) / kLargestScaleSamples).scale);
  }
  return largest;
}

int ClProject::Locate(ClString& path, int retry, bool audio) {
  ClString found(path);
  // Resolves a copy, so that on a retry the relocated path is dropped and the host is asked about
  // the path as the caller gave it.
  if (m_relocator.Resolve(found) && !retry) {
    path = found;
    return LOCATE_RELOCATED;
  }
  char buffer[MAX_PATH];
  // The host takes a writable buffer, so it gets a copy, cut to MAX_PATH - 1 characters if the
  // path is longer.
  std::snprintf(buffer, sizeof(buffer), "%s", path.GetText());
  char replacement[MAX_PATH] = "";
  // The base pointer is also needed for the call to compile as meant: this class's own functions
  // of the same names hide the two-buffer ones.
  ClProjectHost* host = this;  // the owner's answer, through its overrides
  const int answer = audio ? host->LocateAudioFile(buffer, replacement) : host->LocateImageFile(buffer, replacement);
  // The caller's path is still unchanged here.
  if (!answer) return LOCATE_GAVE_UP;
  path = replacement;
  return LOCATE_CHOSEN;
}

int ClProject::LocateImageFile(ClString& path, int retry) { return Locate(path, retry, false); }
int ClProject::LocateAudioFile(ClString& path, int retry) { return Locate(path, retry, true); }

// Moves added here are what Locate tries before it asks the host; Clear forgets them.
void ClProject::AddPathRelocation(const char* oldPath, const char* newPath) { m_relocator.AddMove(oldPath, newPath); }

void ClProject::InvalidateStoreFileCache() {
  if (m_storeFileCache) m_storeFileCache->Invalidate();
}
