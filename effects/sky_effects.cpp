/*
 * Lays moving textures over a scene picture: clouds in its sky, or two layers of snow. An effect
 * draws into the working pair chosen by Begin, and End converts the result back, so a successful
 * Begin needs an End. The cloud mask comes from the stored node or from Attach, which detects the
 * sky by colour and passes it through the project. It is then shaped to the working size and
 * cached with its horizon under one lock; a change of mask must drop that cache through
 * ReleaseCache. Offsets derive from the absolute scene time, so frames can be drawn in any order.
 */
#include "effects/sky_effects.h"

#include <algorithm>
#include <cmath>

#include "core/exception.h"
#include "core/store/store_node.h"
#include "imaging/bitmap.h"
#include "imaging/pixel_ops.h"
#include "imaging/tpl/blur_filter.h"
#include "media/res_image_thumb.h"
#include "media/resource_manager.h"
#include "show/image_access.h"
#include "show/project.h"
#include "show/scene.h"

namespace {

constexpr double kTicksPerSecond = static_cast<double>(ClTime::kTicksPerSecond);
// Used for motion values the node lacks; an effect that was never loaded starts from direction 0
// and speed 0.5 instead.
constexpr double kStoredDefault = 1.0;
// The scene picture is examined at this size when the sky mask is made.
constexpr int kSceneSampleSize = 2500;
// Sky: blue must stand out by the smallest row excess less 40 % of the
// spread to the mean excess, on pixels at least this bright.
constexpr double kSkySpreadShare = -0.4;
constexpr int kSkyBrightness = 100;
constexpr float kSkyBlur = 5.0f;
constexpr int kSmallestHorizonRows = 5;
constexpr uint32_t kOpaqueBlack = 0xFF000000u;

double Seconds(ClTime time) { return static_cast<double>(time.GetTicks()) / kTicksPerSecond; }

// The size of the map as it is held now (its aspect is what matters).
bool MapSize(ClResImagePrep* map, int& width, int& height) {
  ClMapView view(map, -1, -1, TPL_FORMAT_BGRA);
  if (!view.HasPixels()) return false;
  width = view.get()->width;
  height = view.get()->height;
  return true;
}

// The height of a map borrowed at the width, in its own aspect.
int HeightAtWidth(int width, int mapWidth, int mapHeight) {
  // Multiplied in 64 bits so that large sizes cannot overflow, then truncated: width 1920 with a
  // 1000 x 750 map gives 1440. A very flat map can give 0, which is why callers raise the result
  // to 1. mapWidth must not be 0.
  return static_cast<int>(static_cast<int64_t>(width) * mapHeight / mapWidth);
}

}  // namespace

// Uses the caller's pictures directly when they reach half the output size; otherwise it makes
// working images hw wide and converts just the visible part into them. The args are kept by
// pointer and read again in End, so they must live until then.
bool ClWorkingPictures::Begin(const ClSceneEffect::RenderArgs& args) {
  m_args = &args;
  TPLImage* target = args.target;
  const TPLImage* source = args.source;
  if (!target || !source || !target->pixels || !source->pixels) return false;
  if (target->width != source->width || target->height != source->height) return false;
  const int w = source->width, h = source->height;
  if (w <= 0 || h <= 0) return false;
  const int hw = TruncToInt(args.frameWidth / std::max(1.0, args.regionWidth)) / 2;
  const int hh = TruncToInt(args.frameHeight / std::max(1.0, args.regionHeight)) / 2;
  m_outerVisible = VisibleRect(w, h, args.regionX, args.regionY, args.regionWidth, args.regionHeight);
  if (w >= hw && h >= hh) {
    m_target = target;
    m_source = source;
    m_visible = m_outerVisible;
    m_enlarged = false;
    return true;
  }
  // Keeps the source's aspect: 400 x 300 with hw = 960 gives 300 * 960 / 400 = 720 rows.
  const int workHeight = static_cast<int>(static_cast<int64_t>(h) * hw / w);
  if (hw <= 0 || workHeight <= 0) return false;
  if (!m_workTarget.Create(hw, workHeight, TPL_FORMAT_BGRA) || !m_workSource.Create(hw, workHeight, TPL_FORMAT_BGRA))
    throw ClErrOutOfMemory();
  m_visible = VisibleRect(hw, workHeight, args.regionX, args.regionY, args.regionWidth, args.regionHeight);
  m_target = &m_workTarget.image;
  m_source = &m_workSource.image;
  m_enlarged = true;
  // An empty visible part still counts as success; the effects test the rectangle themselves and
  // End then does nothing.
  if (m_visible.IsEmpty() || m_outerVisible.IsEmpty()) return true;
  const TPLImage from =
      SubView(*source, m_outerVisible.x, m_outerVisible.y, m_outerVisible.width, m_outerVisible.height);
  TPLImage into = SubView(m_workSource.image, m_visible.x, m_visible.y, m_visible.width, m_visible.height);
  (void)TPLConvertImage(&into, &from);
  return true;
}

