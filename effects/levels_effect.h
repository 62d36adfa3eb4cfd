// The levels glow: the bright parts of the scene picture, found with a
// threshold between the picture's own dark and bright levels, pulled toward
// a keyframed colour through a soft mask. The mask is costly, so it is cached
// while the threshold values and the picture size stay the same.
#pragma once

#include "core/sync.h"
#include "effects/scene_effect_base.h"
#include "imaging/tpl/image.h"
#include "media/resource_project.h"
#include "show/color_track.h"
#include "show/key_track.h"

class ClEffectLevels : public ClSceneEffectBase, public ClCachedEffect {
 public:
  static constexpr int kTypeId = 6;

  explicit ClEffectLevels(ClResourceManager* resources);
  ~ClEffectLevels() override;

  int Load(CTAFStoreNode* node) override;
  void Save(CTAFStoreNode* node) override;
  int Attach(ClScene* scene) override;
  int IsReady() override { return 1; }
  void RenderPicture(const RenderArgs& args) override;
  void OnSceneImageChanged(ClScene* scene) override;
  void ReleaseCache() override;
  int GetTypeId() override { return kTypeId; }
  int GetStageId() override { return STAGE_ID_EFFECT; }

  ClKeyTrack1& GetLimit() { return m_limit; }
  ClKeyTrack1& GetFactor() { return m_factor; }
  ClColorTrack& GetColor() { return m_color; }
  // For tests: how many masks were built and how often the levels were measured.
  int GetMaskBuildCount() const { return m_maskBuilds; }
  int GetLevelCount() const { return m_levelMeasures; }
  void GetLevels(int& low, int& high);
  int GetThreshold(double limit);

 private:
  void MeasureLevels(const TPLImage& source);
  bool BuildMask(const TPLImage& source, double limit, double factor, bool draft);
  void FreeMask();

  ClKeyTrack1 m_limit;
  ClKeyTrack1 m_factor;
  ClColorTrack m_color;
  ClScene* m_scene = nullptr;
  ClCriticalSection m_lock;
  bool m_levelsComputed = false;
  int m_low = 0;
  int m_high = 0;
  TPLImage m_mask{};
  double m_cachedLimit = 0.0;
  double m_cachedFactor = 0.0;
  int m_maskBuilds = 0;
  int m_levelMeasures = 0;
};
