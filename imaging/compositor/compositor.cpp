#include "imaging/compositor/compositor.h"

#include <cfenv>
#include <cstddef>
#include <type_traits>

#include "imaging/compositor/edge_smoothing.h"
#include "imaging/compositor/quad_shading.h"

ClCompositor::ClCompositor(TseBmpLibrary& library) : library_(&library) {}

ClCompositor::~ClCompositor() {
  if (coverage_ != nullptr) DestroySurfaces();
  target_.Release();
}

bool ClCompositor::Create(int32_t packedSize, int32_t targetFormat, int32_t createFlags) {
  if (!library_->Bind()) return false;
  // Rendering code expects the default floating-point environment.
  std::fesetenv(FE_DFL_ENV);
  DestroySurfaces();
  createFlags_ = createFlags;
  libraryFlags_ = 0;
  if (createFlags & kCompositorCreateFields) libraryFlags_ |= kCompositorLibraryFields;
  if (createFlags & kCompositorCreateOption8000) libraryFlags_ = kCompositorLibraryOption8000;
  if (createFlags & kCompositorCreateOption4000) libraryFlags_ |= kCompositorLibraryOption4000;
  targetFormatFlag_ = targetFormat != 0 ? 1 : 0;

  const auto size = static_cast<uint32_t>(packedSize);
  const int32_t width = int32_t(size & 0xFFFF);
  int32_t height = int32_t(size >> 16);
  if (createFlags & kCompositorCreateFields) height *= 2;
  coverage_ = library_->create(width, height, kCompositorKindByte, libraryFlags_);
  if (createFlags & kCompositorCreateExtraSurface) {
    extra_ = library_->create(width, height, kCompositorKindMask, libraryFlags_);
  }
  if (coverage_ == nullptr || ((createFlags & kCompositorCreateExtraSurface) && extra_ == nullptr)) {
    DestroySurfaces();
    return false;
  }
  packedSize_ = packedSize;
  return true;
}

void ClCompositor::SetTarget(const ClCompositorBitmapRecord& record, int field) {
  static_cast<ClCompositorBitmapRecord&>(target_) = record;
  if (field == 1) {
    libraryFlags_ |= kCompositorLibraryOddField;
  } else {
    libraryFlags_ &= ~kCompositorLibraryOddField;
  }
}

void ClCompositor::MapPolygon(const ClCompositorVertex* vertices, int count, ClCompositorBitmap* texture) {
  // The library reads the coverage surface that follows the target record.
  static_assert(std::is_standard_layout_v<ClCompositor>);
  static_assert(offsetof(ClCompositor, target_) == offsetof(TseBmpDestination, target));
  static_assert(offsetof(ClCompositor, coverage_) == offsetof(TseBmpDestination, coverage));
  if (coverage_ == nullptr || texture == nullptr || vertices == nullptr) return;
  texture->ConvertKind(target_.kind);
  library_->mapPolygon(&target_, 0, extra_, texture, 0, &vertices->u, count,
                       libraryFlags_ | kCompositorLibraryMapPolygon);
}

void ClCompositor::DrawEdges(const ClCompositorVertex* vertices, int count, int close, int mode) {
  ClEdgeSmoothing(target_, mode).DrawEdges(vertices, count, close != 0);
}

void ClCompositor::MapQuad(const ClCompositorVertex* vertices, const uint32_t* ramp, int rampLength,
                           int mode) {
  ::MapQuad(target_, vertices, ramp, rampLength, mode);
}

void ClCompositor::Project(int count, ClCompositorVertex* vertices, ClCompositorVertex* output) const {
  if (output == nullptr) output = vertices;
  const float centreX = float(target_.width) * 0.5f;
  const float centreY = float(target_.height) * 0.5f;
  const float distance = cameraDistance_;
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
  if (!(createFlags_ & kCompositorCreateCoverageAlpha) || coverage_ == nullptr) return;
  if (target_.kind != kCompositorKindBgra || coverage_->kind != kCompositorKindByte) return;
  if (target_.pixels == nullptr) return;
  const bool fields = IsCompositorField(target_.fieldMode);
  const int32_t rows = fields ? target_.height / 2 : target_.height;
  uint8_t* targetRow = target_.pixels + (target_.fieldMode == kCompositorOddRows ? target_.stride : 0);
  const intptr_t targetStep = intptr_t{target_.stride} * (fields ? 2 : 1);
  const bool coverageFields = IsCompositorField(coverage_->fieldMode);
  const intptr_t coverageStep = intptr_t{coverage_->stride} * (coverageFields ? 2 : 1);
  const uint8_t* coverageRow = coverage_->pixels;
  // Never past the coverage surface, whatever target the caller set.
  const int32_t width = target_.width < coverage_->width ? target_.width : coverage_->width;
  const int32_t coverageRows = coverageFields ? coverage_->height / 2 : coverage_->height;
  for (int32_t row = 0; row < rows && row < coverageRows; ++row) {
    for (int32_t x = 0; x < width; ++x) {
      const int32_t coverage = coverageRow[x] > 128 ? 128 : coverageRow[x];
      targetRow[x * 4 + 3] = uint8_t((coverage * 255) >> 7);
    }
    targetRow += targetStep;
    coverageRow += coverageStep;
  }
}

void ClCompositor::DestroySurfaces() {
  if (library_->IsBound()) {
    library_->destroy(coverage_);
    library_->destroy(extra_);
  }
  coverage_ = nullptr;
  extra_ = nullptr;
  packedSize_ = 0;
}
