#include "effects/scene_effect_base.h"
#include "effects/two_scene_transition.h"

namespace {
ClTransition* MakeDissolve(ClResourceManager* resources) { return new ClTrnsDissolve(resources); }
}  // namespace

void RegisterEffectClasses() { RegisterTransition(ClTrnsDissolve::kTypeId, MakeDissolve); }
