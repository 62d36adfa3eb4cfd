// ClSurfaceGroup: the chain of 3D surfaces of a 3D transition and its
// camera distance. The group holds the first surface; each surface holds
// the next. Rendering passes down the chain, so the surface stored first
// ("Object0") is drawn last, on top.
#pragma once

#include "core/ref_object.h"
#include "effects/mesh/surface_3d.h"
#include "show/key_track.h"

class CTAFStoreNode;

class ClSurfaceGroup : public ClRefObject {
 public:
  static constexpr double kDefaultCameraDistance = 1.0;

  ClSurfaceGroup();
  ~ClSurfaceGroup() override;
  ClSurfaceGroup(const ClSurfaceGroup&) = delete;
  ClSurfaceGroup& operator=(const ClSurfaceGroup&) = delete;

  // Replaces the surfaces by those of the node's "Object%i" children, up to
  // the first missing number; 1 when at least one surface loaded.
  virtual int Load(CTAFStoreNode* node);
  virtual int Save(CTAFStoreNode* node);
  virtual void Reset();
  virtual void Render(const ClSurfaceRenderContext& context);

  // Hangs the surface behind the last one (null is ignored); the chain
  // takes a reference.
  void AppendObject(ClSurface3D* surface);
  void RemoveAll();
  ClSurface3D* GetFirst() const { return m_first; }
  bool IsEmpty() const { return m_first == nullptr; }

  // The camera distance in units of four target widths at a progress.
  double GetCameraDistance(double progress) const { return m_cameraDistance.GetValue(progress); }
  ClKeyTrack1& GetCameraDistanceTrack() { return m_cameraDistance; }

 private:
  ClKeyTrack1 m_cameraDistance;
  ClSurface3D* m_first = nullptr;
};

// Makes the surface kind named by the node's "Type" (a name or an index),
// loads it and appends it to the group. 0 for an unknown kind or a failed
// load, which add nothing.
int CreateSurface3D(ClSurfaceGroup* group, CTAFStoreNode* node);
