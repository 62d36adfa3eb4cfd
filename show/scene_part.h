// What a scene holds of the effects, masks, titles and transitions that live
// above the show model: the interfaces the scene calls, and the factories
// that make them from stored nodes by their "hkID". The classes register
// their makers with the factories, so the show model never names them.
#pragma once

#include "core/ref_object.h"
#include "core/string.h"
#include "core/time.h"
#include "show/scene_stage.h"

class ClBitmap;
class ClResImageThumb;
class ClResourceManager;
class ClScene;
class ClTitleFont;
class CTAFStoreNode;
struct TPLImage;

// Type ids of the parts the scene itself names.
enum : int {
  EFFECT_ID_TITLE_TIMING = 1000,
  EFFECT_ID_TITLE_MASK = 1001,
  TRANSITION_ID_DISSOLVE = 15001,
};

// A filter, mask or title of a scene; a render stage of its chain.
class ClSceneEffect : public ClRefObject, public ClSceneStage {
 public:
  // Everything an effect needs to draw itself over the scene picture.
  struct RenderArgs {
    TPLImage* target;        // the source's size and format
    const ClBitmap* source;  // the scene picture as borrowed
    double frameScale;
    ClTime sceneTime;                                    // ticks since the scene's start
    double regionX, regionY, regionWidth, regionHeight;  // the view, in picture fractions
    int frameWidth, frameHeight;
    int draft;
    int effectOption;
  };

  // 0 on failure.
  virtual int Load(CTAFStoreNode* node) = 0;
  virtual void Save(CTAFStoreNode* node) = 0;
  virtual void PrefetchResources() {}
  // 1 for effects that own a mask made by the project's host.
  virtual int CanRebuildMask() { return 0; }
  // Makes that mask again through the host, from the mask as it is.
  virtual void RebuildMask() {}
  // Non-zero when the effect accepts the scene.
  virtual int Attach(ClScene* scene) = 0;
  virtual int IsReady() { return 0; }
  // Draws the effect applied to the source into the target.
  virtual void RenderPicture(const RenderArgs& args) = 0;
  // Marks every picture the effect holds so that the next project save
  // stores its bytes inside the project. An effect that holds pictures must
  // mark them all.
  virtual void MarkEmbedded() {}
  // Drops what the effect derived from the scene picture.
  virtual void OnSceneImageChanged(ClScene* scene) { (void)scene; }
  virtual void ReleaseCache() {}
  virtual int NeedsSceneImage() { return 0; }
  // Takes a 32-bit B,G,R,A copy of the scene picture.
  virtual void SetSceneImage(ClBitmap* bitmap) { (void)bitmap; }
  // A picture of the effect's own that may stand in for the scene's, or null.
  virtual ClResImageThumb* GetReplacementImage() { return nullptr; }
  virtual int GetTypeId() = 0;
  virtual void GetName(ClString& name) { name = ""; }
  // The title areas a title mask leaves free ("MskTitlePos"); 0 for
  // every other effect.
  virtual int GetTitleArea() { return 0; }

  // The stage: by default the effect is pre-rendered by the picture stage
  // and only passes its source through.
  void Render(ClSceneRenderRequest* request) override;
  int GetStageId() override { return STAGE_ID_EFFECT_BASE; }

  // True when the node's "hkID" equals the type id.
  bool MatchesNode(CTAFStoreNode* node);
};

// The title of a scene (type 1000) as the scene and the style use it.
class ClSceneTitle : public ClSceneEffect {
 public:
  virtual void SetTiming(double timing) = 0;
  virtual void SetText(const char* text) = 0;
  virtual const char* GetText() = 0;
  virtual void SetFont(const ClTitleFont& font) = 0;
  virtual void GetFont(ClTitleFont& font) = 0;
  virtual int GetCaps() = 0;
  virtual void SetOwnerScene(ClScene* scene) = 0;
};

// The transition from a scene into the next.
class ClTransition : public ClRefObject {
 public:
  virtual int Load(CTAFStoreNode* node) = 0;
  virtual void Save(CTAFStoreNode* node) = 0;
  virtual void PrefetchResources() {}
  // Renders the frame of the transition from the request's frame, fraction,
  // next fraction and progress; each scene is drawn through its chain.
  virtual void Render(ClSceneRenderRequest* request, ClSceneStage* outgoing, ClSceneStage* incoming) = 0;
  virtual int GetTypeId() = 0;
};

using ClSceneEffectMaker = ClSceneEffect* (*)(ClResourceManager* resources);
using ClTransitionMaker = ClTransition* (*)(ClResourceManager* resources);

// Registrations: a later registration of an id replaces the earlier one.
void RegisterSceneEffect(int id, ClSceneEffectMaker maker);
void RegisterTransition(int id, ClTransitionMaker maker);

// A new effect (count 1) of the node's "hkID", loaded from the node. An
// unknown id or a failed load raises ClErrConfiguration; null when the
// effect cannot be allocated.
ClSceneEffect* CreateSceneEffect(CTAFStoreNode* node, ClResourceManager* resources);
// A new transition of the node's "hkID", loaded from the node (the load's
// result is not checked); ClErrConfiguration for an unknown id.
ClTransition* CreateTransition(CTAFStoreNode* node, ClResourceManager* resources);
// The scene's default transition, the cross dissolve; null until registered.
ClTransition* CreateDefaultTransition(ClResourceManager* resources);
