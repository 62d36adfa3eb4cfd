// Switches a store's background loading off for a scope (while an effect
// reads pictures from its node) and back to what it was before, so that a
// pause inside a pause, or one during start-up, never switches it on early.
#pragma once

#include "media/resource_manager.h"

class ClBackgroundLoadingPause {
 public:
  explicit ClBackgroundLoadingPause(ClResourceManager* manager)
      : m_manager(manager), m_wasOn(manager && manager->IsBackgroundLoading()) {
    if (m_manager) m_manager->SetBackgroundLoading(false);
  }
  ClBackgroundLoadingPause(const ClBackgroundLoadingPause&) = delete;
  ClBackgroundLoadingPause& operator=(const ClBackgroundLoadingPause&) = delete;
  ~ClBackgroundLoadingPause() {
    if (m_manager) m_manager->SetBackgroundLoading(m_wasOn);
  }

 private:
  ClResourceManager* m_manager;
  bool m_wasOn;
};