// Does nothing when the effect drew straight into the caller's target. Outside its visible part
// that target is not written here.
void ClWorkingPictures::End() {
  if (!m_enlarged || m_visible.IsEmpty() || m_outerVisible.IsEmpty()) return;
  const TPLImage from = SubView(m_workTarget.image, m_visible.x, m_visible.y, m_visible.width, m_visible.height);
  TPLImage into =
      SubView(*m_args->target, m_outerVisible.x, m_outerVisible.y, m_outerVisible.width, m_outerVisible.height);
  (void)TPLConvertImage(&into, &from);
}

// Clouds.

ClEffectClouds::ClEffectClouds(ClResourceManager* resources) : ClSceneEffectBase(resources), m_shaped(new Shaped) {}

// RenderPicture reports this object to the store through TouchEffect, so the store must forget it
// before the object goes away.
ClEffectClouds::~ClEffectClouds() {
  m_resources->ForgetEffect(this);
  m_shaped->Release();
}

// Reads into locals and moves them into the members only after the base class has loaded, so a
// node that yields 0 leaves motion, maps and cache as they were. A mask already held wins over the
// one in the node, which is then not read.
int ClEffectClouds::Load(CTAFStoreNode* node) {
  if (!node) return 0;
  ClEffectLoadGuard guard(m_resources);
  const double direction = node->GetDouble("Direction", kStoredDefault);
  const double speed = node->GetDouble("Speed", kStoredDefault);
  ClMapHolder cloud, mask;
  cloud.Load(m_resources, node, "CloudMap");
  // A mask is the project's own: the next save stores its bytes.
  if (!m_mask && mask.Load(m_resources, node, "Mask")) mask.get()->SetEmbedded();
  const int loaded = ClSceneEffectBase::Load(node);
  if (!loaded) return 0;
  m_direction = direction;
  m_speed = speed;
  m_cloudMap.Take(cloud);
  if (mask) m_mask.Take(mask);
  // The cache is matched by size alone and would otherwise go on showing the former mask.
  ReleaseCache();
  return loaded;
}

void ClEffectClouds::Save(CTAFStoreNode* node) {
  if (!node) return;
  node->SetDouble("Direction", m_direction);
  node->SetDouble("Speed", m_speed);
  m_cloudMap.Save(node, "CloudMap");
  m_mask.Held().Save(node, "Mask");
  ClSceneEffectBase::Save(node);
}

void ClEffectClouds::PrefetchResources() {
  if (m_cloudMap) m_resources->RequestBackgroundLoad(m_cloudMap.get());
  if (m_mask) m_resources->RequestBackgroundLoad(m_mask.get());
}

void ClEffectClouds::AdoptMask(ClResImagePrep* mask) {
  m_mask.Adopt(mask, m_mask.GetRotation());
  ReleaseCache();
}

