/*
 * Draws a drifting grey light texture over the marked areas of a scene picture and copies the rest
 * through unchanged. Load fills the light, mask and bump maps from a node; when no mask was
 * stored, Attach has the scene's project build one from the light and bump maps. The box in m_box
 * bounds the mask's nonzero pixels in fractions of the picture and is found again when the mask
 * changes. RenderPicture narrows the light pass to that box and takes the texture position from
 * GetLightOffsets.
 */
#include "effects/bump_effect.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "core/exception.h"
#include "core/store/store_node.h"
#include "imaging/bitmap.h"
#include "imaging/pixel_ops.h"
#include "media/res_image_thumb.h"
#include "media/resource_manager.h"
#include "show/image_access.h"
#include "show/project.h"
#include "show/scene.h"

namespace {

constexpr double kQuarterPi = 0.7853981635;
constexpr double kStoredDefault = 1.0;
constexpr double kTicksPerSecond = static_cast<double>(ClTime::kTicksPerSecond);
constexpr int kSceneSampleSize = 2500;
// The light map is an eighth of the picture's width on a side.
constexpr double kLightShare = 0.125;
// The integer form of kLightShare; the two must change together, since the tile size uses this one
// and the drift distance the other.
constexpr int kLightDivisor = 8;
constexpr uint32_t kOpaqueBlack = 0xFF000000u;

}  // namespace

ClEffectBumpLight::ClEffectBumpLight(ClResourceManager* resources) : ClSceneEffectBase(resources) {
  m_direction.SetStaticValue(kQuarterPi);
}

int ClEffectBumpLight::Load(CTAFStoreNode* node) {
  if (!node) return 0;
  ClEffectLoadGuard guard(m_resources);
  const double cycle = node->GetDouble("Cycle", kStoredDefault);
  const double speed = node->GetDouble("Speed", kStoredDefault);
  // Loaded into local holders first: a throw or a failed base load gives the uses back and leaves
  // the effect's own maps, cycle and speed as they were.
  ClMapHolder light, mask, bump;
  if (!light.Load(m_resources, node, "LightMap")) throw ClErrConfiguration();
  // A mask already held wins over the stored one. A missing mask is fine, as Attach can build it,
  // while a missing light or bump map throws.
  if (!m_mask && mask.Load(m_resources, node, "Mask")) {
    mask.get()->SetEmbedded();
  }
  if (!bump.Load(m_resources, node, "BumpMap")) throw ClErrConfiguration();
  const int loaded = ClSceneEffectBase::Load(node);
  if (!loaded) return 0;
  {
    CTAFNodeRef direction(node->OpenChild("Direction"));
    if (direction) m_direction.Load(direction.get());
  }
  m_cycle = cycle;
  m_speed = speed;
  m_lightMap.Take(light);
  m_bumpMap.Take(bump);
  if (mask) {
    m_mask.Take(mask);
    UpdateMaskBox();
  }
  return loaded;
}

void ClEffectBumpLight::Save(CTAFStoreNode* node) {
  if (!node) return;
  {
    CTAFNodeRef direction(node->CreateKey("Direction"));
    if (direction) m_direction.Save(direction.get());
  }
  node->SetDouble("Cycle", m_cycle);
  node->SetDouble("Speed", m_speed);
  if (!m_lightMap.Save(node, "LightMap") || !m_mask.Held().Save(node, "Mask") || !m_bumpMap.Save(node, "BumpMap"))
    return;
  ClSceneEffectBase::Save(node);
}

void ClEffectBumpLight::PrefetchResources() {
  for (ClResImagePrep* map : {m_lightMap.get(), m_mask.get(), m_bumpMap.get()})
    if (map) m_resources->RequestBackgroundLoad(map);
}

void ClEffectBumpLight::UpdateMaskBox() {
  // Starts from the whole picture (0, 0, 1, 1), so an early return below leaves a box that cuts
  // off no marked pixel.
  m_box = ClMaskBox{};
  if (!m_mask) return;
  // From the picture as stored: the held copy may be scaled for a frame.
  ClBitmap copy;
  m_mask.get()->LoadCopy(copy);
  ClBitmapsFreedAtEnd freer{&copy};
  if (!copy.HasPixels()) return;
  ClBitmap grey(copy.width, copy.height, TPL_FORMAT_GRAY);
  ClBitmapsFreedAtEnd greyFreer{&grey};
  if (grey.HasPixels() && TPLConvertImage(&grey, &copy) == TPL_OK) m_box = FindMaskBox(grey);
}

