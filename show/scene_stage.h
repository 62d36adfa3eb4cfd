// The drawable parts of a scene (its picture, effect, mask and title) are
// render stages stacked in a chain: each stage above the picture renders its
// source first and then works on the result. The request record travels
// down the chain unchanged except for the fields the scene writes.
#pragma once

#include <cstdint>

class ClFrame;
class CTAFStoreNode;

// Stage ids.
enum : int {
  STAGE_ID_MASK = 3,
  STAGE_ID_EFFECT = 4,
  STAGE_ID_TITLE = 5,
  STAGE_ID_SCENE = 1001,
  STAGE_ID_CHAIN = 1002,
  STAGE_ID_EFFECT_BASE = 10000,
};

// Options of a render request.
enum : int32_t {
  RENDER_OPTION_EFFECT_IMAGE = 0x1,  // draw the effect's own picture in place of the scene's
};

struct ClSceneRenderRequest {
  ClFrame* frame = nullptr;  // 32-bit B,G,R,A target; its kind and scale (pixel aspect)
  double fraction = 0.0;     // position in the scene's span
  double nextFraction = 0.0;
  double progress = 0.0;  // transition progress 0..1
  int32_t draft = 0;      // accept a smaller picture in memory, load the full one behind
  int32_t degraded = 0;   // set when the draft drew the thumbnail
  int32_t noEffect = 0;
  int32_t effectOption = 0;  // passed unchanged to the effect
  int32_t options = 0;       // RENDER_OPTION_...
  // Non-zero (the preview's frames): a picture not fully loaded is not
  // waited for; it is loaded behind and its thumbnail drawn meanwhile
  // (degraded is set), at full size unless the draft asks for less.
  int32_t requester = 0;
};

class ClSceneStage {
 public:
  virtual ~ClSceneStage() = default;
  virtual void Render(ClSceneRenderRequest* request) = 0;
  virtual int GetStageId() = 0;

  // "RendererType", the last key of every stage's node; read back and ignored.
  int SaveRendererType(CTAFStoreNode* node);
  int LoadRendererType(CTAFStoreNode* node);

  ClSceneStage* GetSource() const { return m_source; }
  void SetSource(ClSceneStage* source) { m_source = source; }

 private:
  ClSceneStage* m_source = nullptr;
};

// The stages of one scene, bottom to top: picture, effect, mask, title. The
// chain does not own them. It is linked when a stage changes, never while a
// render runs, because the two fields of a frame may render at once.
class ClSceneStageChain : public ClSceneStage {
 public:
  static constexpr int kSlotCount = 4;

  // The slot index of the stage's id, or -1 (nothing done) for another id.
  int SetStage(int id, ClSceneStage* stage);
  int ClearStage(int id) { return SetStage(id, nullptr); }
  ClSceneStage* GetStage(int id) const;

  // Renders the topmost stage; ClErrProgram without the picture stage.
  void Render(ClSceneRenderRequest* request) override;
  int GetStageId() override { return STAGE_ID_CHAIN; }

 private:
  static int SlotOf(int id);
  void Link();

  ClSceneStage* m_stages[kSlotCount] = {};
};
