// Borrows one scene's picture at a wanted size for frame-level code (effects,
// the storyboard, the export's project information).
#pragma once

#include <cstdint>

class ClBitmap;
class ClResThumbView;
class ClScene;

class ClImageAccess {
 public:
  ClImageAccess() = default;
  virtual ~ClImageAccess();
  ClImageAccess(const ClImageAccess&) = delete;
  ClImageAccess& operator=(const ClImageAccess&) = delete;

  // Holds the scene; ClErrProgram for a null scene or a holder in use.
  void Attach(ClScene* scene);
  // The held scene's picture for the width, never loaded for this: an
  // unloaded picture gives its 200-pixel thumbnail, which usedStandIn tells.
  ClBitmap* Open(int size, int* usedStandIn);

 private:
  enum : int32_t { kEmpty = 0, kSceneHeld = 1, kPictureOpen = 2 };
  int32_t m_state = kEmpty;
  ClScene* m_scene = nullptr;
  ClResThumbView* m_view = nullptr;
};
