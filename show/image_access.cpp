/*
 * Moves one way through its states, so Attach and Open each succeed at most once, in that order.
 */
#include "show/image_access.h"

#include "core/exception.h"
#include "media/res_image_thumb.h"
#include "show/scene.h"

ClImageAccess::~ClImageAccess() {
  // The view goes first, since it was built on the image of the scene released next.
  delete m_view;
  if (m_scene) m_scene->Release();
}

void ClImageAccess::Attach(ClScene* scene) {
  if (m_state != kEmpty || !scene) throw ClErrProgram();
  scene->AddRef();
  m_scene = scene;
  m_state = kSceneHeld;
}

ClBitmap* ClImageAccess::Open(int size, int* usedStandIn) {
  if (m_state != kSceneHeld || !m_scene->GetImage()) throw ClErrProgram();
  ClBitmap* bitmap = nullptr;
  m_view = new ClResThumbView(m_scene->GetImage(), &bitmap, size, true);
  m_state = kPictureOpen;
  if (usedStandIn) *usedStandIn = m_view->UsedThumbnail() ? 1 : 0;
  return bitmap;
}
