/*
 * Renders sample shows from private projects, whose change notices are switched off, and keeps the
 * filling or resetting of a sample apart from its rendering. The transition sample holds back new
 * renders, waits for the running ones to finish, and then edits its scenes. The style sample
 * refills its project through a style, under one lock that its renders take too. The picture
 * sample draws a badge over the finished frame. Their renders go through RenderProject, and on
 * failure they blacken the frame before the exception goes on.
 */
#include "playback/sample_sources.h"

#include "core/exception.h"
#include "imaging/frame.h"
#include "platform/files.h"
#include "platform/resources.h"
#include "platform/thread.h"
#include "show/project.h"
#include "show/scene.h"
#include "show/style.h"

namespace {

// Preparing the sample waits for renders in steps of this.
constexpr DWORD kRenderWaitStepMs = 20;
constexpr int kStyleSceneCount = 4;

}  // namespace

CPrivateProjectSource::CPrivateProjectSource() : m_project(new ClProject) { m_project->EnableNotify(0); }

CPrivateProjectSource::~CPrivateProjectSource() { m_project->Release(); }

void CPrivateProjectSource::GetLength(ClTime& out) { out = m_project->GetDuration(); }

void CPrivateProjectSource::Seek(ClTime t, int force) { m_project->SetPosition(t, force); }

void CPrivateProjectSource::GetPosition(ClTime& out) { out = m_project->GetPosition(); }

int CPrivateProjectSource::GetAspectIndex() { return m_project->GetAspectRatio(); }

void CPrivateProjectSource::RenderProject(ClSceneRenderRequest* request) {
  m_project->RenderFrame(request);
  request->degraded = 0;
}

void CPrivateProjectSource::InsertResourcePicture(int bitmapId, ClTime length) {
  ClBitmap picture;
  if (!picture.LoadFileOrResource(MAKEINTRESOURCEA(bitmapId), nullptr, ClRgb{0, 0, 0, 255})) throw ClErrResource();
  try {
    m_project->InsertSceneFromBitmap(&picture, length, m_project->GetSceneCount(), nullptr, 1);
  } catch (...) {
    picture.Free();
    throw;
  }
  picture.Free();
}

CSampleSource::CSampleSource(int firstBitmapId, int secondBitmapId) {
  // A sample picture that cannot be had leaves the sample shorter (or
  // empty, which plays nothing); the player is made all the same.
  for (int id : {firstBitmapId, secondBitmapId}) {
    try {
      InsertResourcePicture(id, ClTime(kSceneTicks));
    } catch (const ClException&) {
    }
  }
  Prepare();
}

// Holding m_prepareLock throughout stops new renders at their first lock. m_countLock is let go
// before each sleep, because a finishing render needs it to lower the count. Calling this from
// inside a render of the same source would wait forever, as that render is still counted.
void CSampleSource::Prepare() {
  std::lock_guard<std::mutex> preparing(m_prepareLock);
  for (;;) {
    {
      std::lock_guard<std::mutex> count(m_countLock);
      if (m_inUse == 0) break;
    }
    Sleep(kRenderWaitStepMs);  // serves the window layer on the user-interface thread
  }
  ClProject* project = GetProject();
  for (int i = 0; i < project->GetSceneCount(); ++i) {
    // GetScene hands over a reference, so it is released on the normal path and on the throwing
    // one.
    ClScene* scene = project->GetScene(i);
    try {
      scene->RemoveMask();
      scene->RemoveEffect();
      scene->RemoveTitle();
      scene->SetDefaultTransition();
      scene->SetOverlapLength(ClTime());
      scene->SetLength(ClTime(kSceneTicks));
      scene->ResetMotion();
    } catch (...) {
      scene->Release();
      throw;
    }
    scene->Release();
  }
  project->GetResourceManager()->PurgeUnused();
  // GetLength answers from this copy, so it is taken after the last scene has been changed.
  m_length = project->GetDuration();
}

