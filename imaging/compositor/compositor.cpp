/*
 * Keeps a target picture next to a library-made coverage surface and passes each drawing call to
 * the code that does the work. Polygon maps go to the bound library, which takes the target record
 * as the start of its destination; edge smoothing and quad shading go to their own code.
 * Projection centres on the target's size, so it needs SetTarget first.
 */
#include "imaging/compositor/compositor.h"

#include <cfenv>
#include <cstddef>
#include <type_traits>

#include "imaging/compositor/edge_smoothing.h"
#include "imaging/compositor/quad_shading.h"

ClCompositor::ClCompositor(TseBmpLibrary& library) : m_library(&library) {}

ClCompositor::~ClCompositor() {
  // Create never leaves m_extra set while m_coverage is null, so this one test covers both
  // surfaces.
  if (m_coverage != nullptr) DestroySurfaces();
  m_target.Release();
}

bool ClCompositor::Create(int32_t packedSize, int32_t targetFormat, int32_t createFlags) {
  if (!m_library->Bind()) return false;
  // Rendering code expects the default floating-point environment.
  std::fesetenv(FE_DFL_ENV);
  DestroySurfaces();
  m_createFlags = createFlags;
  m_libraryFlags = 0;
  if (createFlags & kCompositorCreateFields) m_libraryFlags |= kCompositorLibraryFields;
  // Assigned, not added, so the field bits set above are dropped: create flags 2 and 4 together
  // give 0x8000, yet the height is still doubled below.
  if (createFlags & kCompositorCreateOption8000) m_libraryFlags = kCompositorLibraryOption8000;
  if (createFlags & kCompositorCreateOption4000) m_libraryFlags |= kCompositorLibraryOption4000;
  m_targetFormatFlag = targetFormat != 0 ? 1 : 0;

  // Unsigned, so the shift does not sign-extend heights from 0x8000 up. 0x02D00500 gives 1280 by
  // 720, or 1280 by 1440 for fields.
  const auto size = static_cast<uint32_t>(packedSize);
  const int32_t width = int32_t(size & 0xFFFF);
  int32_t height = int32_t(size >> 16);
  if (createFlags & kCompositorCreateFields) height *= 2;
  m_coverage = m_library->create(width, height, kCompositorKindByte, m_libraryFlags);
  if (createFlags & kCompositorCreateExtraSurface) {
    m_extra = m_library->create(width, height, kCompositorKindMask, m_libraryFlags);
  }
  if (m_coverage == nullptr || ((createFlags & kCompositorCreateExtraSurface) && m_extra == nullptr)) {
    DestroySurfaces();
    return false;
  }
  m_packedSize = packedSize;
  return true;
}

void ClCompositor::SetTarget(const ClCompositorBitmapRecord& record, int field) {
  static_cast<ClCompositorBitmapRecord&>(m_target) = record;
  // After a Create for fields the flags hold 3: field 1 keeps 3, any other value leaves 2.
  if (field == 1) {
    m_libraryFlags |= kCompositorLibraryOddField;
  } else {
    m_libraryFlags &= ~kCompositorLibraryOddField;
  }
}

void ClCompositor::MapPolygon(const ClCompositorVertex* vertices, int count, ClCompositorBitmap* texture) {
  // The library reads the coverage surface that follows the target record.
  static_assert(std::is_standard_layout_v<ClCompositor>);
  static_assert(offsetof(ClCompositor, m_target) == offsetof(TseBmpDestination, target));
  static_assert(offsetof(ClCompositor, m_coverage) == offsetof(TseBmpDestination, coverage));
  if (m_coverage == nullptr || texture == nullptr || vertices == nullptr) return;
  // This changes the caller's texture, which then owns the converted copy; later maps to the same
  // kind convert nothing.
  texture->ConvertKind(m_target.kind);
  m_library->mapPolygon(&m_target, 0, m_extra, texture, 0, &vertices->u, count,
                        m_libraryFlags | kCompositorLibraryMapPolygon);
}

void ClCompositor::DrawEdges(const ClCompositorVertex* vertices, int count, int close, int mode) {
  ClEdgeSmoothing(m_target, mode).DrawEdges(vertices, count, close != 0);
}

void ClCompositor::MapQuad(const ClCompositorVertex* vertices, const uint32_t* ramp, int rampLength, int mode) {
  ::MapQuad(m_target, vertices, ramp, rampLength, mode);
}

// A point at depth z keeps distance / (distance + z) of its offset from the centre: with distance
// 1500, z 1500 and width 720, x 560 becomes 460. z must not be minus the distance, and a second
// in-place pass would take the new w for a depth.
void ClCompositor::Project(int count, ClCompositorVertex* vertices, ClCompositorVertex* output) const {
  if (output == nullptr) output = vertices;
  const float centreX = float(m_target.width) * 0.5f;
  const float centreY = float(m_target.height) * 0.5f;
  const float distance = m_cameraDistance;
  for (int i = 0; i < count; ++i) {
    const ClCompositorVertex& in = vertices[i];
    const float w = 1.0f / (distance + in.w);
    const float x = centreX + (in.x - centreX) * distance * w;
    const float y = centreY + (in.y - centreY) * distance * w;
    output[i].w = w;
    output[i].x = x;
    output[i].y = y;
  }
}

void ClCompositor::Finish() {
  if (!(m_createFlags & kCompositorCreateCoverageAlpha) || m_coverage == nullptr) return;
  if (m_target.kind != kCompositorKindBgra || m_coverage->kind != kCompositorKindByte) return;
  if (m_target.pixels == nullptr) return;
  const bool fields = IsCompositorField(m_target.fieldMode);
  const int32_t rows = fields ? m_target.height / 2 : m_target.height;
  // An odd-row record starts one frame row before its field, so the first row lies one stride
  // down; steps of two strides then stay in the field.
  uint8_t* targetRow = m_target.pixels + (m_target.fieldMode == kCompositorOddRows ? m_target.stride : 0);
  const intptr_t targetStep = intptr_t{m_target.stride} * (fields ? 2 : 1);
  const bool coverageFields = IsCompositorField(m_coverage->fieldMode);
  const intptr_t coverageStep = intptr_t{m_coverage->stride} * (coverageFields ? 2 : 1);
  const uint8_t* coverageRow = m_coverage->pixels;
  // Never past the coverage surface, whatever target the caller set.
  const int32_t width = m_target.width < m_coverage->width ? m_target.width : m_coverage->width;
  const int32_t coverageRows = coverageFields ? m_coverage->height / 2 : m_coverage->height;
  for (int32_t row = 0; row < rows && row < coverageRows; ++row) {
    for (int32_t x = 0; x < width; ++x) {
      // 128 counts as full coverage and gives 255; 64 gives 127. Uncapped, 200 would give 398,
      // which wraps to 142 in a byte.
      const int32_t coverage = coverageRow[x] > 128 ? 128 : coverageRow[x];
      targetRow[x * 4 + 3] = uint8_t((coverage * 255) >> 7);
    }
    targetRow += targetStep;
    coverageRow += coverageStep;
  }
}

void ClCompositor::DestroySurfaces() {
  if (m_library->IsBound()) {
    m_library->destroy(m_coverage);
    m_library->destroy(m_extra);
  }
  // With m_coverage null, MapPolygon and Finish return early until a Create succeeds.
  m_coverage = nullptr;
  m_extra = nullptr;
  m_packedSize = 0;
}