// Works on BGRA pixels in two passes over the upper half: one measures how blue the rows are, the
// next marks pixels against the limit found. An odd height includes the middle row: 5 rows give
// half = 2 and rows = 3. Lower mask rows are not set here, yet the blur reads them, so the caller
// must clear them first.
void ClEffectClouds::DetectSky(const TPLImage& picture, TPLImage& mask) {
  const int n = picture.height, w = picture.width;
  const int half = n / 2;
  const int rows = n - half;
  if (rows <= 0 || w <= 0) return;
  // Blue less the stronger of red and green: B 200, G 150, R 120 gives 50, while grey gives 0.
  auto excessOf = [](const uint8_t* p) {
    const int rg = std::max(p[2], p[1]);
    return p[0] - rg;
  };
  int smallest = 0, sum = 0;
  for (int y = 0; y < rows; ++y) {
    const uint8_t* row = picture.pixels + static_cast<ptrdiff_t>(y) * picture.stride;
    int total = 0, count = 0;
    for (int x = 0; x < w; ++x) {
      const int excess = excessOf(row + x * 4);
      if (excess > 0) {
        total += excess;
        ++count;
      }
    }
    // The added 1 avoids a division by zero and gives 0 for a row without blue. Three pixels of
    // excess 40 give 120 / 4 = 30.
    const int m = total / (count + 1);
    smallest = y == 0 ? m : std::min(smallest, m);
    sum += m;
  }
  const int a = smallest;
  const int b = sum / std::max(1, half);
  // The share is negative, so the limit lies above the smallest row value: a = 10 and b = 60 give
  // 10 + 20 = 30. Where no row has any blue excess the limit is 0, and bright grey pixels pass
  // too.
  const int limit = a - static_cast<int>((b - a) * kSkySpreadShare);
  for (int y = 0; y < rows; ++y) {
    const uint8_t* row = picture.pixels + static_cast<ptrdiff_t>(y) * picture.stride;
    uint8_t* out = mask.pixels + static_cast<ptrdiff_t>(y) * mask.stride;
    for (int x = 0; x < w; ++x) {
      const uint8_t* p = row + x * 4;
      const int brightest = std::max({p[0], p[1], p[2]});
      out[x] = excessOf(p) >= limit && brightest >= kSkyBrightness ? 255 : 0;
    }
  }
  TPLBlurFilter* blur = TPLCreateBlurFilter();
  if (!blur) throw ClErrOutOfMemory();
  if (blur->SetGaussian(kSkyBlur, kSkyBlur) == TPL_OK) (void)blur->Apply(&mask, &mask);
  blur->Release();
}

// Makes the sky mask if none is held. A null scene or an existing mask counts as success; a
// missing image, cloud map or project gives 0 and leaves the effect without a mask. The scene is
// remembered in those cases too, because RebuildMask needs its project.
int ClEffectClouds::Attach(ClScene* scene) {
  if (scene) m_scene = scene;
  if (!scene || m_mask) return 1;
  ClResImageThumb* image = scene->GetImage();
  if (!image || !m_cloudMap) return 0;
  // Declared before the access object, so the image stays locked until that object is gone.
  ClResourceLock hold(image, nullptr);
  ClImageAccess access;
  access.Attach(scene);
  int standIn = 0;
  ClBitmap* picture = access.Open(kSceneSampleSize, &standIn);
  if (!picture || !picture->HasPixels() || picture->format != TPL_FORMAT_BGRA) return 0;
  ClOwnedImage cloud;
  {
    ClMapView map(m_cloudMap.get(), -1, -1, TPL_FORMAT_BGRA);
    if (!map.HasPixels()) return 0;
    if (!cloud.Create(map.get()->width, map.get()->height, TPL_FORMAT_BGRA)) throw ClErrOutOfMemory();
    (void)TPLCopyImage(&cloud.image, map.get());
  }
  ClBitmap out(picture->width, picture->height, TPL_FORMAT_GRAY);
  if (!out.HasPixels()) throw ClErrOutOfMemory();
  ClBitmapsFreedAtEnd freer{&out};
  // DetectSky marks only the upper half, so the rows below have to be black beforehand.
  out.Fill(kOpaqueBlack, TPL_COLOR_RGBA);
  DetectSky(*picture, out);
  ClProject* host = scene->GetProject();
  if (!host || !host->BuildCloudMask(picture, &cloud.image, &out, m_direction, m_speed)) return 0;
  ClResImagePrep* mask = m_resources->CreatePrepImage(&out, nullptr);
  if (!mask) return 0;
  mask->SetEmbedded();
  // The image's rotation is recorded with the mask, giving OnSceneImageChanged a state to turn it
  // from.
  m_mask.Adopt(mask, scene->GetImageRotation());
  ReleaseCache();
  return 1;
}

