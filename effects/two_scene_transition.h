// Transitions that draw both scenes and combine them: the outgoing scene is
// drawn into the target on a worker thread while the incoming one is drawn
// into a private picture on the calling thread.
#pragma once

#include "effects/scene_effect_base.h"

struct TPLImage;

class ClTwoSceneTransition : public ClTransitionBase {
 public:
  using ClTransitionBase::ClTransitionBase;
  void Render(ClSceneRenderRequest* request, ClSceneStage* outgoing, ClSceneStage* incoming) override;

 protected:
  // Combines the outgoing scene (already in the target) with the incoming.
  virtual void Combine(TPLImage* target, const TPLImage* incoming, double progress) = 0;
  // The same with the whole request at hand (its frame's kind and scale);
  // by default the combine step above.
  virtual void CombineFrame(ClSceneRenderRequest* request, const TPLImage* incoming);
};

// The cross dissolve (15001): the incoming scene fades in over the outgoing.
class ClTrnsDissolve : public ClTwoSceneTransition {
 public:
  static constexpr int kTypeId = 15001;
  static constexpr int kWeightOne = 4096;

  explicit ClTrnsDissolve(ClResourceManager* resources) : ClTwoSceneTransition(resources) {}
  int GetTypeId() override { return kTypeId; }

 protected:
  void Combine(TPLImage* target, const TPLImage* incoming, double progress) override;
};
