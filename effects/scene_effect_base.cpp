/*
 * Shared loading, saving and source handling of effects and transitions, plus a guard that
 * suspends background loading for a scope. Load and Save ignore a null node, and Load then returns
 * 0.
 */
#include "effects/scene_effect_base.h"

#include "core/exception.h"
#include "core/store/store_node.h"
#include "media/resource_manager.h"

ClSceneEffectBase::ClSceneEffectBase(ClResourceManager* resources) : m_resources(resources) {
  if (!resources) throw ClErrProgram();
}

int ClSceneEffectBase::Load(CTAFStoreNode* node) {
  if (!node) return 0;
  node->GetDword("hkID", 0);
  m_name.ReadLocalizedValue(node, "Name", 0);
  return LoadRendererType(node);
}

void ClSceneEffectBase::Save(CTAFStoreNode* node) {
  if (!node) return;
  node->SetDword("hkID", static_cast<DWORD>(GetTypeId()));
  node->SetString("Name", m_name);
  SaveRendererType(node);
}

// The source draws first, because the effect then alters that result in the same request.
void ClFrameEffect::Render(ClSceneRenderRequest* request) {
  if (GetSource()) GetSource()->Render(request);
  ApplyToFrame(request);
}

int ClTransitionBase::Load(CTAFStoreNode* node) {
  if (!node) return 0;
  node->GetDword("hkID", 0);
  m_name.ReadLocalizedValue(node, "Name", 0);
  return 1;
}

void ClTransitionBase::Save(CTAFStoreNode* node) {
  if (!node) return;
  node->SetDword("hkID", static_cast<DWORD>(GetTypeId()));
  node->SetString("Name", m_name);
}

// The old state is read before it is switched off. A nested guard therefore restores "off", and
// the outermost one brings back the original setting.
ClEffectLoadGuard::ClEffectLoadGuard(ClResourceManager* resources)
    : m_resources(resources), m_wasOn(resources && resources->IsBackgroundLoading()) {
  if (m_resources) m_resources->SetBackgroundLoading(false);
}

ClEffectLoadGuard::~ClEffectLoadGuard() {
  if (m_resources) m_resources->SetBackgroundLoading(m_wasOn);
}
