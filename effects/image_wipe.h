// The image wipe (15002): the incoming scene replaces the outgoing one in the
// order of a grey map picture (dark first, bright last). A sharpness turns
// the soft ramp into a hard edge or into a plain cross-fade; the sweep may
// pass through a colour, and the map may keep its aspect (filled and centred).
#pragma once

#include <cstdint>

#include "effects/two_scene_transition.h"

class ClResImagePrep;

class ClTrnsImageWipe : public ClTwoSceneTransition {
 public:
  static constexpr int kTypeId = 15002;
  static constexpr int kMinSharpness = -100;
  static constexpr int kMaxSharpness = 100;

  explicit ClTrnsImageWipe(ClResourceManager* resources) : ClTwoSceneTransition(resources) {}
  ~ClTrnsImageWipe() override;
  ClTrnsImageWipe(const ClTrnsImageWipe&) = delete;
  ClTrnsImageWipe& operator=(const ClTrnsImageWipe&) = delete;

  // ClErrConfiguration when "ResImage" is missing or names no usable picture.
  int Load(CTAFStoreNode* node) override;
  void Save(CTAFStoreNode* node) override;
  void PrefetchResources() override;
  int GetTypeId() override { return kTypeId; }

  // The ramp's offset and gain (both in 1/256) at a sharpness and progress.
  static void GetRamp(int sharpness, double progress, int* offset, int* gain);

  int GetSharpness() const { return m_sharpness; }
  int GetUseColor() const { return m_useColor; }
  uint32_t GetColor() const { return m_color; }
  int GetKeepAR() const { return m_keepAR; }
  ClResImagePrep* GetMap() const { return m_map; }
  // When set, Save writes the map picture in full into the node.
  void SetEmbedMap(bool on) { m_embedMap = on ? 1 : 0; }

 protected:
  void Combine(TPLImage* target, const TPLImage* incoming, double progress) override;
  void CombineFrame(ClSceneRenderRequest* request, const TPLImage* incoming) override;

 private:
  // Blends with the borrowed map's rows for the frame, or as a cross-fade
  // when map is null.
  void Blend(TPLImage* target, const TPLImage* incoming, const TPLImage* map, double progress) const;

  ClResImagePrep* m_map = nullptr;  // one use held
  int32_t m_sharpness = 0;
  int32_t m_useColor = 0;
  uint32_t m_color = 0;
  int32_t m_keepAR = 0;
  int32_t m_embedMap = 0;
};
