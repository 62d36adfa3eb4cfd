// The blending transitions beside the cross dissolve: the additive dissolve
// (15004), which brightens the incoming scene in over the outgoing one, and
// the fade through a colour (15005).
#pragma once

#include <cstdint>

#include "effects/two_scene_transition.h"
#include "imaging/tpl/image.h"

class ClTrnsAddDissolve : public ClTwoSceneTransition {
 public:
  static constexpr int kTypeId = 15004;

  explicit ClTrnsAddDissolve(ClResourceManager* resources) : ClTwoSceneTransition(resources) {}
  int GetTypeId() override { return kTypeId; }

  // The weights of both scenes at a progress: the incoming scene rises to
  // full over the first half, the outgoing one falls from full over the second.
  static void GetWeights(double progress, double* outgoing, double* incoming);

 protected:
  void Combine(TPLImage* target, const TPLImage* incoming, double progress) override;
};

// Fades the outgoing scene into a colour, holds the colour, then fades the
// incoming scene out of it. The three phase lengths are shares of the whole
// overlap; only one scene is drawn per frame, on the calling thread.
class ClTrnsColorFade : public ClTransitionBase {
 public:
  static constexpr int kTypeId = 15005;
  static constexpr double kDefaultTimeA = 0.4;
  static constexpr double kDefaultTimeColor = 0.2;
  static constexpr double kDefaultTimeB = 0.4;
  // What a node without a phase key gives for it.
  static constexpr double kMissingTime = 0.5;
  static constexpr uint32_t kDefaultColor = 0xFF000000u;  // opaque black

  // What one frame shows: a scene (0 the outgoing, 1 the incoming, -1 none)
  // with the colour blended over it at a weight.
  struct Phase {
    int scene;
    double colorWeight;
  };

  explicit ClTrnsColorFade(ClResourceManager* resources) : ClTransitionBase(resources) {}

  int Load(CTAFStoreNode* node) override;
  void Save(CTAFStoreNode* node) override;
  void Render(ClSceneRenderRequest* request, ClSceneStage* outgoing, ClSceneStage* incoming) override;
  int GetTypeId() override { return kTypeId; }

  // Negative lengths count as 0; when all three are 0 the default split is
  // used, and a phase of length 0 is skipped, so no weight divides by 0.
  Phase GetPhase(double progress) const;

  double GetTimeA() const { return m_timeA; }
  double GetTimeColor() const { return m_timeColor; }
  double GetTimeB() const { return m_timeB; }
  void SetTimes(double timeA, double timeColor, double timeB) {
    m_timeA = timeA;
    m_timeColor = timeColor;
    m_timeB = timeB;
  }
  uint32_t GetColor() const { return m_color; }
  void SetColor(uint32_t color) { m_color = color; }

 private:
  // The phase at a progress for lengths of which at least one is above 0.
  static Phase PhaseOf(double timeA, double timeColor, double timeB, double progress);

  double m_timeA = kDefaultTimeA;
  double m_timeColor = kDefaultTimeColor;
  double m_timeB = kDefaultTimeB;
  uint32_t m_color = kDefaultColor;
  int32_t m_colorKind = TPL_COLOR_RGBA;
};
