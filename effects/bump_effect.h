// Moving reflections: a small grey light texture drifts across the marked
// areas of the scene picture, brightening and darkening them. A mask of the
// picture's size says where and how strongly; it is stored with the effect
// or made once by the project's host when the effect joins a scene.
#pragma once

#include "effects/effect_maps.h"
#include "effects/scene_effect_base.h"
#include "show/key_track.h"

class ClEffectBumpLight : public ClSceneEffectBase {
 public:
  static constexpr int kTypeId = 1002;

  explicit ClEffectBumpLight(ClResourceManager* resources);

  int Load(CTAFStoreNode* node) override;
  void Save(CTAFStoreNode* node) override;
  void PrefetchResources() override;
  int CanRebuildMask() override { return 1; }
  // The host's mask again, from the mask held, the light and the bump map.
  void RebuildMask() override;
  int Attach(ClScene* scene) override;
  int IsReady() override { return m_lightMap && m_mask; }
  void RenderPicture(const RenderArgs& args) override;
  void MarkEmbedded() override;
  void OnSceneImageChanged(ClScene* scene) override;
  int GetTypeId() override { return kTypeId; }
  int GetStageId() override { return STAGE_ID_EFFECT; }

  ClKeyTrack1& GetDirection() { return m_direction; }
  double GetCycle() const { return m_cycle; }
  double GetSpeed() const { return m_speed; }
  ClResImagePrep* GetMask() const { return m_mask.get(); }
  const ClMaskBox& GetMaskBox() const { return m_box; }
  // The light texture's offsets at a time for a source of the width and
  // the visible rectangle's corner (x0, y0).
  void GetLightOffsets(double seconds, int width, double scale, int x0, int y0, int& ox, int& oy);

 private:
  void UpdateMaskBox();

  ClKeyTrack1 m_direction;
  double m_cycle = 1.0;
  double m_speed = 1.0;
  ClMapHolder m_lightMap;
  ClTurnableMask m_mask;
  ClMapHolder m_bumpMap;
  ClMaskBox m_box;
  ClScene* m_scene = nullptr;  // the scene last attached to, for its project
};
