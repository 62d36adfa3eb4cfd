/*
 * Keeps up to four stages in bottom-to-top slots and links each one to the nearest filled slot
 * below. Rendering hands the request to the topmost stage alone, and the lower ones are reached
 * through its source.
 */
#include "show/scene_stage.h"

#include "core/exception.h"
#include "core/store/store_node.h"

namespace {
// Slot order is stacking order, not numeric order: STAGE_ID_EFFECT (4) takes slot 1, below
// STAGE_ID_MASK (3) in slot 2.
constexpr int kStageIds[ClSceneStageChain::kSlotCount] = {STAGE_ID_SCENE, STAGE_ID_EFFECT, STAGE_ID_MASK,
                                                          STAGE_ID_TITLE};
}  // namespace

int ClSceneStage::SaveRendererType(CTAFStoreNode* node) {
  if (!node) return 0;
  node->SetDword("RendererType", static_cast<DWORD>(GetStageId()));
  return 1;
}

int ClSceneStage::LoadRendererType(CTAFStoreNode* node) {
  if (!node) return 0;
  node->GetDword("RendererType", STAGE_ID_EFFECT_BASE);
  return 1;
}

int ClSceneStageChain::SlotOf(int id) {
  for (int i = 0; i < kSlotCount; ++i) {
    if (kStageIds[i] == id) return i;
  }
  return -1;
}

int ClSceneStageChain::SetStage(int id, ClSceneStage* stage) {
  const int slot = SlotOf(id);
  if (slot < 0) return -1;
  if (m_stages[slot] != stage) {
    m_stages[slot] = stage;
    Link();
  }
  return slot;
}

ClSceneStage* ClSceneStageChain::GetStage(int id) const {
  const int slot = SlotOf(id);
  return slot < 0 ? nullptr : m_stages[slot];
}

void ClSceneStageChain::Link() {
  ClSceneStage* below = nullptr;
  for (ClSceneStage* stage : m_stages) {
    // Empty slots are skipped, so without an effect the mask takes the picture as its source.
    if (!stage) continue;
    if (below && stage->GetSource() != below) stage->SetSource(below);
    below = stage;
  }
}

void ClSceneStageChain::Render(ClSceneRenderRequest* request) {
  if (!m_stages[0]) throw ClErrProgram();
  for (int i = kSlotCount - 1; i >= 0; --i) {
    if (m_stages[i]) {
      m_stages[i]->Render(request);
      return;
    }
  }
}