// Starts from the present mask instead of the scene picture, hence the null first argument to the
// host, and applies the current direction and speed. m_scene is a plain pointer kept by Attach, so
// that scene must still exist. If a needed picture or the project is absent, the present mask
// stays.
void ClEffectClouds::RebuildMask() {
  if (!m_cloudMap || !m_mask || !m_scene) return;
  ClProject* host = m_scene->GetProject();
  if (!host) return;
  // Both pictures at their stored sizes, whatever size the frames use.
  ClBitmap picture = StoredPicture(m_mask.get(), TPL_FORMAT_GRAY);
  ClBitmap cloud = StoredPicture(m_cloudMap.get(), TPL_FORMAT_BGRA);
  ClBitmapsFreedAtEnd freer{&picture, &cloud};
  if (!picture.HasPixels() || !cloud.HasPixels()) return;
  // The mask is both what the host starts from and what it writes.
  (void)host->BuildCloudMask(nullptr, &cloud, &picture, m_direction, m_speed);
  ClResImagePrep* rebuilt = MaskLike(m_resources, &picture, m_mask.get());
  if (!rebuilt) return;
  m_mask.Replace(rebuilt);
  ReleaseCache();
}

void ClEffectClouds::MarkEmbedded() {
  m_cloudMap.MarkEmbedded();
  m_mask.MarkEmbedded();
}

void ClEffectClouds::OnSceneImageChanged(ClScene* scene) {
  if (!scene) return;
  if (m_mask.TurnTo(m_resources, scene->GetImageRotation())) ReleaseCache();
}

// An empty Shaped stands for no cache, which spares the other methods a null test. A renderer that
// already took the former object holds its own reference and can finish with it.
void ClEffectClouds::ReleaseCache() {
  ClAutoLock lock(m_lock);
  if (m_shaped->picture.image.width == 0 && m_shaped->picture.image.height == 0) return;
  m_shaped->Release();
  m_shaped = new Shaped;
}

double ClEffectClouds::GetHorizon() {
  ClAutoLock lock(m_lock);
  return m_horizon;
}

// Finds the lowest row with any sky, limits it by the cloud map's height, copies the upper two
// thirds and fades the last third. Rows from a downward are not written, so shaped must arrive
// zeroed and at the mask's size. With 600 rows, lowest = 300 and cloudHeight = 400, the horizon is
// 0.5, a = 300 and i0 = 200.
void ClEffectClouds::ShapeMask(const TPLImage& mask, int cloudHeight, TPLImage& shaped, double& horizon) {
  const int w = mask.width, h = mask.height;
  int lowest = -1;
  for (int y = h - 1; y >= 0 && lowest < 0; --y) {
    const uint8_t* row = mask.pixels + static_cast<ptrdiff_t>(y) * mask.stride;
    for (int x = 0; x < w; ++x)
      if (row[x]) {
        lowest = y;
        break;
      }
  }
  // An empty mask leaves lowest at -1; the horizon is then just below 0 and RenderPicture draws no
  // clouds.
  horizon = std::min(static_cast<double>(lowest) / h, static_cast<double>(cloudHeight) / h);
  const int a = std::min(h, std::max(kSmallestHorizonRows, TruncToInt(horizon * h)));
  const int i0 = a == h ? h : 2 * a / 3;
  for (int y = 0; y < std::min(i0, h); ++y)
    std::copy_n(mask.pixels + static_cast<ptrdiff_t>(y) * mask.stride, w,
                shaped.pixels + static_cast<ptrdiff_t>(y) * shaped.stride);
  for (int y = i0; y < a; ++y) {
    const double g = static_cast<double>(y - i0) / (a - i0);
    // Falls smoothly from 1 at i0 toward 0 at a. In the example above, row 250 has g = 0.5 and
    // fade = 0.75 * 0.75 = 0.5625, so a mask value of 200 becomes 112.
    const double fade = (1 - g * g) * (1 - g * g);
    const uint8_t* from = mask.pixels + static_cast<ptrdiff_t>(y) * mask.stride;
    uint8_t* to = shaped.pixels + static_cast<ptrdiff_t>(y) * shaped.stride;
    for (int x = 0; x < w; ++x) to[x] = static_cast<uint8_t>(fade * from[x]);
  }
}

