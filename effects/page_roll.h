// The page roll (15003): the outgoing scene turns away like a sheet of
// paper, curled over once or rolled up, revealing the incoming scene. Its
// direction, radius and roll amount are keyframe tracks over the progress.
#pragma once

#include <cstdint>

#include "effects/scene_effect_base.h"
#include "show/key_track.h"

// What the back of the sheet shows.
enum : int32_t {
  PAGE_ROLL_BACK_SHEET = 0,     // the sheet's own picture
  PAGE_ROLL_BACK_REVEALED = 1,  // the revealed page
  PAGE_ROLL_BACK_COLOR = 2,     // a plain colour
};

class ClTrnsPageRoll : public ClTransitionBase {
 public:
  static constexpr int kTypeId = 15003;
  static constexpr double kDefaultRadius = 5.0;
  static constexpr double kDefaultProgress = 0.5;

  explicit ClTrnsPageRoll(ClResourceManager* resources);

  int Load(CTAFStoreNode* node) override;
  void Save(CTAFStoreNode* node) override;
  void Render(ClSceneRenderRequest* request, ClSceneStage* outgoing, ClSceneStage* incoming) override;
  int GetTypeId() override { return kTypeId; }

  int GetRoll() const { return m_roll; }
  void SetRoll(int roll) { m_roll = roll; }
  int GetReverseAB() const { return m_reverseAB; }
  void SetReverseAB(int reverse) { m_reverseAB = reverse; }
  int GetBackside() const { return m_backside; }
  void SetBackside(int backside) { m_backside = backside; }
  uint32_t GetBacksideColor() const { return m_backsideColor; }
  void SetBacksideColor(uint32_t color) { m_backsideColor = color; }
  ClKeyTrack1& GetDirection() { return m_direction; }
  ClKeyTrack1& GetRadius() { return m_radius; }
  ClKeyTrack1& GetProgress() { return m_progress; }

 private:
  int32_t m_roll = 0;
  int32_t m_reverseAB = 0;
  ClKeyTrack1 m_direction;
  ClKeyTrack1 m_radius;
  ClKeyTrack1 m_progress;
  int32_t m_backside = PAGE_ROLL_BACK_SHEET;
  uint32_t m_backsideColor = 0;
  int32_t m_colorKind = 1;
};
