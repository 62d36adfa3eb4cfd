#include "effects/frame_effects.h"

#include <algorithm>
#include <cmath>

#include "core/exception.h"
#include "core/store/store_node.h"
#include "imaging/frame.h"
#include "imaging/tpl/blur_filter.h"
#include "imaging/tpl/curve_filter.h"
#include "imaging/tpl/image.h"

namespace {

constexpr int kCurveModeColor = 1;
constexpr double kWeightScale = TPL_WEIGHT_FULL;
// Casts beyond this many times the difference saturate every byte anyway;
// the bound keeps the weighted sums inside 32 bits.
constexpr double kLargestBlend = 256.0;
constexpr double kNeutralGrey = 0.5;

// Loads a track from the child of its name, created when missing.
void LoadTrack(CTAFStoreNode* node, const char* name, ClKeyTrack& track) {
  CTAFStoreNode* child = node->CreateKey(name);
  if (!child) return;
  track.Load(child);
  child->Release();
}

void SaveTrack(CTAFStoreNode* node, const char* name, ClKeyTrack& track) {
  CTAFStoreNode* child = node->CreateKey(name);
  if (!child) return;
  track.Save(child);
  child->Release();
}

template <class Filter>
struct FilterHolder {
  Filter* filter;
  ~FilterHolder() {
    if (filter) filter->Release();
  }
};

struct ImageHolder {
  TPLImage image{};
  ~ImageHolder() {
    if (image.pixels) (void)TPLFreeImage(&image);
  }
};

}  // namespace

ClEffectBlur::ClEffectBlur(ClResourceManager* resources) : ClFrameEffect(resources) { m_blurRad.SetStaticValue(0.0); }

int ClEffectBlur::Load(CTAFStoreNode* node) {
  if (!node) return 0;
  LoadTrack(node, "BlurRad", m_blurRad);
  return ClFrameEffect::Load(node);
}

void ClEffectBlur::Save(CTAFStoreNode* node) {
  if (!node) return;
  SaveTrack(node, "BlurRad", m_blurRad);
  ClFrameEffect::Save(node);
}

float ClEffectBlur::RadiusFor(double strength, int width, int height) {
  const double v = std::min(strength, 1.0);
  return static_cast<float>(v * kFullRadius * std::min(1.0, (width + height) / kFullSizeSum));
}

void ClEffectBlur::ApplyToFrame(ClSceneRenderRequest* request) {
  if (!request || !request->frame) throw ClErrProgram();
  ClBitmap& picture = request->frame->GetImage();
  const float r = RadiusFor(m_blurRad.GetValue(request->fraction), picture.width, picture.height);
  if (!(r > kSmallestRadius)) return;
  const int kind = request->frame->GetKind();
  float radiusY = r;
  if (kind == FRAME_ODD_FIELD || kind == FRAME_EVEN_FIELD)
    radiusY = r * 0.5f;  // a field has half the lines
  else if (kind != FRAME_FULL)
    return;
  FilterHolder<TPLBlurFilter> blur{TPLCreateBlurFilter()};
  if (!blur.filter) throw ClErrOutOfMemory();
  if (blur.filter->SetGaussian(r, radiusY) != TPL_OK) return;
  (void)blur.filter->Apply(&picture, &picture);
}

ClEffectColorBlend::ClEffectColorBlend(ClResourceManager* resources) : ClFrameEffect(resources) {
  m_blend.SetStaticValue(1.0);
  m_color.SetStaticValue(ClVector3{kNeutralGrey, kNeutralGrey, kNeutralGrey});
}

int ClEffectColorBlend::Load(CTAFStoreNode* node) {
  if (!node) return 0;
  LoadTrack(node, "Blend", m_blend);
  LoadTrack(node, "Color", m_color);
  return ClFrameEffect::Load(node);
}

