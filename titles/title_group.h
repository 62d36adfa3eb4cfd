// A group of title objects shown only while its condition over the caption
// variables holds ("lines > 1"); without a condition it always shows.
#pragma once

#include <atomic>

#include "core/string.h"
#include "titles/title_object.h"

class ClTitleCondition;

class ClTitleGroup : public ClTitleObject {
 public:
  explicit ClTitleGroup(ClTitleCaption* caption) : ClTitleObject(caption) {}
  ~ClTitleGroup() override;

  void Reset() override;
  void PrefetchResources() override { m_children.PrefetchResources(); }
  BOOL Load(CTAFStoreNode* node, int arg) override;
  BOOL Save(CTAFStoreNode* node, int arg) override;
  void Render(const TitleRenderContext& context) override;
  void Notify(int code, void* data) override;
  void ResetOwn() override { m_children.ResetAll(); }

  const ClString& GetConditionText() const { return m_conditionText; }
  bool IsShown() const { return m_shown.load(std::memory_order_acquire); }
  ClTitleObjectList& GetChildren() { return m_children; }

 private:
  ClTitleObjectList m_children;
  ClTitleCondition* m_condition = nullptr;
  ClString m_conditionText;
  // The condition's last value as render threads read it: decided on text
  // and variable changes, never per frame.
  std::atomic<bool> m_shown{true};
};
