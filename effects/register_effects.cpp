#include "effects/blend_transitions.h"
#include "effects/image_wipe.h"
#include "effects/page_roll.h"
#include "effects/scene_effect_base.h"
#include "effects/two_scene_transition.h"

namespace {
ClTransition* MakeDissolve(ClResourceManager* resources) { return new ClTrnsDissolve(resources); }
ClTransition* MakeImageWipe(ClResourceManager* resources) { return new ClTrnsImageWipe(resources); }
ClTransition* MakePageRoll(ClResourceManager* resources) { return new ClTrnsPageRoll(resources); }
ClTransition* MakeAddDissolve(ClResourceManager* resources) { return new ClTrnsAddDissolve(resources); }
ClTransition* MakeColorFade(ClResourceManager* resources) { return new ClTrnsColorFade(resources); }
}  // namespace

void RegisterEffectClasses() {
  RegisterTransition(ClTrnsDissolve::kTypeId, MakeDissolve);
  RegisterTransition(ClTrnsImageWipe::kTypeId, MakeImageWipe);
  RegisterTransition(ClTrnsPageRoll::kTypeId, MakePageRoll);
  RegisterTransition(ClTrnsAddDissolve::kTypeId, MakeAddDissolve);
  RegisterTransition(ClTrnsColorFade::kTypeId, MakeColorFade);
}
