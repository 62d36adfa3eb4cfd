// A scene stage drawn with its own request on the second thread of a
// `ClThreadJob`, while the caller draws the other scene.
#pragma once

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
