// The 3D transition (15006): both scenes are rendered into pictures and a
// group of keyframed surfaces carries them on their faces while they move,
// turn and bend in front of a background: the project's background (-1),
// scene A (0) or scene B (1).
#pragma once

#include <cstdint>

#include "effects/mesh/surface_group.h"
#include "effects/scene_effect_base.h"

enum : int32_t {
  TRNS3D_BACKGROUND_PROJECT = -1,
  TRNS3D_BACKGROUND_A = 0,
  TRNS3D_BACKGROUND_B = 1,
};

class ClTrns3D : public ClTransitionBase {
 public:
  static constexpr int kTypeId = 15006;

  explicit ClTrns3D(ClResourceManager* resources) : ClTransitionBase(resources) {}

  // 0 for a null node or when no surface loads.
  int Load(CTAFStoreNode* node) override;
  void Save(CTAFStoreNode* node) override;
  void Render(ClSceneRenderRequest* request, ClSceneStage* outgoing, ClSceneStage* incoming) override;
  int GetTypeId() override { return kTypeId; }

  ClSurfaceGroup& GetGroup() { return m_group; }
  int32_t GetBackground() const { return m_background; }
  void SetBackground(int32_t mode) { m_background = mode; }

 private:
  // The background the frame is drawn over: a stored mode outside -1..1
  // counts as the project's background.
  int32_t GetDrawnBackground() const;

  ClSurfaceGroup m_group;
  int32_t m_background = TRNS3D_BACKGROUND_PROJECT;
};
