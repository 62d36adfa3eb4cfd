#include "effects/bump_effect.h"
#include "effects/frame_effects.h"
#include "effects/levels_effect.h"
#include "effects/scene_effect_base.h"
#include "effects/sky_effects.h"
#include "effects/two_scene_transition.h"

namespace {
template <class Effect>
ClSceneEffect* MakeEffect(ClResourceManager* resources) {
  return new Effect(resources);
}

ClTransition* MakeDissolve(ClResourceManager* resources) { return new ClTrnsDissolve(resources); }
}  // namespace

void RegisterEffectClasses() {
  RegisterSceneEffect(ClEffectBlur::kTypeId, MakeEffect<ClEffectBlur>);
  RegisterSceneEffect(ClEffectColorBlend::kTypeId, MakeEffect<ClEffectColorBlend>);
  RegisterSceneEffect(ClEffectLevels::kTypeId, MakeEffect<ClEffectLevels>);
  RegisterSceneEffect(ClEffectBumpLight::kTypeId, MakeEffect<ClEffectBumpLight>);
  RegisterSceneEffect(ClEffectClouds::kTypeId, MakeEffect<ClEffectClouds>);
  RegisterSceneEffect(ClEffectSnow::kTypeId, MakeEffect<ClEffectSnow>);
  RegisterTransition(ClTrnsDissolve::kTypeId, MakeDissolve);
}