int ClEffectBumpLight::Attach(ClScene* scene) {
  if (scene) m_scene = scene;
  if (!scene || m_mask) return 1;
  ClResImageThumb* image = scene->GetImage();
  ClProject* host = scene->GetProject();
  if (!image || !host || !m_lightMap) return 0;
  ClResourceLock hold(image, nullptr);
  ClImageAccess access;
  access.Attach(scene);
  int standIn = 0;
  ClBitmap* picture = access.Open(kSceneSampleSize, &standIn);
  if (!picture || !picture->HasPixels()) return 0;
  // Rounded to the nearest pixel and at least 1: a picture 1004 wide gives 125.5 + 0.5, so a light
  // of 126 x 126.
  const int n = std::max(1, static_cast<int>(picture->width * kLightShare + 0.5));
  ClOwnedImage light;
  if (!light.Create(n, n, TPL_FORMAT_GRAY)) throw ClErrOutOfMemory();
  {
    ClMapView map(m_lightMap.get(), n, n, TPL_FORMAT_GRAY);
    if (map.HasPixels()) (void)TPLConvertImage(&light.image, map.get());
  }
  ClMapView bump(m_bumpMap.get(), n, n, TPL_FORMAT_GRAY);
  ClBitmap out(picture->width, picture->height, TPL_FORMAT_GRAY);
  if (!out.HasPixels()) throw ClErrOutOfMemory();
  ClBitmapsFreedAtEnd freer{&out};
  // Starts all black, so pixels the host leaves alone count as unmarked in FindMaskBox.
  out.Fill(kOpaqueBlack, TPL_COLOR_RGBA);
  if (!host->BuildBumpMask(picture, &light.image, &out, bump.get(), &m_direction, m_cycle, m_speed)) return 0;
  m_box = FindMaskBox(out);
  ClResImagePrep* mask = m_resources->CreatePrepImage(&out, nullptr);
  if (!mask) return 0;
  mask->SetEmbedded();
  // Takes over the use from CreatePrepImage and records the rotation the picture had, from which
  // later turns are reckoned.
  m_mask.Adopt(mask, scene->GetImageRotation());
  return 1;
}

void ClEffectBumpLight::RebuildMask() {
  if (!m_lightMap || !m_mask || !m_scene) return;
  ClProject* host = m_scene->GetProject();
  if (!host) return;
  // Every picture at its stored size, whatever size the frames use.
  ClBitmap picture = StoredPicture(m_mask.get(), TPL_FORMAT_GRAY);
  ClBitmap light = StoredPicture(m_lightMap.get(), TPL_FORMAT_GRAY);
  ClBitmap bump = StoredPicture(m_bumpMap.get(), TPL_FORMAT_GRAY);
  ClBitmapsFreedAtEnd freer{&picture, &light, &bump};
  if (!picture.HasPixels() || !light.HasPixels()) return;
  // The mask is both what the host starts from and what it writes.
  (void)host->BuildBumpMask(nullptr, &light, &picture, bump.HasPixels() ? &bump : nullptr, &m_direction, m_cycle,
                            m_speed);
  ClResImagePrep* rebuilt = MaskLike(m_resources, &picture, m_mask.get());
  if (!rebuilt) return;
  m_mask.Replace(rebuilt);
  m_box = FindMaskBox(picture);
}

void ClEffectBumpLight::MarkEmbedded() {
  m_lightMap.MarkEmbedded();
  m_mask.MarkEmbedded();
  m_bumpMap.MarkEmbedded();
}

void ClEffectBumpLight::OnSceneImageChanged(ClScene* scene) {
  if (!scene) return;
  // A turn moves the marked area, so the box is found again, but only when TurnTo really changed
  // the mask.
  if (m_mask.TurnTo(m_resources, scene->GetImageRotation())) UpdateMaskBox();
}

