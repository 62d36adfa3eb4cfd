/*
 * Gives an exporter what it needs from the show: its length, finished frames, mixed sound, scene
 * data and scene pictures. Many calls go straight to the project. The soundtrack reference, the
 * change batch and the opened pictures outlast a call; the destructor gives back whatever is still
 * held. During an export, PrefetchScenes loads pictures ahead of the frames and
 * ReleaseScenesBefore drops those behind them, so memory need not hold the pictures of the whole
 * show.
 */
#include "playback/project_export.h"

#include <algorithm>
#include <vector>

#include "core/buffer.h"
#include "core/exception.h"
#include "core/sample_block.h"
#include "imaging/bitmap.h"
#include "media/audio_track.h"
#include "media/res_image_thumb.h"
#include "media/resource.h"
#include "media/resource_manager.h"
#include "show/change_batch.h"
#include "show/image_access.h"
#include "show/project.h"
#include "show/scene.h"
#include "show/scene_ref.h"

ClProjectExport::ClProjectExport(ClProject& project) : m_project(project), m_soundtrack(project.GetSoundtrack()) {
  if (m_soundtrack) m_soundtrack->AddRef();
}

ClProjectExport::~ClProjectExport() {
  m_openPictures.clear();
  m_batch.reset();
  if (m_soundtrack) m_soundtrack->Release();
}

ClTime ClProjectExport::GetDuration() { return m_project.GetDuration(); }

int ClProjectExport::GetAspectRatioIndex() { return m_project.GetAspectRatio(); }

void ClProjectExport::GetFilePath(ClString& path) {
  char buffer[MAX_PATH] = "";
  m_project.GetFilePath(buffer);
  path = ClString(buffer);
}

void ClProjectExport::BeginChangeBatch() {
  // A second call keeps the batch already open, so one EndChangeBatch ends it however often it was
  // begun.
  if (!m_batch) m_batch = std::make_unique<ClChangeBatch>();
}

void ClProjectExport::EndChangeBatch() { m_batch.reset(); }

void ClProjectExport::BeginExportMode(int width, int height) { m_project.BeginExportMode(width, height); }

void ClProjectExport::EndExportMode() { m_project.EndExportMode(); }

bool ClProjectExport::ServeFrameRequest(ClFieldFrame& frame) { return m_project.ServeFrameRequest(&frame) != 0; }

void ClProjectExport::PrefetchScenes(ClTime from, ClTime to) {
  const int count = m_project.GetSceneCount();
  for (int i = 0; i < count; ++i) {
    ClSceneRef scene(m_project, i);
    const ClTime start = scene->GetStart();
    // Relies on scenes being in order of start. For 10 s to 20 s, starts at 5, 12 and 20 load only
    // the one at 12: 5 is skipped and 20 ends the walk.
    if (start >= to) break;
    if (start < from) continue;
    // Held only for the load: the picture stays loaded for the frames
    // while the store's budget lets it. A picture that cannot be read is
    // listed for the export's last page; the later scenes' pictures still
    // load.
    ClResImageThumb* image = scene->GetImage();
    if (!image) continue;
    // Only ClErrBitmap is noted and passed over; any other exception leaves the loop and reaches
    // the caller.
    try {
      ClResourceLock load(image, nullptr);
    } catch (const ClErrBitmap&) {
      m_project.GetResourceManager()->NoteLoadFailure(image, std::current_exception());
    }
  }
}

void ClProjectExport::ReleaseScenesBefore(ClTime time) {
  // One picture may serve several scenes, so the pictures of unfinished scenes are collected too
  // and kept from being unloaded.
  std::vector<ClResImageThumb*> past, still;
  const int count = m_project.GetSceneCount();
  for (int i = 0; i < count; ++i) {
    ClSceneRef scene(m_project, i);
    // A scene that ends exactly at the given time is past: start 4 s and duration 6 s is past at
    // 10 s but still needed at 9 s.
    if (ClResImageThumb* image = scene->GetImage())
      (scene->GetStart() + scene->GetDuration() <= time ? past : still).push_back(image);
  }
  for (ClResImageThumb* image : past)
    if (std::find(still.begin(), still.end(), image) == still.end()) image->UnloadIfIdle();
}

bool ClProjectExport::HasSoundtrack() { return m_soundtrack != nullptr; }

void ClProjectExport::MixBlock(ClSampleBlock& block, int flags) {
  if (m_soundtrack) m_soundtrack->MixBlock(&block, flags);
}

int ClProjectExport::GetSceneCount() { return m_project.GetSceneCount(); }

ClTime ClProjectExport::GetSceneStart(int scene) { return ClSceneRef(m_project, scene)->GetStart(); }

ClTime ClProjectExport::GetSceneDuration(int scene) { return ClSceneRef(m_project, scene)->GetDuration(); }

bool ClProjectExport::GetSceneImagePath(int scene, ClString& path) {
  ClSceneRef held(m_project, scene);
  char name[MAX_PATH] = "";
  held->GetImageName(name);
  path = ClString(name);
  return name[0] != '\0';
}

bool ClProjectExport::IsStyleTitlePage(int scene) {
  return (ClSceneRef(m_project, scene)->GetFlags() & SCENE_STYLE_TITLE_PAGE) != 0;
}

bool ClProjectExport::OpenScenePicture(int scene, int width, TPLImage* picture) {
  // An earlier opening of the same scene is closed first, even if this one then fails.
  CloseScenePicture(scene);
  ClSceneRef held(m_project, scene);
  ClResImageThumb* image = held->GetImage();
  if (!image || !picture) return false;
  // Loads the picture, so that the access below gets it rather than its thumbnail.
  { ClResourceLock load(image, nullptr); }
  auto access = std::make_unique<ClImageAccess>();
  access->Attach(held.Get());
  ClBitmap* bitmap = access->Open(width, nullptr);
  if (!bitmap) return false;
  *picture = *static_cast<TPLImage*>(bitmap);
  // The caller's picture was copied from the bitmap this access opened, so the access is kept
  // until CloseScenePicture or the destructor instead of ending here.
  m_openPictures[scene] = std::move(access);
  return true;
}

void ClProjectExport::CloseScenePicture(int scene) { m_openPictures.erase(scene); }

std::vector<ClUnreadPicture> ClProjectExport::GetUnreadPictures() {
  std::vector<ClUnreadPicture> pictures;
  for (const ClResourceManager::FailedPicture& failed : m_project.GetResourceManager()->GetExportFailures())
    pictures.push_back({failed.name, failed.reason});
  return pictures;
}

bool ClProjectExport::ReadSceneOriginalBytes(int scene, PLGBuffer* buffer) {
  if (!buffer) return false;
  ClDataBuffer bytes;
  // Data of zero bytes counts as a failure, so Allocate is never asked for an empty buffer.
  if (!ClSceneRef(m_project, scene)->GetOriginalImageData(bytes) || bytes.GetCount() == 0) return false;
  return buffer->Allocate(bytes.GetCount(), bytes.GetData());
}
