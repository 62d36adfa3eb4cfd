// Borrowing a storyboard photo's best bitmap for a scope.
#include "media/res_image_thumb.h"
#include "media/resource_manager.h"

ClResThumbView::ClResThumbView(ClResImageThumb* resource, ClBitmap** out, int width, bool noLoad)
    : m_resource(resource), m_noLoad(noLoad ? 1 : 0) {
  if (!resource) return;
  ClResourceManager* manager = resource->GetManager();
  if (!noLoad) {
    if (manager) {
      manager->Acquire(resource, nullptr);
    } else {
      resource->AddLoad(nullptr);
    }
  }
  try {
    ClBitmap* bitmap = resource->GetBitmapForSize(width, noLoad, &m_usedThumb);
    m_borrowed = 1;
    if (out) *out = bitmap;
  } catch (...) {
    if (!noLoad) {
      if (manager) {
        manager->Release(resource);
      } else {
        resource->DropLoad();
      }
    }
    if (out) *out = nullptr;
    m_resource = nullptr;
    throw;
  }
}

ClResThumbView::~ClResThumbView() {
  if (!m_resource) return;
  // The bitmap goes back before the load: an unload waiting for views
  // must never wait behind this view's release.
  if (m_borrowed) m_resource->ReturnBitmap();
  if (!m_noLoad) {
    if (ClResourceManager* manager = m_resource->GetManager()) {
      manager->Release(m_resource);
    } else {
      m_resource->DropLoad();
    }
  }
}
