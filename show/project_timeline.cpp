// The project's timeline: scene starts, the position and the current scene,
// and the rendering of any moment of the show into a frame.
#include <shared_mutex>

#include "core/thread_job.h"
#include "imaging/frame.h"
#include "imaging/tpl/image.h"
#include "media/audio_track.h"
#include "media/res_image_prep.h"
#include "show/change_codes.h"
#include "show/project.h"
#include "show/scene.h"

namespace {

constexpr double kSecondsPerTick = 1.0 / 27000000.0;
constexpr uint32_t kOpaqueBlack = 0xFF000000u;

// A negative time turns into a huge value (-1 becomes 2^64 - 1), so one comparison treats times
// before the show like times past its end.
uint64_t Unsigned(ClTime t) { return static_cast<uint64_t>(t.GetTicks()); }

// Renders the first field of an interlaced frame beside the calling thread.
class FieldJob : public ClThreadJobOwner {
 public:
  // Only references are kept: the renderer and the field must outlive the thread that runs the
  // job.
  FieldJob(ClFrameRenderer& renderer, ClFrame& field) : m_renderer(renderer), m_field(field) {}
  void Run(void*) override {
    ClSceneRenderRequest request;
    request.frame = &m_field;
    m_renderer.Render(&request);
  }

 private:
  ClFrameRenderer& m_renderer;
  ClFrame& m_field;
};

}  // namespace

// A scene's span begins with its overlap with the previous one. Overlaps of 0 and 2 s with lengths
// of 5 and 4 s give starts of 0 and 5 s, and a third scene would start at 11 s.
void ClProject::LayoutScenes() {
  ClTime start;
  for (ClScene* scene : m_scenes) {
    if (!scene) continue;
    // Only an edit (which holds the render lock alone) moves a start; moving
    // the position lays the scenes out again while renders read the starts.
    if (scene->GetStart() != start) scene->SetStart(start);
    start = start + scene->GetOverlapWithPrevious() + scene->GetLength();
  }
}

// Relies on the starts LayoutScenes has set; after an edit it is right only once they are laid out
// again.
ClTime ClProject::GetDuration() {
  if (m_scenes.empty()) return ClTime();
  ClScene* last = m_scenes.back();
  return last->GetStart() + last->GetOverlapWithPrevious() + last->GetLength();
}

// The position is stored first because UpdateTiming finds the current scene from it. Listeners
// hear of the move last, when scene and sound have followed. A nonzero force runs all this for an
// unchanged position too.
void ClProject::SetPosition(ClTime position, int force) {
  if (position == m_position && !force) return;
  m_position = position;
  UpdateTiming(0);
  if (m_soundtrack) m_soundtrack->UpdateCurrentClip();
  Notify(CHANGE_POSITION, 0);
}

// The first scene that ends after t wins, so during a transition it is the outgoing one. With
// scenes spanning 0 to 7 s and 5 to 11 s, 6 s gives 0 and 7 s gives 1. The very end, 11 s, still
// belongs to the last scene; 12 s gives 0 or -1 as the caller chose. An empty show gives -1 either
// way.
int ClProject::FindSceneAt(ClTime t, bool beyondEndIsFirst) {
  const int count = GetSceneCount();
  for (int i = 0; i < count; ++i) {
    ClScene* scene = m_scenes[static_cast<size_t>(i)];
    if (Unsigned(t) < Unsigned(scene->GetStart() + scene->GetDuration())) return i;
  }
  if (count == 0) return -1;
  ClScene* last = m_scenes.back();
  if (t == last->GetStart() + last->GetDuration()) return count - 1;
  return beyondEndIsFirst ? 0 : -1;
}

void ClProject::UpdateTiming(int keepSelection) {
  if (m_scenes.empty() || !m_timingUpdates) return;
  LayoutScenes();
  // An edit may have moved the selected scene: here the position follows the scene, while below
  // the scene follows the position.
  if (keepSelection) {
    RestoreSelection();
    return;
  }
  const int index = FindSceneAt(m_position, true);
  ClScene* scene = m_scenes[static_cast<size_t>(index)];
  const bool last = index == GetSceneCount() - 1;
  const ClTime into = m_position - scene->GetStart();
  // A scene of 7 s that overlaps the next by 2 s counts as at its transition from 5 s on; the last
  // scene has no next one.
  const int atTransition =
      !last && Unsigned(into) >= Unsigned(scene->GetDuration() - scene->GetOverlapWithNext()) ? 1 : 0;
  // Set even when index and flag stay the same, as another scene may now stand at that index.
  m_currentScene = scene;
  if (index != m_currentIndex || atTransition != m_atTransition) {
    m_currentIndex = index;
    m_atTransition = atTransition;
    Notify(CHANGE_CURRENT_SCENE, index);
  }
}

