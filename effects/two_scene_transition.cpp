/*
 * Renders both scenes of a transition, then combines them. The outgoing scene goes straight into
 * the caller's frame, the incoming one into a temporary picture of the same size and format. Both
 * must be complete before CombineFrame hands them to the subclass's Combine, which works in place
 * on the caller's frame.
 */
#include "effects/two_scene_transition.h"

#include "core/exception.h"
#include "effects/effect_pictures.h"
#include "effects/stage_render_job.h"
#include "imaging/frame.h"
#include "imaging/tpl/image.h"

void ClTwoSceneTransition::Render(ClSceneRenderRequest* request, ClSceneStage* outgoing, ClSceneStage* incoming) {
  if (!request || !request->frame || !outgoing || !incoming) throw ClErrProgram();
  ClFrame* frame = request->frame;
  const ClBitmap& target = frame->GetImage();
  ClOwnedImage picture;
  if (!picture.Create(target.width, target.height, target.format)) throw ClErrOutOfMemory();
  ClFrame incomingFrame(picture.image, frame->GetTime(), frame->GetKind(), frame->GetScale());
  ClSceneRenderRequest incomingRequest = *request;
  incomingRequest.frame = &incomingFrame;
  incomingRequest.fraction = request->nextFraction;
  incomingRequest.degraded = 0;
  // The worker writes the caller's request; the calling thread its own copy.
  RenderStagesSideBySide(outgoing, request, incoming, &incomingRequest);
  // Only sets the flag, so a mark left by the outgoing scene survives.
  if (incomingRequest.degraded) request->degraded = 1;
  CombineFrame(request, &picture.image);
}

void ClTwoSceneTransition::CombineFrame(ClSceneRenderRequest* request, const TPLImage* incoming) {
  Combine(&request->frame->GetImage(), incoming, request->progress);
}

void ClTrnsDissolve::Combine(TPLImage* target, const TPLImage* incoming, double progress) {
  // Progress 0.25 gives weight 1024; 1.2 gives 4915, which the next line cuts to 4096.
  int weight = static_cast<int>(progress * kWeightOne);
  weight = weight < 0 ? 0 : (weight > kWeightOne ? kWeightOne : weight);
  if (TPLMixImages(target, target, incoming, weight, 0) != 0) throw ClErrProgram();
}
