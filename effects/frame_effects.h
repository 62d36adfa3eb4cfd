// The two effects that process the finished frame: a soft-focus blur whose
// strength is keyframed, and a colour cast that tints the frame toward a
// keyframed colour by a keyframed amount.
#pragma once

#include "effects/scene_effect_base.h"
#include "show/color_track.h"
#include "show/key_track.h"

struct TPLImage;
class TPLCurveFilter;

class ClEffectBlur : public ClFrameEffect {
 public:
  static constexpr int kTypeId = 1;
  // Full strength blurs frames whose width plus height reach this many
  // pixels with kFullRadius; smaller frames proportionally less.
  static constexpr double kFullRadius = 25.0;
  static constexpr double kFullSizeSum = 3000.0;
  static constexpr float kSmallestRadius = 0.5f;

  explicit ClEffectBlur(ClResourceManager* resources);
  int Load(CTAFStoreNode* node) override;
  void Save(CTAFStoreNode* node) override;
  int GetTypeId() override { return kTypeId; }
  int GetStageId() override { return STAGE_ID_EFFECT; }
  void ApplyToFrame(ClSceneRenderRequest* request) override;

  ClKeyTrack1& GetBlurRadius() { return m_blurRad; }
  // The radius the blur uses for a frame of this size at the strength.
  static float RadiusFor(double strength, int width, int height);

 private:
  ClKeyTrack1 m_blurRad;
};

class ClEffectColorBlend : public ClFrameEffect {
 public:
  static constexpr int kTypeId = 4;

  explicit ClEffectColorBlend(ClResourceManager* resources);
  int Load(CTAFStoreNode* node) override;
  void Save(CTAFStoreNode* node) override;
  int GetTypeId() override { return kTypeId; }
  int GetStageId() override { return STAGE_ID_EFFECT; }
  void ApplyToFrame(ClSceneRenderRequest* request) override;

  ClKeyTrack1& GetBlend() { return m_blend; }
  ClColorTrack& GetColor() { return m_color; }

 private:
  ClKeyTrack1 m_blend;
  ClColorTrack m_color;
};

// The frame mixed with its curves-cast by the weight in one pass, each byte
// saturated: inside 0..4096 exactly the curves' Apply followed by the
// library's mix. B,G,R,A frames.
void BlendCast(TPLImage* frame, const TPLCurveFilter& curves, int weight);