// Moves the position to where the scene stands alone after its incoming overlap, or to where its
// outgoing transition begins: start 5 s, overlap 2 s and length 4 s give 7 s or 11 s. SetPosition
// calls UpdateTiming with 0, so the two do not call each other endlessly.
void ClProject::RestoreSelection() {
  if (!m_currentScene || FindScene(m_currentScene) < 0) return;
  ClScene* scene = m_currentScene;
  const ClTime shown = scene->GetStart() + scene->GetOverlapWithPrevious();
  const ClTime t = m_atTransition ? shown + scene->GetLength() : shown;
  ClProjectUpdateGuard guard(*this, 0);
  SetPosition(t, 0);
}

void ClProject::SelectScene(int index, int atTransition) {
  const int count = GetSceneCount();
  if (index < 0 || index >= count || (atTransition && index == count - 1)) throw ClErrProgram();
  ClScene* scene = m_scenes[static_cast<size_t>(index)];
  {
    ClProjectUpdateGuard guard(*this, 0);
    const ClTime t = atTransition ? scene->GetStart() + scene->GetDuration() - scene->GetOverlapWithNext()
                                  : scene->GetStart() + scene->GetOverlapWithPrevious();
    SetPosition(t, 0);
  }
  // The choice is set directly, since a search by time passes over a scene without duration.
  m_currentScene = scene;
  if (index != m_currentIndex || atTransition != m_atTransition) {
    m_currentIndex = index;
    m_atTransition = atTransition;
    Notify(CHANGE_CURRENT_SCENE, index);
  }
}

int ClProject::GetCurrentScene(int* atTransition) {
  if (atTransition) *atTransition = m_atTransition;
  return m_currentIndex;
}

void ClProject::RenderSceneFrame(ClScene* scene, ClSceneRenderRequest* request) {
  // Shared, so several renders can run at once, while an edit, which needs the lock alone, waits
  // for them.
  std::shared_lock<std::shared_mutex> render(m_renderLock);
  scene->RenderFrame(request, 0);
}

void ClProject::RenderFrame(ClSceneRenderRequest* request) {
  if (!request || !request->frame) throw ClErrProgram();
  std::shared_lock<std::shared_mutex> render(m_renderLock);
  const ClTime t = request->frame->GetTime();
  const int index = FindSceneAt(t, false);
  if (index < 0) {
    (void)TPLFillImage(&request->frame->GetImage(), kOpaqueBlack, TPL_COLOR_RGBA);
    return;
  }
  ClScene* scene = m_scenes[static_cast<size_t>(index)];
  scene->AddRef();
  try {
    const ClTime duration = scene->GetDuration();
    const double seconds = static_cast<double>(duration.GetTicks()) * kSecondsPerTick;
    const double left = static_cast<double>((scene->GetStart() + duration - t).GetTicks()) * kSecondsPerTick;
    // A scene without span shows its last moment.
    ClSceneRenderRequest own;
    // The caller's request keeps its own fraction; only degraded is handed back, and it is raised
    // but not cleared.
    own.frame = request->frame;
    // A scene that starts at 5 s and lasts 6 s has 3 s left at 8 s, which gives 0.5.
    own.fraction = seconds > 0.0 ? 1.0 - left / seconds : 1.0;
    own.draft = request->draft;
    own.requester = request->requester;
    own.noEffect = request->noEffect;
    own.effectOption = request->effectOption;
    scene->RenderFrame(&own, 1);
    if (m_backgroundType == BACKGROUND_PICTURE && m_backgroundImage)
      m_resources->RequestBackgroundLoad(m_backgroundImage);
    if (own.degraded) request->degraded = 1;
  } catch (...) {
    scene->Release();
    throw;
  }
  scene->Release();
}