// Hands out the shaped mask with a reference the caller must release; the cache keeps one of its
// own. The lock is held throughout, so simultaneous callers of one size build it once.
ClEffectClouds::Shaped* ClEffectClouds::TakeShaped(int width, int height, int cloudHeight) {
  ClAutoLock lock(m_lock);
  const TPLImage& held = m_shaped->picture.image;
  if (held.pixels && held.width == width && held.height == height) {
    m_shaped->AddRef();
    return m_shaped;
  }
  Shaped* shaped = new Shaped;
  // A failure must neither leak the new object nor lose the cached one, which is replaced only
  // once the shape is complete.
  try {
    if (!shaped->picture.Create(width, height, TPL_FORMAT_GRAY)) throw ClErrOutOfMemory();
    (void)TPLFillImage(&shaped->picture.image, 0, TPL_COLOR_GRAY);
    ClMapView mask(m_mask.get(), width, height, TPL_FORMAT_GRAY);
    if (mask.HasPixels()) ShapeMask(*mask.get(), cloudHeight, shaped->picture.image, m_horizon);
  } catch (...) {
    shaped->Release();
    throw;
  }
  m_shaped->Release();
  m_shaped = shaped;
  m_shaped->AddRef();
  return m_shaped;
}

// Copies the picture from the horizon row down and composites the tiled clouds into the rows above
// it through the shaped mask. If Begin refuses the pictures, the target is left untouched.
void ClEffectClouds::RenderPicture(const RenderArgs& args) {
  ClWorkingPictures work;
  if (!work.Begin(args)) return;
  TPLImage* target = work.Target();
  const TPLImage* source = work.Source();
  const ClRect& visible = work.Visible();
  const int w = source->width, h = source->height;
  int mapWidth = 0, mapHeight = 0;
  if (!m_cloudMap || !m_mask || !MapSize(m_cloudMap.get(), mapWidth, mapHeight)) {
    // Nothing to draw with: the plain visible picture.
    if (!visible.IsEmpty()) {
      TPLImage into = SubView(*target, visible.x, visible.y, visible.width, visible.height);
      const TPLImage from = SubView(*source, visible.x, visible.y, visible.width, visible.height);
      (void)TPLConvertImage(&into, &from);
    }
    work.End();
    return;
  }
  m_cloudMap.get()->SetReprepare(true);
  m_mask.get()->SetReprepare(true);
  const int kh = std::max(1, HeightAtWidth(w, mapWidth, mapHeight));
  ClMapView cloud(m_cloudMap.get(), w, kh, TPL_FORMAT_BGRA);
  m_resources->TouchEffect(this);
  Shaped* shaped = TakeShaped(w, h, kh);
  struct Releaser {
    Shaped* held;
    ~Releaser() { held->Release(); }
  } releaser{shaped};
  double horizon = GetHorizon();

  const double s = Seconds(args.sceneTime);
  const double distance = s * m_speed;
  // Motion counts in map sizes: at direction 0, speed 0.5 and frameScale 1, three seconds give dx
  // = -1.5, so a map 800 wide is shifted by -1200 before wrapping.
  const double dx = -std::cos(m_direction) * distance / args.frameScale;
  const double dy = std::sin(m_direction) * distance;
  if (!visible.IsEmpty() && cloud.HasPixels()) {
    const TPLImage* k = cloud.get();
    horizon = std::min(horizon, static_cast<double>(k->height) / h);
    const int ox = WrapOffset(k->width * dx, k->width);
    const int oy = WrapOffset(k->height * dy, k->height);
    // The first row without clouds, kept inside the visible part. With h = 600, horizon 0.5 and
    // visible rows 350 to 599 it is 350: the sky rectangle is empty and the whole visible part is
    // copied.
    const int z = std::clamp(TruncToInt(h * horizon), visible.y, visible.y + visible.height);
    if (z < visible.y + visible.height) {
      TPLImage into = SubView(*target, visible.x, z, visible.width, visible.y + visible.height - z);
      const TPLImage from = SubView(*source, visible.x, z, visible.width, visible.y + visible.height - z);
      (void)TPLConvertImage(&into, &from);
    }
    const ClRect sky{visible.x, visible.y, visible.width, z - visible.y};
    CompositeTiled(target, source, &shaped->picture.image, sky, k, ox, oy);
  } else if (!visible.IsEmpty()) {
    TPLImage into = SubView(*target, visible.x, visible.y, visible.width, visible.height);
    const TPLImage from = SubView(*source, visible.x, visible.y, visible.width, visible.height);
    (void)TPLConvertImage(&into, &from);
  }
  work.End();
}

// Snow.

ClEffectSnow::ClEffectSnow(ClResourceManager* resources) : ClSceneEffectBase(resources) {}

