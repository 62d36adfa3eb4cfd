// ClCompositor: draws textured polygons into a frame through the compositing
// library TseBmp, and shades quadrilaterals and smooths polygon edges with
// its own code. A compositor lives for one render call: Create with the
// frame's size, SetTarget, any number of projections, polygon maps, edge
// smoothing and quad shading, Finish, destruction.
#pragma once

#include <cstdint>

#include "imaging/compositor/compositor_bitmap.h"
#include "imaging/compositor/compositor_vertex.h"
#include "imaging/compositor/tse_bmp_library.h"

// Create flags.
enum : int32_t {
  kCompositorCreateExtraSurface = 1,      // also make the library's kind-3 surface
  kCompositorCreateFields = 2,            // fields: surfaces of twice the given height
  kCompositorCreateOption8000 = 4,        // library flags = 0x8000
  kCompositorCreateOption4000 = 8,        // library flag 0x4000 added
  kCompositorCreateCoverageAlpha = 0x10,  // Finish copies coverage into the target's alpha
};

// Library flags.
enum : int32_t {
  kCompositorLibraryOddField = 1,
  kCompositorLibraryFields = 3,
  kCompositorLibraryMapPolygon = kTseBmpDestinationHasCoverage,  // added to every polygon map
  kCompositorLibraryOption4000 = 0x4000,
  kCompositorLibraryOption8000 = 0x8000,
};

class ClCompositor {
 public:
  // Binds through `library`; every compositor of the program uses the process's binding.
  explicit ClCompositor(TseBmpLibrary& library = TseBmpLibrary::Process());
  ClCompositor(const ClCompositor&) = delete;
  ClCompositor& operator=(const ClCompositor&) = delete;
  // Destroys the surfaces and releases the target record.
  ~ClCompositor();

  // Binds TseBmp and makes the surfaces for a frame of packedSize (width in
  // the low 16 bits, height in the high 16 bits; for fields the field's
  // height). False, with no surfaces, when the library cannot be bound or a
  // surface cannot be made. targetFormat is only recorded (non-zero or not).
  bool Create(int32_t packedSize, int32_t targetFormat, int32_t createFlags);

  // Copies the record in as the target; field 1 (the odd field) sets library
  // flag bit 0, any other value clears it.
  void SetTarget(const ClCompositorBitmapRecord& record, int field);

  // Converts the texture to the target's kind and maps the polygon through
  // TseBmp. Nothing happens without surfaces (Create failed or not called).
  void MapPolygon(const ClCompositorVertex* vertices, int count, ClCompositorBitmap* texture);

  // Smooths the edges (count − 2, count − 1) ... (0, 1), and first the
  // closing edge (0, count − 1) when close is non-zero. Mode bit 0: the
  // alpha-aware smoothing of 32-bit targets.
  void DrawEdges(const ClCompositorVertex* vertices, int count, int close, int mode);

  // Shades a convex quadrilateral with a ramp indexed by the interpolated u
  // (mode 0 adds, mode 1 multiplies).
  void MapQuad(const ClCompositorVertex* vertices, const uint32_t* ramp, int rampLength, int mode);

  // Perspective projection about the target's centre: each vertex's w slot
  // holds its depth z; w becomes 1 / (distance + z) and x, y are moved towards
  // the centre. With output null the vertices are projected in place; else
  // only w, x and y of the output vertices are written.
  void Project(int count, ClCompositorVertex* vertices, ClCompositorVertex* output = nullptr) const;

  // With create flag 0x10, copies the coverage surface into the target's alpha.
  void Finish();

  void DestroySurfaces();

  float GetCameraDistance() const { return m_cameraDistance; }
  void SetCameraDistance(float distance) { m_cameraDistance = distance; }

  ClCompositorBitmap& GetTarget() { return m_target; }
  ClCompositorBitmapRecord* GetCoverageSurface() const { return m_coverage; }
  ClCompositorBitmapRecord* GetExtraSurface() const { return m_extra; }
  int32_t GetCreateFlags() const { return m_createFlags; }
  int32_t GetLibraryFlags() const { return m_libraryFlags; }
  bool HasTargetFormat() const { return m_targetFormatFlag != 0; }
  int32_t GetPackedSize() const { return m_packedSize; }

 private:
  // The target and the coverage surface come first, in the order of
  // TseBmpDestination: the compositor is the library's destination.
  ClCompositorBitmap m_target;
  ClCompositorBitmapRecord* m_coverage = nullptr;
  ClCompositorBitmapRecord* m_extra = nullptr;
  int32_t m_createFlags = 0;
  int32_t m_libraryFlags = 0;
  int32_t m_targetFormatFlag = 0;
  int32_t m_packedSize = 0;
  float m_cameraDistance = 1500.0f;
  TseBmpLibrary* m_library;  // a pointer keeps the layout standard
};
