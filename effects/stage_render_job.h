// Two scene stages drawn at once: one with its own request on the second
// thread of a `ClThreadJob`, the other on the calling thread.
#pragma once

#include "core/exception.h"
#include "core/thread_job.h"
#include "show/scene_stage.h"

class ClStageRenderJob : public ClThreadJobOwner {
 public:
  ClStageRenderJob(ClSceneStage* stage, ClSceneRenderRequest* request) : m_stage(stage), m_request(request) {}
  void Run(void*) override { m_stage->Render(m_request); }

 private:
  ClSceneStage* m_stage;
  ClSceneRenderRequest* m_request;
};

// Draws `onWorker` with `workerRequest` on the second thread while `here`
// draws with `hereRequest`. The worker is always joined before this returns
// or passes on the caller's exception; a failure on the worker throws
// `ClErrError`.
inline void RenderStagesSideBySide(ClSceneStage* onWorker, ClSceneRenderRequest* workerRequest, ClSceneStage* here,
                                   ClSceneRenderRequest* hereRequest) {
  ClStageRenderJob job(onWorker, workerRequest);
  bool failed = false;
  {
    ClThreadJob thread(&job, workerRequest);
    try {
      here->Render(hereRequest);
    } catch (...) {
      thread.Wait();
      throw;
    }
    thread.Wait();
    failed = thread.HasFailed();
  }
  if (failed) throw ClErrError();
}
