#include "effects/two_scene_transition.h"

#include "core/exception.h"
#include "core/thread_job.h"
#include "imaging/frame.h"
#include "imaging/tpl/image.h"

namespace {

// Draws the outgoing scene with the caller's request on a worker thread.
class OutgoingJob : public ClThreadJobOwner {
 public:
  OutgoingJob(ClSceneStage* stage, ClSceneRenderRequest* request) : m_stage(stage), m_request(request) {}
  void Run(void*) override { m_stage->Render(m_request); }

 private:
  ClSceneStage* m_stage;
  ClSceneRenderRequest* m_request;
};

struct OwnedImage {
  TPLImage image{};
  ~OwnedImage() {
    if (image.pixels) (void)TPLFreeImage(&image);
  }
};

}  // namespace

void ClTwoSceneTransition::Render(ClSceneRenderRequest* request, ClSceneStage* outgoing, ClSceneStage* incoming) {
  if (!request || !request->frame || !outgoing || !incoming) throw ClErrProgram();
  ClFrame* frame = request->frame;
  const ClBitmap& target = frame->GetImage();
  OwnedImage picture;
  if (TPLCreateImage(&picture.image, target.width, target.height, target.format) != 0 || !picture.image.pixels)
    throw ClErrOutOfMemory();
  ClFrame incomingFrame(picture.image, frame->GetTime(), frame->GetKind(), frame->GetScale());
  ClSceneRenderRequest incomingRequest = *request;
  incomingRequest.frame = &incomingFrame;
  incomingRequest.fraction = request->nextFraction;
  incomingRequest.degraded = 0;
  // The worker writes the caller's request; the calling thread its own copy.
  OutgoingJob job(outgoing, request);
  bool failed = false;
  {
    ClThreadJob thread(&job, request);
    try {
      incoming->Render(&incomingRequest);
    } catch (...) {
      thread.Wait();
      throw;
    }
    thread.Wait();
    failed = thread.HasFailed();
  }
  if (failed) throw ClErrError();
  if (incomingRequest.degraded) request->degraded = 1;
  Combine(&request->frame->GetImage(), &picture.image, request->progress);
}

void ClTrnsDissolve::Combine(TPLImage* target, const TPLImage* incoming, double progress) {
  int weight = static_cast<int>(progress * kWeightOne);
  weight = weight < 0 ? 0 : (weight > kWeightOne ? kWeightOne : weight);
  if (TPLMixImages(target, target, incoming, weight, 0) != 0) throw ClErrProgram();
}