void ClEffectBumpLight::GetLightOffsets(double seconds, int width, double scale, int x0, int y0, int& ox, int& oy) {
  const int n = width / kLightDivisor;
  double phase = 0.0;
  if (m_cycle > 0) {
    const double cycles = seconds / m_cycle;
    // Only the fraction of the current cycle counts: at 5 seconds with a cycle of 2, 2.5 gives
    // phase 0.5. A cycle of 0 or less keeps phase 0.
    phase = cycles - std::trunc(cycles);
  }
  const double angle = m_direction.GetValue(phase);
  // For width 800, speed 1 and 2 seconds this is (2 + 1) * 800 * 0.125 = 300. At an angle of a
  // quarter pi and scale 1, 212.6 wraps to 12 in a tile of 100, and x0 = 159 then gives ox = 71.
  const double d = (seconds * m_speed + 1) * width * kLightShare;
  ox = n > 0 ? (WrapOffset(std::sin(angle) * d / scale + 0.5, n) + x0) % n : 0;
  oy = n > 0 ? (WrapOffset(std::cos(angle) * d + 0.5, n) + y0) % n : 0;
}

void ClEffectBumpLight::RenderPicture(const RenderArgs& args) {
  if (!args.target || !args.source || !args.target->pixels || !args.source->pixels) return;
  const TPLImage& source = *args.source;
  TPLImage& target = *args.target;
  const int w = source.width, h = source.height;
  if (target.width != w || target.height != h || w <= 0 || h <= 0) return;
  int x0 = std::max(0, TruncToInt(w * args.regionX - 1));
  int y0 = std::max(0, TruncToInt(h * args.regionY - 1));
  int x1 = std::min(w, TruncToInt(w * (args.regionX + args.regionWidth) + 3.5));
  int y1 = std::min(h, TruncToInt(h * (args.regionY + args.regionHeight) + 3.5));
  if (x1 - x0 < 1 || y1 - y0 < 1) return;
  // Kept before the corners shrink to the mask's box, because the plain copies must still fill the
  // whole visible area.
  const ClRect visible{x0, y0, x1 - x0, y1 - y0};
  auto copy = [&](int x, int y, int width, int height) {
    if (width < 1 || height < 1) return;
    TPLImage into = SubView(target, x, y, width, height);
    const TPLImage from = SubView(source, x, y, width, height);
    (void)TPLConvertImage(&into, &from);
  };
  // An empty mask has left 1 and width -1, so x0 is at least w - 1 while x1 is at most 3; for any
  // w that gives a light tile the box is then empty and the plain copy runs.
  x0 = std::max(x0, TruncToInt(w * m_box.left - 1));
  y0 = std::max(y0, TruncToInt(h * m_box.top - 1));
  x1 = std::min(x1, TruncToInt(w * (m_box.left + m_box.width) + 3.5));
  y1 = std::min(y1, TruncToInt(h * (m_box.top + m_box.height) + 3.5));
  const int n = w / kLightDivisor;
  // Too narrow a picture for a light texture, or nothing marked: the plain copy.
  std::unique_ptr<ClMapView> light, mask;
  if (x1 - x0 >= 1 && y1 - y0 >= 1 && n >= 1 && m_lightMap && m_mask) {
    light = std::make_unique<ClMapView>(m_lightMap.get(), n, n, TPL_FORMAT_GRAY);
    // Borrowed at the frame's size, so mask and picture share pixel coordinates.
    mask = std::make_unique<ClMapView>(m_mask.get(), w, h, TPL_FORMAT_GRAY);
  }
  // The mask view is made together with the light view, so testing light first also guards the
  // mask pointer.
  if (!light || !light->HasPixels() || !mask->HasPixels()) {
    copy(visible.x, visible.y, visible.width, visible.height);
    return;
  }
  // The light pass writes the box from the source: only the rest is copied.
  const int right = visible.x + visible.width, bottom = visible.y + visible.height;
  // Four strips around the box: full-width ones above and below, then left and right at the box's
  // height. Empty strips are skipped by copy.
  copy(visible.x, visible.y, visible.width, y0 - visible.y);
  copy(visible.x, y1, visible.width, bottom - y1);
  copy(visible.x, y0, x0 - visible.x, y1 - y0);
  copy(x1, y0, right - x1, y1 - y0);
  int ox = 0, oy = 0;
  GetLightOffsets(static_cast<double>(args.sceneTime.GetTicks()) / kTicksPerSecond, w, args.frameScale, x0, y0, ox, oy);
  TPLImage into = SubView(target, x0, y0, x1 - x0, y1 - y0);
  const TPLImage from = SubView(source, x0, y0, x1 - x0, y1 - y0);
  const TPLImage weights = SubView(*mask->get(), x0, y0, x1 - x0, y1 - y0);
  (void)AddTiledTexture(&into, &from, light->get(), ox, oy, &weights);
}
