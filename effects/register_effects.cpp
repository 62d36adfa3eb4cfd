/*
 * Connects type ids with factory functions, in one table for scene effects and another for
 * transitions. Each factory takes the resource manager and returns a new object as its base class.
 * Registration creates no effect; it must have run before an effect is created by its id, as the
 * preset tool does.
 */
#include "effects/blend_transitions.h"
#include "effects/bump_effect.h"
#include "effects/frame_effects.h"
#include "effects/image_wipe.h"
#include "effects/levels_effect.h"
#include "effects/mesh/trns_3d.h"
#include "effects/page_roll.h"
#include "effects/scene_effect_base.h"
#include "effects/sky_effects.h"
#include "effects/two_scene_transition.h"

namespace {
// One instantiation per class gives a plain function to register. The class needs a constructor
// taking the manager and must derive from ClSceneEffect.
template <class Effect>
ClSceneEffect* MakeEffect(ClResourceManager* resources) {
  return new Effect(resources);
}

// The transitions have their factories written out one by one, so a new transition needs a
// function here as well as a line below.
ClTransition* MakeDissolve(ClResourceManager* resources) { return new ClTrnsDissolve(resources); }
ClTransition* MakeImageWipe(ClResourceManager* resources) { return new ClTrnsImageWipe(resources); }
ClTransition* MakePageRoll(ClResourceManager* resources) { return new ClTrnsPageRoll(resources); }
ClTransition* MakeAddDissolve(ClResourceManager* resources) { return new ClTrnsAddDissolve(resources); }
ClTransition* MakeColorFade(ClResourceManager* resources) { return new ClTrnsColorFade(resources); }
ClTransition* Make3D(ClResourceManager* resources) { return new ClTrns3D(resources); }
}  // namespace

void RegisterEffectClasses() {
  // The id comes from the class itself, the same kTypeId that documents carry as hkID.
  RegisterSceneEffect(ClEffectBlur::kTypeId, MakeEffect<ClEffectBlur>);
  RegisterSceneEffect(ClEffectColorBlend::kTypeId, MakeEffect<ClEffectColorBlend>);
  RegisterSceneEffect(ClEffectLevels::kTypeId, MakeEffect<ClEffectLevels>);
  RegisterSceneEffect(ClEffectBumpLight::kTypeId, MakeEffect<ClEffectBumpLight>);
  RegisterSceneEffect(ClEffectClouds::kTypeId, MakeEffect<ClEffectClouds>);
  RegisterSceneEffect(ClEffectSnow::kTypeId, MakeEffect<ClEffectSnow>);
  RegisterTransition(ClTrnsDissolve::kTypeId, MakeDissolve);
  RegisterTransition(ClTrnsImageWipe::kTypeId, MakeImageWipe);
  RegisterTransition(ClTrnsPageRoll::kTypeId, MakePageRoll);
  RegisterTransition(ClTrnsAddDissolve::kTypeId, MakeAddDissolve);
  RegisterTransition(ClTrnsColorFade::kTypeId, MakeColorFade);
  RegisterTransition(ClTrns3D::kTypeId, Make3D);
}
