// The common part of every scene effect and transition: the resource store
// they draw from, their display name, and the keys every node carries.
#pragma once

#include "core/string.h"
#include "show/scene_part.h"

class ClResourceManager;
struct ClSceneRenderRequest;

class ClSceneEffectBase : public ClSceneEffect {
 public:
  // ClErrProgram for a null store.
  explicit ClSceneEffectBase(ClResourceManager* resources);

  // Reads the name (its localised form first) and "RendererType"; 0 for a
  // null node.
  int Load(CTAFStoreNode* node) override;
  // Writes "hkID", "Name" and, last, "RendererType".
  void Save(CTAFStoreNode* node) override;
  int Attach(ClScene* scene) override {
    (void)scene;
    return 1;
  }
  void RenderPicture(const RenderArgs& args) override { (void)args; }
  void GetName(ClString& name) override { name = m_name; }
  ClResourceManager* GetResourceManager() const { return m_resources; }

 protected:
  ClResourceManager* m_resources;
  ClString m_name;
};

// An effect that works on the finished frame: the stages below draw the
// whole frame, then the effect processes it in place.
class ClFrameEffect : public ClSceneEffectBase {
 public:
  using ClSceneEffectBase::ClSceneEffectBase;
  void Render(ClSceneRenderRequest* request) override;
  virtual void ApplyToFrame(ClSceneRenderRequest* request) = 0;
};

class ClTransitionBase : public ClTransition {
 public:
  explicit ClTransitionBase(ClResourceManager* resources) : m_resources(resources) {}
  int Load(CTAFStoreNode* node) override;
  void Save(CTAFStoreNode* node) override;
  const ClString& GetName() const { return m_name; }

 protected:
  ClResourceManager* m_resources;
  ClString m_name;
};

// Switches the resource store's background loading off while effects read
// their pictures from a node, and back to what it was.
class ClEffectLoadGuard {
 public:
  explicit ClEffectLoadGuard(ClResourceManager* resources);
  ~ClEffectLoadGuard();
  ClEffectLoadGuard(const ClEffectLoadGuard&) = delete;
  ClEffectLoadGuard& operator=(const ClEffectLoadGuard&) = delete;

 private:
  ClResourceManager* m_resources;
  bool m_wasOn;
};

// Registers every effect and transition class of this folder with the
// show model's factories. Run once at start-up (and by tests).
void RegisterEffectClasses();