int ClProject::ServeFrameRequest(ClFieldFrame* frame) {
  if (!frame) return 0;
  const ClTime end = GetDuration();
  if (Unsigned(frame->GetTime()) > Unsigned(end)) return 0;
  ClBitmap& image = frame->GetImage();
  if (!image.HasPixels() || image.width <= 0 || image.height <= 0) return 0;
  try {
    // Shares the caller's pixels, so a BGRA frame is rendered in place; other formats go through a
    // temporary image and are converted back at the end.
    TPLImage target = image;
    TPLImage temporary{};
    if (image.format != TPL_FORMAT_BGRA) {
      if (TPLCreateImage(&temporary, image.width, image.height, TPL_FORMAT_BGRA) != 0 || !temporary.pixels) return 0;
      target = temporary;
    }
    struct Freed {
      TPLImage& image;
      ~Freed() {
        if (image.pixels) (void)TPLFreeImage(&image);
      }
    } freed{temporary};
    ClFieldFrame work(target, frame->GetTime(), frame->GetKind(), frame->GetScale());
    work.SetSecondTime(frame->GetSecondTime());
    if (frame->GetKind() == FRAME_FULL && frame->GetTime() != frame->GetSecondTime()) {
      ClFrame first = work.GetFirstField();
      ClFrame second = work.GetSecondField();
      // Only the frame's own time was checked against the end, and RenderFrame paints a field
      // beyond it black.
      if (Unsigned(first.GetTime()) > Unsigned(end)) first.SetTime(end);
      if (Unsigned(second.GetTime()) > Unsigned(end)) second.SetTime(end);
      FieldJob job(*this, first);
      bool failed = false;
      {
        ClThreadJob thread(&job, &first);
        try {
          ClSceneRenderRequest request;
          request.frame = &second;
          Render(&request);
        } catch (...) {
          // The other thread may still be using the job and the first field, which unwinding would
          // destroy.
          thread.Wait();
          throw;
        }
        thread.Wait();
        failed = thread.HasFailed();
      }
      // A failure on the other thread shows only as a flag, so it is raised again here.
      if (failed) throw ClErrError();
    } else {
      ClSceneRenderRequest request;
      request.frame = &work;
      Render(&request);
    }
    if (target.pixels != image.pixels && TPLConvertImage(&image, &target) != 0) return 0;
  } catch (const ClErrNonFatal&) {
    return 0;
  }
  return 1;
}

void ClProject::BeginExportMode(int width, int height) {
  m_resources->BeginExportMode(width, height);
  if (m_soundtrack) m_soundtrack->ResetSampleCaches();
}

void ClProject::EndExportMode() { m_resources->EndExportMode(); }

int ClProject::RenderBackground(TPLImage* target, double pixelAspect, int kind) {
  if (!target) throw ClErrProgram();
  if (m_backgroundType == BACKGROUND_COLOR) {
    (void)TPLFillImage(target, m_backgroundColor.GetValue(), m_backgroundColor.kind);
    return 1;
  }
  if (m_backgroundType != BACKGROUND_PICTURE) return 0;
  if (!m_backgroundImage) throw ClErrProgram();
  const int w = target->width;
  // A field has half the lines of its frame; doubling them fits the picture as for the whole
  // frame, so both fields match.
  const int h = kind == FRAME_FULL ? target->height : target->height * 2;
  if (w <= 0 || h <= 0 || !(pixelAspect > 0.0)) return 0;
  double W, H;
  {
    ClResourceLock loaded(m_backgroundImage, nullptr);
    W = m_backgroundImage->GetBufferWidth();
    H = m_backgroundImage->GetBufferHeight();
  }
  if (W <= 0 || H <= 0) return 0;
  // One side keeps the target's size and the other grows until the picture covers it: 1000x500 on
  // a 720x576 target with square pixels becomes 1152x576.
  int coverWidth = w, coverHeight = h;
  if (h / (H * pixelAspect) < w / W)
    coverHeight = static_cast<int>(pixelAspect * H * w / W);
  else
    coverWidth = static_cast<int>(W * h / H / pixelAspect);
  ClBitmap* picture = nullptr;
  ClResImageView view(m_backgroundImage, &picture, coverWidth, coverHeight, target->format);
  if (!picture || !picture->HasPixels() || picture->height <= 0) return 0;
  TPLImage crop = *picture;
  // Cuts the excess equally from both sides: at 1152x576 the margin is 216 columns each, leaving
  // 720.
  const double ratio = static_cast<double>(w) / h;
  const int bytesPerPixel = crop.bitsPerPixel / 8;
  if (static_cast<double>(crop.width) / crop.height < ratio) {
    const int m = static_cast<int>((crop.height - crop.width / ratio) * 0.5);
    crop.pixels += static_cast<ptrdiff_t>(m) * crop.stride;
    crop.height -= 2 * m;
  } else {
    const int m = static_cast<int>((crop.width - crop.height * ratio) * 0.5);
    crop.pixels += static_cast<ptrdiff_t>(m) * bytesPerPixel;
    crop.width -= 2 * m;
  }
  // Takes every second row by doubling the stride, the odd field from row 1 and the even one from
  // row 0. Of five rows the odd field gets two and the even field three, hence the rounding up.
  if (kind == FRAME_ODD_FIELD) {
    crop.pixels += crop.stride;
    crop.stride *= 2;
    crop.height /= 2;
  } else if (kind == FRAME_EVEN_FIELD) {
    crop.stride *= 2;
    crop.height = (crop.height + 1) / 2;
  }
  return TPLConvertImage(target, &crop) == 0 ? 1 : 0;
}
