// The bent 3D surfaces: a flag waving as a wave front crosses it, a curtain
// gathering into folds, a sheet rolling into a cylinder and a page peeling
// or rolling up. Each places itself like every surface and draws through a
// mesh warp of its kind. "Degree" must be stored: a surface without it does
// not load.
#pragma once

#include "effects/mesh/surface_3d.h"

// Declares four animated surfaces that share one pattern: key tracks hold the bend parameters that
// vary with progress, and plain integers hold the fixed switches and counts. The accessors let an
// owner fill in those values, Load and Save take a store node, and Draw receives a placement and a
// progress. The curtain and the cylinder also override Transform, which can alter a placement; the
// flag and the page peel keep the inherited one. GetKind tells the kinds apart where only the base
// class is known.
class ClSurfaceFlag : public ClSurface3D {
 public:
  static constexpr int kDefaultWaves = 10;
  explicit ClSurfaceFlag(ClSurfaceGroup* group);
  int Load(CTAFStoreNode* node) override;
  int Save(CTAFStoreNode* node) override;
  int GetKind() const override { return SURFACE_FLAG; }

  // Returns the member itself, so edits through the reference change this surface, and the
  // reference must not outlive it.
  ClKeyTrack1& GetDegree() { return m_degree; }
  ClKeyTrack1& GetAxisAngle() { return m_axisAngle; }
  ClKeyTrack1& GetAmplitude() { return m_amplitude; }
  ClKeyTrack1& GetFrequency() { return m_frequency; }
  ClKeyTrack1& GetStartAttenuation() { return m_startAttenuation; }
  ClKeyTrack1& GetEndAttenuation() { return m_endAttenuation; }
  void SetReversedZ(int32_t on) { m_reversedZ = on; }
  // Stores the count as given; a limit has to be kept by the caller or where the count is read.
  void SetNumWaves(int32_t waves) { m_numWaves = waves; }

 protected:
  void Draw(ClSurfaceDrawing& drawing, const ClWarpPlacement& place, double progress) override;

 private:
  ClKeyTrack1 m_degree;
  ClKeyTrack1 m_axisAngle;
  ClKeyTrack1 m_amplitude;
  ClKeyTrack1 m_frequency;
  ClKeyTrack1 m_startAttenuation;
  ClKeyTrack1 m_endAttenuation;
  int32_t m_reversedZ = 0;
  int32_t m_numWaves = kDefaultWaves;
};

class ClSurfaceCurtain : public ClSurface3D {
 public:
  static constexpr int kDefaultQuads = 10;
  explicit ClSurfaceCurtain(ClSurfaceGroup* group);
  int Load(CTAFStoreNode* node) override;
  int Save(CTAFStoreNode* node) override;
  int GetKind() const override { return SURFACE_CURTAIN; }
  // Const for the surface but not for the placement: the result goes into place, and no value
  // worked out here can be kept in a member for Draw.
  void Transform(ClWarpPlacement& place, double frameWidth, double frameHeight, double progress) const override;

  ClKeyTrack1& GetDegree() { return m_degree; }
  int32_t GetAxis() const { return m_axis; }
  void SetAxis(int32_t axis) { m_axis = axis; }
  int32_t GetNumQuads() const { return m_numQuads; }
  void SetNumQuads(int32_t quads) { m_numQuads = quads; }
  void SetReversedZ(int32_t on) { m_reversedZ = on; }

 protected:
  void Draw(ClSurfaceDrawing& drawing, const ClWarpPlacement& place, double progress) override;

 private:
  ClKeyTrack1 m_degree;
  int32_t m_reversedZ = 0;
  int32_t m_axis = 0;
  int32_t m_numQuads = kDefaultQuads;
};

class ClSurfaceCylinder : public ClSurface3D {
 public:
  explicit ClSurfaceCylinder(ClSurfaceGroup* group);
  int Load(CTAFStoreNode* node) override;
  int Save(CTAFStoreNode* node) override;
  int GetKind() const override { return SURFACE_CYLINDER; }
  // Draw takes its placement as const, so a change this kind makes to the placement has to be made
  // here.
  void Transform(ClWarpPlacement& place, double frameWidth, double frameHeight, double progress) const override;

  ClKeyTrack1& GetDegree() { return m_degree; }
  ClKeyTrack1& GetAxisAngle() { return m_axisAngle; }
  void SetReversedZ(int32_t on) { m_reversedZ = on; }

 protected:
  void Draw(ClSurfaceDrawing& drawing, const ClWarpPlacement& place, double progress) override;

 private:
  ClKeyTrack1 m_degree;
  ClKeyTrack1 m_axisAngle;
  int32_t m_reversedZ = 0;
};

class ClSurfacePagePeel : public ClSurface3D {
 public:
  explicit ClSurfacePagePeel(ClSurfaceGroup* group);
  int Load(CTAFStoreNode* node) override;
  int Save(CTAFStoreNode* node) override;
  int GetKind() const override { return SURFACE_PAGE_PEEL; }

  ClKeyTrack1& GetDegree() { return m_degree; }
  ClKeyTrack1& GetAxisAngle() { return m_axisAngle; }
  ClKeyTrack1& GetRadius() { return m_radius; }
  void SetReversedZ(int32_t on) { m_reversedZ = on; }
  void SetRoll(int32_t on) { m_roll = on; }
  void SetCentered(int32_t on) { m_centered = on; }

 protected:
  void Draw(ClSurfaceDrawing& drawing, const ClWarpPlacement& place, double progress) override;

 private:
  ClKeyTrack1 m_degree;
  ClKeyTrack1 m_axisAngle;
  ClKeyTrack1 m_radius;
  int32_t m_reversedZ = 0;
  // Roll and centred are independent switches, both off at first, so four combinations can reach
  // Draw.
  int32_t m_roll = 0;
  int32_t m_centered = 0;
};
