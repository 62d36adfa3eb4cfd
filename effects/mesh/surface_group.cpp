/*
 * Keeps a chain of reference-counted 3D surfaces and moves it to and from a settings node. Loading
 * clears the chain, reads the camera distance, then builds one surface for each numbered child
 * through CreateSurface3D, which picks the class, loads it and hands it to AppendObject. Saving
 * walks the chain and numbers the children by position. Reset and Render go to the first surface
 * alone, and passing them on is the chain's work.
 */
#include "effects/mesh/surface_group.h"

#include <cstdio>
#include <new>

#include "core/exception.h"
#include "core/store/store_node.h"
#include "effects/mesh/bent_surfaces.h"

namespace {

// Room for the six letters, the longest 32-bit int with its sign (11 characters) and the
// terminator, 18 bytes in all.
constexpr size_t kObjectNameSize = 24;

void ObjectName(char (&name)[kObjectNameSize], int index) { std::snprintf(name, sizeof(name), "Object%i", index); }

ClSurface3D* MakeSurface(int kind, ClSurfaceGroup* group) {
  switch (kind) {
    case SURFACE_RECTANGLE:
      return new ClSurfaceRectangle(group);
    case SURFACE_FLAG:
      return new ClSurfaceFlag(group);
    case SURFACE_CURTAIN:
      return new ClSurfaceCurtain(group);
    case SURFACE_CYLINDER:
      return new ClSurfaceCylinder(group);
    case SURFACE_PAGE_PEEL:
      return new ClSurfacePagePeel(group);
    default:
      return nullptr;
  }
}

}  // namespace

ClSurfaceGroup::ClSurfaceGroup() {
  m_cameraDistance.SetType(ClKeyTrack::kTypeStatic);
  m_cameraDistance.SetStaticValue(kDefaultCameraDistance);
}

ClSurfaceGroup::~ClSurfaceGroup() { RemoveAll(); }

void ClSurfaceGroup::RemoveAll() {
  if (m_first) m_first->Release();
  m_first = nullptr;
}

void ClSurfaceGroup::AppendObject(ClSurface3D* surface) {
  if (!surface) return;
  if (!m_first) {
    surface->AddRef();
    m_first = surface;
    return;
  }
  ClSurface3D* last = m_first;
  while (last->GetNext()) last = last->GetNext();
  last->SetNext(surface);
}

int ClSurfaceGroup::Load(CTAFStoreNode* node) {
  if (!node) return 0;
  // The old chain goes before anything is read, so a node without usable surfaces leaves the group
  // empty.
  RemoveAll();
  {
    CTAFNodeRef camera(node->OpenChild("CameraDistance"));
    (void)m_cameraDistance.Load(camera.get());
  }
  for (int i = 0;; ++i) {
    char name[kObjectNameSize];
    ObjectName(name, i);
    CTAFNodeRef child(node->OpenChild(name));
    // A gap ends the loading: with Object0, Object1 and Object3 stored, two are read. A child that
    // exists but fails to load is merely skipped.
    if (!child) break;
    (void)CreateSurface3D(this, child.get());
  }
  return m_first ? 1 : 0;
}

int ClSurfaceGroup::Save(CTAFStoreNode* node) {
  if (!node) return 0;
  int i = 0;
  for (ClSurface3D* surface = m_first; surface; surface = surface->GetNext(), ++i) {
    char name[kObjectNameSize];
    ObjectName(name, i);
    CTAFNodeRef child(node->OpenOrCreateChild(name));
    if (child) (void)surface->Save(child.get());
  }
  CTAFNodeRef camera(node->OpenOrCreateChild("CameraDistance"));
  if (camera) (void)m_cameraDistance.Save(camera.get());
  return 1;
}

void ClSurfaceGroup::Reset() {
  if (m_first) m_first->Reset();
}

void ClSurfaceGroup::Render(const ClSurfaceRenderContext& context) {
  if (m_first) m_first->Render(context);
}

int CreateSurface3D(ClSurfaceGroup* group, CTAFStoreNode* node) {
  if (!group || !node) return 0;
  const int kind = node->GetEnum("Type", ClSurface3D::kKindNames, SURFACE_INVALID);
  ClSurface3D* surface = nullptr;
  try {
    surface = MakeSurface(kind, group);
  } catch (const std::bad_alloc&) {
    throw ClErrOutOfMemory();
  }
  if (!surface) return 0;
  int added = 0;
  try {
    if (surface->Load(node)) {
      group->AppendObject(surface);
      added = 1;
    }
  } catch (...) {
    surface->Release();
    throw;
  }
  // Drops the creating reference on success and failure alike; an appended surface lives on
  // through the chain's own.
  surface->Release();
  return added;
}
