// Textures that move over the scene picture with time: drifting clouds in
// the sky of a photograph, limited by a sky mask that fades toward the
// horizon, and two layers of falling snow over the whole picture.
#pragma once

#include "core/ref_object.h"
#include "core/sync.h"
#include "effects/effect_maps.h"
#include "effects/scene_effect_base.h"
#include "media/resource_project.h"

// The working pair of a texture effect: the target and source themselves,
// or enlarged copies of their visible part when the source is smaller than
// half the output frame.
class ClWorkingPictures {
 public:
  // False when there is nothing to work on (pictures missing, sizes differ).
  bool Begin(const ClSceneEffect::RenderArgs& args);
  // Converts the working target's visible part back into the target.
  void End();
  TPLImage* Target() { return m_target; }
  const TPLImage* Source() const { return m_source; }
  const ClRect& Visible() const { return m_visible; }
  bool IsEnlarged() const { return m_enlarged; }

 private:
  const ClSceneEffect::RenderArgs* m_args = nullptr;
  ClOwnedImage m_workTarget, m_workSource;
  TPLImage* m_target = nullptr;
  const TPLImage* m_source = nullptr;
  ClRect m_visible;
  ClRect m_outerVisible;
  bool m_enlarged = false;
};

class ClEffectClouds : public ClSceneEffectBase, public ClCachedEffect {
 public:
  static constexpr int kTypeId = 1003;

  explicit ClEffectClouds(ClResourceManager* resources);
  ~ClEffectClouds() override;

  int Load(CTAFStoreNode* node) override;
  void Save(CTAFStoreNode* node) override;
  void PrefetchResources() override;
  int CanRebuildMask() override { return 1; }
  // The host's sky mask again, from the mask held and the cloud map.
  void RebuildMask() override;
  int Attach(ClScene* scene) override;
  int IsReady() override { return m_cloudMap && m_mask; }
  void RenderPicture(const RenderArgs& args) override;
  void MarkEmbedded() override;
  void OnSceneImageChanged(ClScene* scene) override;
  void ReleaseCache() override;
  int GetTypeId() override { return kTypeId; }
  int GetStageId() override { return STAGE_ID_EFFECT; }

  double GetDirection() const { return m_direction; }
  double GetSpeed() const { return m_speed; }
  void SetMotion(double direction, double speed) {
    m_direction = direction;
    m_speed = speed;
  }
  double GetHorizon();
  ClResImagePrep* GetMask() const { return m_mask.get(); }
  // Sets a mask directly (the caller's use is taken over).
  void AdoptMask(ClResImagePrep* mask);

  // Marks the sky of the picture: M = 255 where the blue stands out of the
  // upper half, then softened. M has the picture's size, 8-bit.
  static void DetectSky(const TPLImage& picture, TPLImage& mask);
  // The cloud mask faded toward the horizon for a working picture of w x h.
  static void ShapeMask(const TPLImage& mask, int cloudHeight, TPLImage& shaped, double& horizon);

 private:
  // The shaped mask for the working size, with a reference.
  struct Shaped : public ClRefObject {
    ClOwnedImage picture;
  };
  Shaped* TakeShaped(int width, int height, int cloudHeight);

  double m_direction = 0.0;
  double m_speed = 0.5;
  ClMapHolder m_cloudMap;
  ClTurnableMask m_mask;
  ClCriticalSection m_lock;
  Shaped* m_shaped;
  double m_horizon = 0.0;
  ClScene* m_scene = nullptr;  // the scene last attached to, for its project
};

class ClEffectSnow : public ClSceneEffectBase {
 public:
  static constexpr int kTypeId = 1004;

  explicit ClEffectSnow(ClResourceManager* resources);

  int Load(CTAFStoreNode* node) override;
  void Save(CTAFStoreNode* node) override;
  void PrefetchResources() override;
  int Attach(ClScene* scene) override;
  int IsReady() override { return m_mapA && m_mapB; }
  void RenderPicture(const RenderArgs& args) override;
  void MarkEmbedded() override;
  int GetTypeId() override { return kTypeId; }
  int GetStageId() override { return STAGE_ID_EFFECT; }

 private:
  double m_directionA = 0.0, m_directionB = 0.0;
  double m_speedA = 0.5, m_speedB = 0.5;
  ClMapHolder m_mapA, m_mapB;
};