void ClEffectColorBlend::Save(CTAFStoreNode* node) {
  if (!node) return;
  SaveTrack(node, "Blend", m_blend);
  SaveTrack(node, "Color", m_color);
  ClFrameEffect::Save(node);
}

void ClEffectColorBlend::ApplyToFrame(ClSceneRenderRequest* request) {
  if (!request || !request->frame) throw ClErrProgram();
  const double a = m_blend.GetValue(request->fraction);
  if (a == 0.0 || std::isnan(a)) return;
  ClBitmap& picture = request->frame->GetImage();
  FilterHolder<TPLCurveFilter> curves{TPLCreateCurveFilter(kCurveModeColor)};
  if (!curves.filter) throw ClErrOutOfMemory();
  if (curves.filter->SetColorBalance(m_color.GetColor(request->fraction)) != TPL_OK) return;
  if (a == 1.0) {
    (void)curves.filter->Apply(&picture, &picture);
    return;
  }
  const int weight = static_cast<int>(std::clamp(a, -kLargestBlend, kLargestBlend) * kWeightScale);
  if (picture.format == TPL_FORMAT_BGRA) {
    BlendCast(&picture, *curves.filter, weight);
    return;
  }
  // Other formats: the curves into a copy, then the library's mix.
  ImageHolder cast;
  if (TPLCreateImage(&cast.image, picture.width, picture.height, picture.format) != TPL_OK || !cast.image.pixels)
    throw ClErrOutOfMemory();
  if (curves.filter->Apply(&cast.image, &picture) != TPL_OK) return;
  if (weight >= 0 && weight <= TPL_WEIGHT_FULL) (void)TPLMixImages(&picture, &picture, &cast.image, weight, 0);
}

namespace {
// The curve filter's index of a B,G,R pixel.
inline unsigned CurveLuma(unsigned b, unsigned g, unsigned r) {
  return (7471 * b + 38470 * g + 19595 * r + 32768) >> 16;
}

// Inside the nominal range a mix never leaves 0..255; beyond it, saturates.
template <bool kSaturate>
void CastRows(TPLImage* frame, const int* keep, const int* castB, const int* castG, const int* castR) {
  constexpr int kShift = 12;
  auto out = [](int v) {
    if constexpr (kSaturate) v = v < 0 ? 0 : (v > 255 ? 255 : v);
    return static_cast<uint8_t>(v);
  };
  for (int y = 0; y < frame->height; ++y) {
    uint8_t* p = frame->pixels + static_cast<ptrdiff_t>(y) * frame->stride;
    for (int x = 0; x < frame->width; ++x, p += 4) {
      const unsigned l = CurveLuma(p[0], p[1], p[2]);
      p[0] = out((keep[p[0]] + castB[l]) >> kShift);
      p[1] = out((keep[p[1]] + castG[l]) >> kShift);
      p[2] = out((keep[p[2]] + castR[l]) >> kShift);
      // Alpha: the cast keeps the frame's, so the mix gives it back.
    }
  }
}
}  // namespace

void BlendCast(TPLImage* frame, const TPLCurveFilter& curves, int weight) {
  constexpr int kLevels = 256;
  // Both products of the mix by table: the frame's byte and the cast's
  // byte (the curves' entry for the pixel's luma), each times its weight.
  int keep[kLevels], castB[kLevels], castG[kLevels], castR[kLevels];
  const uint8_t *t0 = curves.GetTable(0), *t1 = curves.GetTable(1), *t2 = curves.GetTable(2);
  for (int v = 0; v < kLevels; ++v) {
    keep[v] = v * (TPL_WEIGHT_FULL - weight);
    castB[v] = t2[v] * weight;
    castG[v] = t1[v] * weight;
    castR[v] = t0[v] * weight;
  }
  if (weight >= 0 && weight <= TPL_WEIGHT_FULL)
    CastRows<false>(frame, keep, castB, castG, castR);
  else
    CastRows<true>(frame, keep, castB, castG, castR);
}
