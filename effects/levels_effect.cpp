#include "effects/levels_effect.h"

#include <algorithm>

#include "core/exception.h"
#include "core/store/store_node.h"
#include "effects/effect_pictures.h"
#include "imaging/bitmap.h"
#include "imaging/pixel_ops.h"
#include "imaging/tpl/blur_filter.h"
#include "imaging/tpl/histogram.h"
#include "imaging/tpl/levels_filter.h"
#include "media/resource_manager.h"
#include "show/scene.h"

namespace {

// A level takes part in the dark-to-bright range when at least this share of
// the picture has it.
constexpr double kLevelShare = 0.025;
constexpr int kLevelCount = 256;
constexpr int kMaskShrink = 4;
// The quarter-size mask is blurred by this fraction of the longer side, at
// most kMaxMaskBlur; the full-size mask once more by kFinalBlur.
constexpr float kMaskBlurPerPixel = 0.016276043f;
constexpr float kMaxMaskBlur = 25.0f;
constexpr float kSmallestBlur = 0.5f;
constexpr float kFinalBlur = 4.0f;
constexpr double kTableGain = 100.0;

template <class Track>
void LoadExisting(CTAFStoreNode* node, const char* name, Track& track) {
  CTAFStoreNode* child = node->OpenChild(name);
  track.Load(child);
  if (child) child->Release();
}

template <class Track>
bool SaveWithKeys(CTAFStoreNode* node, const char* name, Track& track) {
  if (track.GetKeyCount() == 0) return true;
  CTAFStoreNode* child = node->OpenOrCreateChild(name);
  if (!child) return false;
  const bool saved = track.Save(child) != 0;
  child->Release();
  return saved;
}

struct BlurHolder {
  TPLBlurFilter* filter = TPLCreateBlurFilter();
  ~BlurHolder() {
    if (filter) filter->Release();
  }
};

}  // namespace

ClEffectLevels::ClEffectLevels(ClResourceManager* resources) : ClSceneEffectBase(resources) {
  m_limit.SetStaticValue(0.0);
  m_factor.SetStaticValue(0.0);
  m_color.SetStaticValue(ClVector3{1.0, 1.0, 1.0});
}

ClEffectLevels::~ClEffectLevels() {
  m_resources->ForgetEffect(this);
  FreeMask();
}

int ClEffectLevels::Load(CTAFStoreNode* node) {
  if (!node) return 0;
  LoadExisting(node, "Limit", m_limit);
  LoadExisting(node, "Factor", m_factor);
  LoadExisting(node, "Color", m_color);
  {
    ClAutoLock lock(m_lock);
    m_levelsComputed = false;
    m_low = m_high = 0;
  }
  return ClSceneEffectBase::Load(node);
}

void ClEffectLevels::Save(CTAFStoreNode* node) {
  if (!node) return;
  if (!SaveWithKeys(node, "Limit", m_limit) || !SaveWithKeys(node, "Factor", m_factor) ||
      !SaveWithKeys(node, "Color", m_color))
    return;
  ClSceneEffectBase::Save(node);
}

int ClEffectLevels::Attach(ClScene* scene) {
  if (!scene) return 0;
  m_scene = scene;
  return 1;
}

void ClEffectLevels::OnSceneImageChanged(ClScene* scene) {
  (void)scene;
  {
    ClAutoLock lock(m_lock);
    m_levelsComputed = false;
    m_low = m_high = 0;
  }
  ReleaseCache();
}

void ClEffectLevels::ReleaseCache() {
  ClAutoLock lock(m_lock);
  FreeMask();
}

void ClEffectLevels::FreeMask() {
  if (m_mask.pixels) (void)TPLFreeImage(&m_mask);
  m_mask = TPLImage{};
}

void ClEffectLevels::GetLevels(int& low, int& high) {
  ClAutoLock lock(m_lock);
  low = m_low;
  high = m_high;
}

int ClEffectLevels::GetThreshold(double limit) {
  ClAutoLock lock(m_lock);
  return static_cast<int>(m_low + (m_high - m_low) * limit);
}

void ClEffectLevels::MeasureLevels(const TPLImage& source) {
  TPLHistogram* histogram = TPLCreateHistogram();
  if (!histogram) throw ClErrOutOfMemory();
  const int r = histogram->Accumulate(&source, TPL_HISTOGRAM_LUMA);
  if (r != TPL_OK) {
    histogram->Release();
    return;
  }
  uint64_t total = 0;
  for (int v = 0; v < kLevelCount; ++v) total += histogram->GetCount(v);
  const double needed = static_cast<double>(total) * kLevelShare;
  int low = -1, high = -1;
  for (int v = 0; v < kLevelCount; ++v) {
    if (histogram->GetCount(v) >= needed) {
      if (low < 0) low = v;
      high = v;
    }
  }
  histogram->Release();
  m_low = low < 0 ? 0 : low;
  m_high = high < 0 ? kLevelCount - 1 : high;
  m_levelsComputed = true;
  ++m_levelMeasures;
  FreeMask();
}

