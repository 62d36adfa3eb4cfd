// The effect that shows a scene's title: it owns the caption, works out in
// which part of the scene the title is on screen ("TitleTiming") and draws
// the caption into the finished frame at the title's relative time.
#pragma once

#include "core/string.h"
#include "core/sync.h"
#include "media/resource_project.h"
#include "show/scene_part.h"
#include "titles/title_caption.h"

class ClEffectTitleTiming : public ClSceneTitle, public ClCachedEffect {
 public:
  static constexpr int kTypeId = EFFECT_ID_TITLE_TIMING;

  explicit ClEffectTitleTiming(ClResourceManager* resources);
  ~ClEffectTitleTiming() override;

  int Load(CTAFStoreNode* node) override;
  void Save(CTAFStoreNode* node) override;
  // The caption's objects load their pictures ahead.
  void PrefetchResources() override;
  int Attach(ClScene* scene) override {
    (void)scene;
    return 1;
  }
  void RenderPicture(const RenderArgs& args) override { (void)args; }
  void ReleaseCache() override { m_caption.ReleaseCache(); }
  int GetTypeId() override { return kTypeId; }
  void GetName(ClString& name) override { name = m_name; }

  void SetTiming(double timing) override { m_timing = timing; }
  double GetTiming() const { return m_timing; }
  void SetText(const char* text) override;
  const char* GetText() override;
  void SetFont(const ClTitleFont& font) override { m_caption.SetFont(font); }
  void GetFont(ClTitleFont& font) override { m_caption.GetFont(font); }
  int GetCaps() override { return m_caption.GetCaps(); }
  void SetOwnerScene(ClScene* scene) override { m_scene = scene; }

  // The stage: the stages below draw the frame, then the title goes over it.
  void Render(ClSceneRenderRequest* request) override;
  int GetStageId() override { return STAGE_ID_TITLE; }

  // The title's window in ticks from the scene's start for the overlaps
  // with the previous and next scene, the scene's own length and a timing;
  // false when the window is empty.
  static bool GetWindow(int64_t previous, int64_t length, int64_t next, double timing, int64_t& start, int64_t& end);

  ClTitleCaption& GetCaption() { return m_caption; }

 private:
  ClResourceManager* m_resources;
  ClTitleCaption m_caption;
  double m_timing = 0.0;
  ClScene* m_scene = nullptr;  // not referenced
  ClString m_name;
  // The text handed out by GetText, kept until the next call.
  ClCriticalSection m_textLock;
  ClString m_textCopy;
};
