// A scene of a project held for one scope: the reference GetScene gives,
// given back when the holder goes. GetScene throws for a bad index.
#pragma once

#include "show/project.h"

class ClSceneRef {
 public:
  ClSceneRef(ClProject& project, int index) : m_scene(project.GetScene(index)) {}
  ~ClSceneRef() { m_scene->Release(); }
  ClSceneRef(const ClSceneRef&) = delete;
  ClSceneRef& operator=(const ClSceneRef&) = delete;
  ClScene* operator->() const { return m_scene; }
  ClScene* Get() const { return m_scene; }

 private:
  ClScene* m_scene;
};