bool ClEffectLevels::BuildMask(const TPLImage& source, double limit, double factor, bool draft) {
  const int w = source.width, h = source.height;
  const int threshold = static_cast<int>(m_low + (m_high - m_low) * limit);
  uint8_t table[kLevelCount] = {};
  for (int k = 0; threshold + k < kLevelCount; ++k) {
    if (threshold + k < 0) continue;
    table[threshold + k] = static_cast<uint8_t>(std::min(255, static_cast<int>(k * factor * kTableGain + 0.5)));
  }
  ClOwnedImage quarter;
  if (!quarter.Create(w / kMaskShrink, h / kMaskShrink, TPL_FORMAT_GRAY)) throw ClErrOutOfMemory();
  if (TPLConvertImage(&quarter.image, &source) != TPL_OK) return false;
  TPLLevelsFilter* levels = TPLCreateLevelsFilter();
  if (!levels) return false;
  int r = levels->ComposeTable(table);
  if (r == TPL_OK) r = levels->Apply(&quarter.image, &quarter.image);
  levels->Release();
  if (r != TPL_OK) return false;
  BlurHolder blur;
  if (!blur.filter) return false;
  const float radius = std::min(static_cast<float>(std::max(w, h)) * kMaskBlurPerPixel, kMaxMaskBlur);
  if (radius > kSmallestBlur) {
    if (blur.filter->SetRadius(radius) != TPL_OK || blur.filter->Apply(&quarter.image, &quarter.image) != TPL_OK)
      return false;
  }
  if (!m_mask.pixels) {
    if (TPLCreateImage(&m_mask, w, h, TPL_FORMAT_GRAY) != TPL_OK || !m_mask.pixels) {
      m_mask = TPLImage{};
      throw ClErrOutOfMemory();
    }
  }
  if (TPLConvertImage(&m_mask, &quarter.image) != TPL_OK) {
    FreeMask();
    return false;
  }
  if (!draft) {
    if (blur.filter->SetRadius(kFinalBlur) != TPL_OK || blur.filter->Apply(&m_mask, &m_mask) != TPL_OK) {
      FreeMask();
      return false;
    }
  }
  m_cachedLimit = limit;
  m_cachedFactor = factor;
  ++m_maskBuilds;
  return true;
}

void ClEffectLevels::RenderPicture(const RenderArgs& args) {
  if (!args.target || !args.source || !args.target->pixels || !args.source->pixels) return;
  const TPLImage& source = *args.source;
  TPLImage& target = *args.target;
  m_resources->TouchEffect(this);
  double t = 0.0;
  if (m_scene) {
    const double duration = static_cast<double>(m_scene->GetDuration().GetTicks());
    if (duration > 0) t = static_cast<double>(args.sceneTime.GetTicks()) / duration;
  }
  const double limit = std::clamp(m_limit.GetValue(t), 0.0, 1.0);
  const double factor = std::clamp(m_factor.GetValue(t), 0.0, 1.0);
  const int w = source.width, h = source.height;

  ClAutoLock lock(m_lock);
  // Too small a picture for a quarter-size mask: the plain picture.
  if (w < kMaskShrink || h < kMaskShrink) {
    (void)TPLConvertImage(&target, &source);
    return;
  }
  if (!m_levelsComputed) MeasureLevels(source);
  const bool reuse =
      m_mask.pixels && limit == m_cachedLimit && factor == m_cachedFactor && m_mask.width >= w && m_mask.height >= h;
  if (!reuse) {
    if (m_mask.pixels && (m_mask.width != w || m_mask.height != h)) FreeMask();
    // The draft flag of the frame reaches the effect as its option.
    if (!BuildMask(source, limit, factor, args.effectOption != 0)) return;
  }
  if (m_mask.width != w || m_mask.height != h) {
    TPLImage scaled{};
    if (TPLCreateImage(&scaled, w, h, TPL_FORMAT_GRAY) != TPL_OK || !scaled.pixels) throw ClErrOutOfMemory();
    (void)TPLConvertImage(&scaled, &m_mask);
    FreeMask();
    m_mask = scaled;
  }
  int x = TruncToInt(w * args.regionX - 1), y = TruncToInt(h * args.regionY - 1);
  int rw = TruncToInt(w * args.regionWidth + 3.5), rh = TruncToInt(h * args.regionHeight + 3.5);
  x = std::max(x, 0);
  y = std::max(y, 0);
  rw = std::min(rw, m_mask.width - x);
  rh = std::min(rh, m_mask.height - y);
  if (rw < 1 || rh < 1) {
    (void)TPLConvertImage(&target, &source);
    return;
  }
  // The picture is copied around the visible region and copied and tinted
  // in one pass inside it.
  auto copy = [&](int cx, int cy, int cw, int ch) {
    if (cw < 1 || ch < 1) return;
    TPLImage into = SubView(target, cx, cy, cw, ch);
    const TPLImage from = SubView(source, cx, cy, cw, ch);
    (void)TPLConvertImage(&into, &from);
  };
  copy(0, 0, w, y);
  copy(0, y + rh, w, h - y - rh);
  copy(0, y, x, rh);
  copy(x + rw, y, w - x - rw, rh);
  TPLImage picture = SubView(target, x, y, rw, rh);
  const TPLImage from = SubView(source, x, y, rw, rh);
  const TPLImage mask = SubView(m_mask, x, y, rw, rh);
  (void)TintThroughMaskOpaqueFrom(&picture, &from, &mask, ClRgb(m_color.GetColor(t)));
}