// As with the clouds, members change only after the reading has succeeded. One missing picture is
// accepted: RenderPicture skips that layer, while IsReady stays 0.
int ClEffectSnow::Load(CTAFStoreNode* node) {
  if (!node) return 0;
  ClEffectLoadGuard guard(m_resources);
  const double directionA = node->GetDouble("DirectionA", kStoredDefault);
  const double directionB = node->GetDouble("DirectionB", kStoredDefault);
  const double speedA = node->GetDouble("SpeedA", kStoredDefault);
  const double speedB = node->GetDouble("SpeedB", kStoredDefault);
  ClMapHolder a, b;
  a.Load(m_resources, node, "SnowMapA");
  b.Load(m_resources, node, "SnowMapB");
  // Two layers of one picture (or of none) are no snow.
  if (a.get() == b.get()) return 0;
  const int loaded = ClSceneEffectBase::Load(node);
  if (!loaded) return 0;
  m_directionA = directionA;
  m_directionB = directionB;
  m_speedA = speedA;
  m_speedB = speedB;
  m_mapA.Take(a);
  m_mapB.Take(b);
  return loaded;
}

void ClEffectSnow::Save(CTAFStoreNode* node) {
  if (!node) return;
  node->SetDouble("DirectionA", m_directionA);
  node->SetDouble("DirectionB", m_directionB);
  node->SetDouble("SpeedA", m_speedA);
  node->SetDouble("SpeedB", m_speedB);
  m_mapA.Save(node, "SnowMapA");
  m_mapB.Save(node, "SnowMapB");
  ClSceneEffectBase::Save(node);
}

void ClEffectSnow::PrefetchResources() {
  if (m_mapA) m_resources->RequestBackgroundLoad(m_mapA.get());
  if (m_mapB) m_resources->RequestBackgroundLoad(m_mapB.get());
}

void ClEffectSnow::MarkEmbedded() {
  m_mapA.MarkEmbedded();
  m_mapB.MarkEmbedded();
}

// Opens the scene image and both maps once and keeps nothing: the lock and each view end with
// their own statement. Absent pictures do not change the result.
int ClEffectSnow::Attach(ClScene* scene) {
  if (!scene) return 1;
  if (ClResImageThumb* image = scene->GetImage()) ClResourceLock hold(image, nullptr);
  for (ClResImagePrep* map : {m_mapA.get(), m_mapB.get()}) {
    if (map) ClMapView view(map, -1, -1, TPL_FORMAT_BGRA);
  }
  return 1;
}

// Copies the visible picture first, then lays layer A and layer B over it in that order, so B
// covers A. A layer whose map has no pixels is skipped and the other is still drawn.
void ClEffectSnow::RenderPicture(const RenderArgs& args) {
  ClWorkingPictures work;
  if (!work.Begin(args)) return;
  TPLImage* target = work.Target();
  const TPLImage* source = work.Source();
  const ClRect& visible = work.Visible();
  const int w = source->width, h = source->height;
  if (!visible.IsEmpty()) {
    TPLImage into = SubView(*target, visible.x, visible.y, visible.width, visible.height);
    const TPLImage from = SubView(*source, visible.x, visible.y, visible.width, visible.height);
    (void)TPLConvertImage(&into, &from);
  }
  const double s = Seconds(args.sceneTime);
  struct Layer {
    ClResImagePrep* map;
    double direction, speed;
  };
  for (const Layer& layer :
       {Layer{m_mapA.get(), m_directionA, m_speedA}, Layer{m_mapB.get(), m_directionB, m_speedB}}) {
    int mapWidth = 0, mapHeight = 0;
    if (visible.IsEmpty() || !layer.map || !MapSize(layer.map, mapWidth, mapHeight)) continue;
    ClMapView view(layer.map, w, std::max(1, HeightAtWidth(w, mapWidth, mapHeight)), TPL_FORMAT_BGRA);
    if (!view.HasPixels()) continue;
    const TPLImage* map = view.get();
    const double distance = s * layer.speed;
    // The factor w / h makes a speed of 1 one picture width per second both ways.
    const double dx = -std::cos(layer.direction) * distance / args.frameScale;
    // For an 800 x 600 picture, distance 1 and a sine of 1, dy is 1.333 and h * dy is 800 rows, as
    // many pixels as a sideways move covers at frameScale 1.
    const double dy = std::sin(layer.direction) * distance * w / h;
    const int ox = WrapOffset(std::round(w * dx), map->width);
    const int oy = WrapOffset(std::round(h * dy), map->height);
    AlphaOverTiled(target, visible, map, ox, oy);
  }
  work.End();
}
