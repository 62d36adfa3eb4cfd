// The title mask: a picture with transparent areas laid over the frame; the
// scene shows only inside a window of the frame, and its "MskTitlePos" tells
// the style engine which title areas the picture leaves free.
#pragma once

#include "effects/effect_maps.h"
#include "effects/scene_effect_base.h"

class ClEffectTitleMask : public ClSceneEffectBase {
 public:
  static constexpr int kTypeId = EFFECT_ID_TITLE_MASK;

  explicit ClEffectTitleMask(ClResourceManager* resources) : ClSceneEffectBase(resources) {}

  int Load(CTAFStoreNode* node) override;
  void Save(CTAFStoreNode* node) override;
  void PrefetchResources() override;
  int GetTypeId() override { return kTypeId; }
  int GetTitleArea() override { return m_titlePos; }

  // Draws the scene inside the window, then the mask picture over all.
  void Render(ClSceneRenderRequest* request) override;
  int GetStageId() override { return STAGE_ID_MASK; }

  // The window on a width x height picture: x, y, w, h.
  struct Window {
    int x, y, width, height;
  };
  Window GetWindow(int width, int height) const;

  // The picture is written into the project with it.
  void MarkEmbedded();
  ClResImagePrep* GetPicture() const { return m_picture.get(); }
  double GetCenterX() const { return m_centerX; }
  double GetCenterY() const { return m_centerY; }
  double GetWidth() const { return m_width; }
  double GetHeight() const { return m_height; }

 private:
  ClMapHolder m_picture;
  double m_centerX = 0.5;
  double m_centerY = 0.5;
  double m_width = 1.0;
  double m_height = 1.0;
  int m_titlePos = 0;
};
