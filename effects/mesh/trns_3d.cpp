#include "effects/mesh/trns_3d.h"

#include <algorithm>

#include "core/exception.h"
#include "core/store/store_node.h"
#include "effects/effect_pictures.h"
#include "effects/stage_render_job.h"
#include "imaging/frame.h"
#include "imaging/tpl/image.h"
#include "media/resource_manager.h"
#include "show/project.h"

namespace {

constexpr uint32_t kOpaqueBlack = 0xFF000000u;
constexpr int kMixOne = 4096;

// A picture of the target's size and format to draw into. For a field it is
// the field's rows of a buffer twice as high, as scenes draw fields; a full
// frame is the buffer itself.
TPLImage MakeDrawable(ClOwnedImage& buffer, const TPLImage& like, bool field) {
  if (!buffer.Create(like.width, field ? 2 * like.height : like.height, like.format)) throw ClErrOutOfMemory();
  if (!field) return buffer.image;
  TPLImage view{};
  if (TPLInitImage(&view, like.width, like.height, like.format, 2 * buffer.image.stride, buffer.image.pixels) !=
      TPL_OK) {
    throw ClErrProgram();
  }
  return view;
}

}  // namespace

int32_t ClTrns3D::GetDrawnBackground() const {
  const bool known = m_background >= TRNS3D_BACKGROUND_PROJECT && m_background <= TRNS3D_BACKGROUND_B;
  return known ? m_background : TRNS3D_BACKGROUND_PROJECT;
}

int ClTrns3D::Load(CTAFStoreNode* node) {
  if (!node) return 0;
  const int loaded = m_group.Load(node);
  m_background = static_cast<int32_t>(node->GetDword("Background", static_cast<DWORD>(TRNS3D_BACKGROUND_PROJECT)));
  const int base = ClTransitionBase::Load(node);
  return loaded ? base : 0;
}

void ClTrns3D::Save(CTAFStoreNode* node) {
  if (!node || !m_group.Save(node)) return;
  node->SetDword("Background", static_cast<DWORD>(m_background));
  ClTransitionBase::Save(node);
}

void ClTrns3D::Render(ClSceneRenderRequest* request, ClSceneStage* outgoing, ClSceneStage* incoming) {
  if (!request || !request->frame || !outgoing || !incoming) throw ClErrProgram();
  ClFrame* frame = request->frame;
  TPLImage& target = frame->GetImage();
  if (!target.pixels || target.width <= 0 || target.height <= 0) throw ClErrProgram();
  const int kind = frame->GetKind();
  const bool field = kind == FRAME_ODD_FIELD || kind == FRAME_EVEN_FIELD;
  const int32_t mode = GetDrawnBackground();

  if (mode == TRNS3D_BACKGROUND_PROJECT) {
    auto* project = m_resources ? dynamic_cast<ClProject*>(m_resources->GetProject()) : nullptr;
    const double aspect = frame->GetScale() > 0.0f ? frame->GetScale() : 1.0;
    if (!project || !project->RenderBackground(&target, aspect, kind)) {
      if (TPLFillImage(&target, kOpaqueBlack, TPL_COLOR_RGBA) != TPL_OK) throw ClErrProgram();
    }
  }

  // Each scene into the target when it is the background, else a picture
  // of its own; A on a worker, B here.
  ClOwnedImage bufferA, bufferB;
  const TPLImage pictureA = mode == TRNS3D_BACKGROUND_A ? target : MakeDrawable(bufferA, target, field);
  const TPLImage pictureB = mode == TRNS3D_BACKGROUND_B ? target : MakeDrawable(bufferB, target, field);
  ClFrame frameA(pictureA, frame->GetTime(), kind, frame->GetScale());
  ClFrame frameB(pictureB, frame->GetTime(), kind, frame->GetScale());
  ClSceneRenderRequest requestA = *request;
  requestA.frame = &frameA;
  requestA.degraded = 0;
  ClSceneRenderRequest requestB = *request;
  requestB.frame = &frameB;
  requestB.fraction = request->nextFraction;
  requestB.degraded = 0;
  ClStageRenderJob job(outgoing, &requestA);
  bool failed = false;
  {
    ClThreadJob thread(&job, &requestA);
    try {
      incoming->Render(&requestB);
    } catch (...) {
      thread.Wait();
      throw;
    }
    thread.Wait();
    failed = thread.HasFailed();
  }
  if (failed) throw ClErrError();
  if (requestA.degraded || requestB.degraded) request->degraded = 1;

  // A face showing the scene that is the frame itself reads a copy: the
  // surfaces overwrite the frame while they draw.
  TPLImage pictures[2] = {pictureA, pictureB};
  ClOwnedImage frameCopy;
  if (mode == TRNS3D_BACKGROUND_A || mode == TRNS3D_BACKGROUND_B) {
    pictures[mode] = MakeDrawable(frameCopy, target, field);
    if (TPLCopyImage(&pictures[mode], &target) != TPL_OK) throw ClErrProgram();
  }

  if (m_group.IsEmpty()) {
    // No surface (its load failed): the overlap is a cross dissolve.
    const int weight = std::clamp(static_cast<int>(request->progress * kMixOne), 0, kMixOne);
    if (TPLMixImages(&target, &pictures[0], &pictures[1], weight, 0) != TPL_OK) throw ClErrProgram();
    return;
  }
  const ClSurfaceRenderContext context{frame, pictures, request->progress};
  m_group.Render(context);
}
