// The four deformations of the mesh warp: a travelling wave (flag),
// accordion folds (curtain), a roll round an axis (cylinder) and a page
// peeling or rolling up from one edge. Each set-up stores its parameters,
// picks the strip count and band, and builds.
#pragma once

#include "effects/mesh/mesh_warp.h"

// Where a surface stands: centre, size and turn, as a surface's Transform
// gives them.
struct ClWarpPlacement {
  float x, y, z;
  float width, height;
  float angleX, angleY, angleZ;
};

class ClMeshWarpFlag : public ClMeshWarp {
 public:
  struct Params {
    float direction;
    float degree;
    int reversedZ;
    float amplitude;
    float frequency;
    int numWaves;
    float startAttenuation;
    float endAttenuation;
  };
  void Setup(ClCompositor& compositor, const ClWarpPlacement& place, const Params& params);
  double GetFront() const { return m_front; }
  double GetBack() const { return m_back; }

 protected:
  Deformation Deform(double x) const override;

 private:
  Params m_params{};
  double m_front = 0.0, m_back = 0.0;
};

class ClMeshWarpCurtain : public ClMeshWarp {
 public:
  static constexpr int kMaxQuads = 20;
  struct Params {
    int axis;
    float degree;
    int numQuads;
    int reversedZ;
  };
  void Setup(ClCompositor& compositor, const ClWarpPlacement& place, const Params& params);

 protected:
  Deformation Deform(double x) const override;

 private:
  int m_quads = 1;
  int m_reversedZ = 0;
};

class ClMeshWarpCylinder : public ClMeshWarp {
 public:
  struct Params {
    float direction;
    float degree;
    int reversedZ;
  };
  void Setup(ClCompositor& compositor, const ClWarpPlacement& place, const Params& params);
  // The radius in sweep lengths for a degree (a negative one counts as 0).
  static double Radius(double degree);

 protected:
  Deformation Deform(double x) const override;

 private:
  int m_reversedZ = 0;
};

class ClMeshWarpPagePeel : public ClMeshWarp {
 public:
  struct Params {
    float direction;
    float radius;
    float degree;
    int roll;
    int reversedZ;
    int centered;
  };
  void Setup(ClCompositor& compositor, const ClWarpPlacement& place, const Params& params);

 protected:
  Deformation Deform(double x) const override;

 private:
  double m_radius = 0.0;  // m, in sweep lengths
  double m_turn = 0.0;    // T, the roll angle
  double m_fold = 0.0;    // s0, the fold line
  double m_k1 = 0.0, m_k2 = 0.0;
  double m_spiral = 0.0;  // k
};