void CSampleSource::Render(ClSceneRenderRequest* request) {
  {
    // A render does not start while the sample is being prepared.
    std::lock_guard<std::mutex> preparing(m_prepareLock);
    std::lock_guard<std::mutex> count(m_countLock);
    ++m_inUse;
  }
  // Lowers the count on return and on exception alike; a missed decrement would leave Prepare
  // waiting for good. It takes only m_countLock, since Prepare holds the other lock while it
  // waits. Both locks are free during the render itself, so several renders can overlap.
  struct Counted {
    CSampleSource& source;
    ~Counted() {
      std::lock_guard<std::mutex> count(source.m_countLock);
      --source.m_inUse;
    }
  } counted{*this};
  try {
    RenderProject(request);
  } catch (...) {
    FillBlack(request);
    throw;
  }
}

void CStyleSampleSource::Setup(ClStyle* style, const ClBitmap* picture1, const ClBitmap* picture2,
                               const ClBitmap* picture3, const ClBitmap* picture4, uint32_t titleStringId,
                               uint32_t captionStringId) {
  if (!style) throw ClErrProgram();
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  ClProject* project = GetProject();
  project->RemoveAllScenes();
  project->GetResourceManager()->PurgeUnused();
  // Bound for the filling only: the style makes the scenes its way.
  project->SetStyle(style);
  // Declared after the lock guard and therefore destroyed before it: the style is unbound, even
  // after an exception, before a waiting render can enter.
  struct Unbind {
    ClProject* project;
    ~Unbind() { project->ReleaseStyle(); }
  } unbind{project};
  const ClBitmap* pictures[kStyleSceneCount] = {picture1, picture2, picture3, picture4};
  for (int i = 0; i < kStyleSceneCount; ++i) {
    if (pictures[i]) {
      style->InsertImageResource(pictures[i], project->GetSceneCount(), nullptr, 1);
    } else {
      ClBitmap sample;
      const int id = i % 2 == 0 ? m_firstBitmapId : m_secondBitmapId;
      if (!sample.LoadFileOrResource(MAKEINTRESOURCEA(id), nullptr, ClRgb{0, 0, 0, 255})) throw ClErrResource();
      try {
        style->InsertImageResource(&sample, project->GetSceneCount(), nullptr, 1);
      } catch (...) {
        sample.Free();
        throw;
      }
      sample.Free();
    }
    const uint32_t text = i == 0 ? titleStringId : captionStringId;
    // Scene 0 takes the title and scenes 1 to 3 the caption. The count is checked because an
    // insertion is not assumed to have added a scene.
    if (text && i < project->GetSceneCount()) {
      ClString title;
      title.LoadString(text);
      ClScene* scene = project->GetScene(i);
      try {
        style->SetTitleText(scene, title);
      } catch (...) {
        scene->Release();
        throw;
      }
      scene->Release();
    }
  }
}

void CStyleSampleSource::Render(ClSceneRenderRequest* request) {
  // Held for the whole render, so frames of this sample are made one at a time and none sees a
  // half-filled project.
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  try {
    RenderProject(request);
  } catch (...) {
    FillBlack(request);
    throw;
  }
}

CImageSampleSource::~CImageSampleSource() {
  if (!m_tempPath.IsEmpty()) DeleteFileA(m_tempPath);
  m_badge.Free();
}

void CImageSampleSource::SetBadge(const TPLImage& badge) {
  m_badge.Free();
  m_badge = ClBitmap();
  // Returning here leaves m_badge without pixels, which Render takes as no badge.
  if (!badge.pixels || badge.width <= 0 || badge.height <= 0) return;
  if (m_badge.Allocate(badge.width, badge.height, TPL_FORMAT_BGRA)) (void)TPLConvertImage(&m_badge, &badge);
}

void CImageSampleSource::Render(ClSceneRenderRequest* request) {
  try {
    RenderProject(request);
    ClBitmap& image = request->frame->GetImage();
    // The size check keeps the corner's origin from going negative. In a 720 by 480 frame the
    // corner starts at (660, 420) and is 45 pixels wide and high, leaving 15 free at the right and
    // bottom. Nothing copies the corner back, so the drawing relies on it sharing the frame's
    // pixels.
    if (m_badge.HasPixels() && image.width >= kBadgeInset && image.height >= kBadgeInset) {
      ClBitmap corner;
      image.SubImage(&corner,
                     ClBitmapRect{image.width - kBadgeInset, image.height - kBadgeInset, kBadgeSize, kBadgeSize});
      (void)TPLConvertImage(&corner, &m_badge);
    }
  } catch (...) {
    FillBlack(request);
    throw;
  }
}
