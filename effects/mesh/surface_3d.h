// 3D surfaces: keyframed surfaces that a 3D transition moves in front of
// its camera. The base holds where a surface stands, its size, its turn,
// which part of which picture each face shows, its colour and opacity, all
// as tracks over the transition's progress, and the per-frame set-up every
// kind shares. The rectangle is the flat kind with a shading ramp; the bent
// kinds are in bent_surfaces.h. Surfaces form a chain: each renders the rest
// of the chain before drawing itself, so the first ends on top.
#pragma once

#include <cstdint>

#include "core/ref_object.h"
#include "effects/mesh/mesh_surface.h"
#include "effects/mesh/mesh_warp_kinds.h"
#include "show/color_track.h"
#include "show/key_track.h"

class CTAFStoreNode;
class ClCompositor;
class ClCompositorBitmap;
class ClFrame;
class ClSurfaceGroup;
struct TPLImage;

// What every surface's Render receives: the target frame, the two scene
// pictures (index 0 scene A, 1 scene B; the target's size and format) and
// the transition's progress.
struct ClSurfaceRenderContext {
  ClFrame* frame;
  const TPLImage* pictures;
  double progress;
};

enum : int32_t {
  SURFACE_INVALID = 0,
  SURFACE_RECTANGLE = 1,
  SURFACE_FLAG = 2,
  SURFACE_CURTAIN = 3,
  SURFACE_CYLINDER = 4,
  SURFACE_PAGE_PEEL = 5,
};

// Face pictures.
enum : int32_t {
  SURFACE_FACE_COLOR = -1,
  SURFACE_FACE_A = 0,
  SURFACE_FACE_B = 1,
};

// FlipImage bits: changes of the back face's texture rectangle.
enum : int32_t {
  FLIP_MIRROR_U = 0x001,
  FLIP_SWAP_U = 0x002,
  FLIP_MIRROR_V = 0x004,
  FLIP_SWAP_V = 0x008,
  FLIP_TURN_MIRRORED = 0x010,
  FLIP_CORNERS_FORWARD = 0x020,
  FLIP_TRANSPOSE = 0x040,
  FLIP_CORNERS_BACK = 0x080,
  FLIP_UPSIDE_DOWN = 0x100,
  FLIP_SWAP_ROWS = 0x200,
};

class ClSurfaceDrawing;

class ClSurface3D : public ClRefObject {
 public:
  // The kinds by name, in index order, for "Type".
  static const char kKindNames[];

  explicit ClSurface3D(ClSurfaceGroup* group);
  ~ClSurface3D() override;

  virtual int Load(CTAFStoreNode* node);
  virtual int Save(CTAFStoreNode* node);
  virtual void Reset();
  virtual int GetKind() const = 0;
  // Renders the rest of the chain, then this surface.
  virtual void Render(const ClSurfaceRenderContext& context);
  // Centre (pixels, z in pixels), size (pixels) and angles (radians) of the
  // surface at a progress, for a frame of W x H pixels.
  virtual void Transform(ClWarpPlacement& place, double frameWidth, double frameHeight, double progress) const;

  // Applies the FlipImage bits to a texture rectangle of a W x H picture.
  static void ApplyFlipImage(ClTexRect& rect, int32_t flip, float width, float height);
  int IsMoving(double progress) const;

  ClSurface3D* GetNext() const { return m_next; }
  // Holds a reference to the next surface (null ends the chain).
  void SetNext(ClSurface3D* next);
  ClSurfaceGroup* GetGroup() const { return m_group; }

  ClKeyTrack3& GetPosition() { return m_position; }
  const ClKeyTrack3& GetPosition() const { return m_position; }
  ClKeyTrack2& GetDimension() { return m_dimension; }
  const ClKeyTrack2& GetDimension() const { return m_dimension; }
  ClKeyTrack3& GetOffset() { return m_offset; }
  const ClKeyTrack3& GetOffset() const { return m_offset; }
  ClKeyTrack3& GetOrientation() { return m_orientation; }
  const ClKeyTrack3& GetOrientation() const { return m_orientation; }
  ClKeyTrack2& GetImageSize() { return m_imageSize; }
  ClKeyTrack2& GetImageOffset() { return m_imageOffset; }
  ClColorTrack& GetColor() { return m_color; }
  ClKeyTrack1& GetAlpha() { return m_alpha; }
  int32_t GetFrontSurface() const { return m_frontSurface; }
  void SetFrontSurface(int32_t face) { m_frontSurface = face; }
  int32_t GetBackSurface() const { return m_backSurface; }
  void SetBackSurface(int32_t face) { m_backSurface = face; }
  int32_t GetFlipImage() const { return m_flipImage; }
  void SetFlipImage(int32_t flip) { m_flipImage = flip; }

 protected:
  // Draws this surface through the prepared compositor.
  virtual void Draw(ClSurfaceDrawing& drawing, const ClWarpPlacement& place, double progress) = 0;

  // The centre from the anchor offset (l, k, i) and the angles, the size
  // as given; what Transform ends with.
  static void PlaceCentre(ClWarpPlacement& place, double frameWidth, double frameHeight, const ClVector3& position,
                          double l, double k, double i, const ClVector3& turn);

  // Loads a track from its child; the track's result.
  static int LoadTrack(CTAFStoreNode* node, const char* name, ClKeyTrack& track);
  // Saves a track into its child when it has keys (always with `always`);
  // 0 when the save fails.
  template <class Track>
  static int SaveTrack(CTAFStoreNode* node, const char* name, Track& track, bool always = false);

 private:
  ClSurfaceGroup* m_group;  // not counted: the group owns the surface
  ClSurface3D* m_next = nullptr;
  ClKeyTrack3 m_position;
  ClKeyTrack2 m_dimension;
  ClKeyTrack3 m_offset;
  ClKeyTrack3 m_orientation;
  ClKeyTrack2 m_imageSize;
  ClKeyTrack2 m_imageOffset;
  ClColorTrack m_color;
  ClKeyTrack1 m_alpha;
  int32_t m_frontSurface = SURFACE_FACE_A;
  int32_t m_backSurface = SURFACE_FACE_B;
  int32_t m_flipImage = 0;
};

class ClSurfaceRectangle : public ClSurface3D {
 public:
  explicit ClSurfaceRectangle(ClSurfaceGroup* group);
  int Load(CTAFStoreNode* node) override;
  int Save(CTAFStoreNode* node) override;
  int GetKind() const override { return SURFACE_RECTANGLE; }

  ClKeyTrack1& GetShadingStartPoint() { return m_shadingStart; }
  ClKeyTrack1& GetShadingIntensity() { return m_shadingIntensity; }
  int32_t GetShadingDirection() const { return m_shadingDirection; }
  void SetShadingDirection(int32_t direction) { m_shadingDirection = direction; }

 protected:
  void Draw(ClSurfaceDrawing& drawing, const ClWarpPlacement& place, double progress) override;

 private:
  ClKeyTrack1 m_shadingStart;
  ClKeyTrack1 m_shadingIntensity;
  int32_t m_shadingDirection = 0;
};
