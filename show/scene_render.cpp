// How a scene draws itself into a frame: the choice between its chain and
// the transition into the next scene, the picture stage that projects the
// picture through the camera onto the frame with a textured mesh, and the
// camera quadrilateral, the same projection run backwards.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>
#include <optional>
#include <vector>

#include "core/exception.h"
#include "imaging/bitmap.h"
#include "imaging/compositor/compositor.h"
#include "imaging/frame.h"
#include "imaging/tpl/image.h"
#include "media/res_image_thumb.h"
#include "media/resource_manager.h"
#include "show/project.h"
#include "show/scene.h"

namespace {

constexpr double kSecondsPerTick = 1.0 / 27000000.0;
constexpr double kCameraScaleBoost = 1.001;
constexpr double kMinCameraScale = 1e-6;
constexpr float kFarQuad = 10.0f;
constexpr double kDraftShrink = 0.96;
constexpr int kTiltedMeshSide = 20;
constexpr int kMaxMeshSide = 64;
constexpr double kCameraDistanceInWidths = 3.0;
constexpr float kQuadFrameHeight = 100.0f;
constexpr double kMinRayDot = 0.001;
constexpr int kThumbnailProportionHeight = 1000;

struct Vec3 {
  double x, y, z;
};

Vec3 Sub(const Vec3& a, const Vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 Cross(const Vec3& a, const Vec3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double Dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Rotations with cosine and sine in single precision.
void RotateZ(double& x, double& y, double angle) {
  const double c = std::cos(static_cast<float>(angle)), s = std::sin(static_cast<float>(angle));
  // y still needs the old x, so the new one waits in nx. With y pointing down, a positive angle
  // turns clockwise.
  const double nx = x * c - y * s;
  y = x * s + y * c;
  x = nx;
}
void RotateX(double& y, double& z, double angle) {
  const double c = std::cos(static_cast<float>(angle)), s = std::sin(static_cast<float>(angle));
  const double ny = y * c - z * s;
  z = y * s + z * c;
  y = ny;
}
void RotateY(double& x, double& z, double angle) {
  const double c = std::cos(static_cast<float>(angle)), s = std::sin(static_cast<float>(angle));
  const double nx = x * c + z * s;
  z = -x * s + z * c;
  x = nx;
}

// The camera's transform of a point of the picture plane (centred on the
// origin) into frame space: target to the centre, zoom, turn, anchor, tilts.
struct CameraTransform {
  // Frame size, target point, zoom, anchor as a fraction of the frame, angles in radians, and the
  // pixel aspect p that Render multiplies into y when it projects.
  double fw, fh, x1, y1, s, ax, ay, ox, oy, oz, p;
  // Render turns in the plane here; CameraQuadFor passes false and undoes the turn at its end, in
  // picture units.
  bool turnInPlane;
  Vec3 Apply(Vec3 v) const {
    // Brings the target to the origin, so that zoom and turn leave it in place.
    v.x += fw / 2 - x1;
    v.y += fh / 2 - y1;
    v.x *= s;
    v.y *= s;
    v.z *= s;
    if (turnInPlane && oz != 0.0) RotateZ(v.x, v.y, oz);
    v.x += ax * fw;
    v.y += ay * fh;
    // The tilts come after the anchor shift, so they turn the picture about axes through the
    // frame's centre and not through the target.
    if (ox != 0.0) RotateX(v.y, v.z, ox);
    if (oy != 0.0) RotateY(v.x, v.z, -oy);
    v.x += fw / 2;
    // Render later scales y by p, and the extra term makes up for that in the anchor. With ay * fh
    // = 100 and p = 0.5 the two add up to 200, which scales back to 100.
    v.y += fh / 2 + (1 - p) * ay * fh / p;
    return v;
  }
};

// A TPL image released at the end of its scope.
// The picture a scene effect draws into, kept by each rendering thread from
// frame to frame and grown when a frame needs more: a fresh picture of
// several megabytes every frame costs more in page faults than most effects.
// It is used only within one ClScene::Render on its thread.
class EffectPictureCache {
 public:
  ~EffectPictureCache() {
    if (m_block.pixels) (void)TPLFreeImage(&m_block);
  }

  // A picture of the size and format with undefined pixels, or null.
  TPLImage* Get(int width, int height, int format) {
    const int64_t stride = TPLDefaultStride(format, width);
    if (width <= 0 || height <= 0 || stride <= 0) return nullptr;
    const uint64_t bytes = static_cast<uint64_t>(stride) * static_cast<uint64_t>(height);
    // The block only grows: after a picture of 8,294,400 bytes (stride 7680, 1080 rows) a smaller
    // one reuses it without an allocation.
    if (bytes > m_capacity) {
      if (m_block.pixels) (void)TPLFreeImage(&m_block);
      // The old block is gone at this point; capacity 0 makes the next call allocate again if the
      // creation below fails.
      m_capacity = 0;
      // One row as wide as the whole block: any picture up to its size fits.
      if (bytes > static_cast<uint64_t>(INT32_MAX) ||
          TPLCreateImage(&m_block, static_cast<int>(bytes), 1, TPL_FORMAT_GRAY) != 0 || !m_block.pixels) {
        // Clears the pointer, so that neither the destructor nor the next call frees it.
        m_block = TPLImage{};
        return nullptr;
      }
      m_capacity = bytes;
    }
    // A header over pixels that m_block owns. The next Get on the thread reuses both header and
    // pixels, so a caller must be done with the picture by then.
    m_picture = {format, width, height, static_cast<int32_t>(stride), TPLBitsPerPixel(format), m_block.pixels};
    return &m_picture;
  }

 private:
  TPLImage m_block{};
  uint64_t m_capacity = 0;
  TPLImage m_picture{};
};

thread_local EffectPictureCache t_effectPictures;

}  // namespace

void ClCameraQuad::GetBounds(double& minX, double& minY, double& maxX, double& maxY) const {
  minX = maxX = x[0];
  minY = maxY = y[0];
  for (int i = 1; i < 4; ++i) {
    minX = std::min<double>(minX, x[i]);
    maxX = std::max<double>(maxX, x[i]);
    minY = std::min<double>(minY, y[i]);
    maxY = std::max<double>(maxY, y[i]);
  }
}

ClSceneStageChain* ClScene::GetStageChain() {
  // Sets the scene as a stage on every call, so the next scene's chain holds its scene even when
  // RenderFrame never ran on it.
  m_chain.SetStage(STAGE_ID_SCENE, this);
  return &m_chain;
}

void ClScene::RenderFrame(ClSceneRenderRequest* request, int transitions) {
  if (!m_project || !request || !request->frame) throw ClErrProgram();
  GetStageChain();
  const double duration = static_cast<double>(static_cast<uint64_t>(GetDuration().GetTicks())) * kSecondsPerTick;
  const double overlap = static_cast<double>(static_cast<uint64_t>(GetOverlapWithNext().GetTicks())) * kSecondsPerTick;
  const int index = m_project->IndexOfScene(this);
  const bool hasNext = index + 1 < m_project->GetSceneCount();
  // A scene without span has no transition and shows its first moment.
  if (duration <= 0.0) request->fraction = 0.0;
  // The fraction where the overlap starts: 8 seconds with an overlap of 2 give 0.75. No overlap
  // gives 1.0.
  const double threshold = duration > 0.0 ? 1.0 - overlap / duration : 1.0;
  ClTransition* transition = m_transition;
  if (transitions && hasNext && duration > 0.0 && transition && request->fraction > threshold) {
    ClScene* next = m_project->GetScene(index + 1);
    if (!next) throw ClErrProgram();
    transition->AddRef();
    try {
      const double nextDuration =
          static_cast<double>(static_cast<uint64_t>(next->GetDuration().GetTicks())) * kSecondsPerTick;
      const double since =
          static_cast<double>((request->frame->GetTime() - next->GetStart()).GetTicks()) * kSecondsPerTick;
      // For an 8-second scene that starts at 0 with an overlap of 2, and a next one that starts at
      // 6 and lasts 10, a frame at 7 seconds (fraction 0.875) gives nextFraction 0.1 and progress
      // 0.5.
      request->nextFraction = nextDuration > 0.0 ? since / nextDuration : 0.0;
      request->progress = (request->fraction - threshold) / (1.0 - threshold);
      transition->Render(request, &m_chain, next->GetStageChain());
    } catch (...) {
      transition->Release();
      next->Release();
      throw;
    }
    transition->Release();
    next->Release();
    return;
  }
  PrefetchResources();
  if (hasNext) {
    ClScene* next = m_project->GetScene(index + 1);
    next->PrefetchResources();
    next->Release();
  }
  m_chain.Render(request);
}

ClVector2 ClScene::GetCameraCentre(double t) {
  double minX, minY, maxX, maxY;
  GetCameraQuad(t, GetOutputAspect()).GetBounds(minX, minY, maxX, maxY);
  return ClVector2{(minX + maxX) / 2, (minY + maxY) / 2};
}

ClCameraQuad ClScene::GetCameraQuad(double t, double outputAspect) {
  // Without a picture the width stays 0, and CameraQuadFor returns an all-zero quad unless the
  // scale is tiny. With one, only the thumbnail's proportion counts, since the results are
  // fractions.
  double num = 0.0, den = kThumbnailProportionHeight;
  if (m_image) {
    const ClBitmap& thumb = m_image->GetThumbnail();
    num = thumb.width;
    den = thumb.height;
  }
  return CameraQuadFor(EvaluateCamera(t), outputAspect, num, den);
}

// Finds which part of the picture the frame shows. It lays the picture out with square pixels on a
// frame 100 high, meets its tilted plane with rays through the frame's corners, undoes the tilts
// and the turn and divides by the picture's size. Corners come in the order top-left, top-right,
// bottom-left, bottom-right; 0 and 1 are the picture's edges.
ClCameraQuad ClScene::CameraQuadFor(const ClCameraState& c, double outputAspect, double num, double den) const {
  ClCameraQuad quad{};
  // A picture this small leaves the frame to the background. A quad far outside 0 to 1 says so,
  // without dividing by a span near zero.
  if (c.scale < kMinCameraScale) {
    const float far[4][2] = {
        {-kFarQuad, -kFarQuad}, {kFarQuad, -kFarQuad}, {-kFarQuad, kFarQuad}, {kFarQuad, kFarQuad}};
    for (int i = 0; i < 4; ++i) quad.x[i] = far[i][0], quad.y[i] = far[i][1];
    return quad;
  }
  if (num <= 0.0 || den <= 0.0 || !(outputAspect > 0.0)) return quad;  // nothing to measure
  double s = c.scale;
  // The picture is laid out as wide as the frame, so a wider one would not fill the height. With a
  // proportion of 2 on an output of 1 it is 100 by 50, and the factor 2 makes it 200 by 100.
  if (num / den > outputAspect) s *= (num / den) / outputAspect;
  const float w = kQuadFrameHeight * static_cast<float>(outputAspect);
  const double W = w, H = W * den / num, fh = kQuadFrameHeight;
  const CameraTransform transform{W,
                                  fh,
                                  c.position.x * W,
                                  c.position.y * H - H / 2 + fh / 2,
                                  s,
                                  c.anchor.x,
                                  c.anchor.y,
                                  c.orientation.x,
                                  c.orientation.y,
                                  c.orientation.z,
                                  1.0,
                                  false};
  Vec3 corners[3] = {transform.Apply({-W / 2, -H / 2, 0}), transform.Apply({W / 2, -H / 2, 0}),
                     transform.Apply({-W / 2, H / 2, 0})};
  const Vec3 n = Cross(Sub(corners[1], corners[0]), Sub(corners[2], corners[0]));
  const double d = -Dot(n, corners[0]);
  const Vec3 camera{W / 2, fh / 2, -kCameraDistanceInWidths * W};
  // Rays to the frame's top-left, top-right, bottom-right and bottom-left.
  const Vec3 directions[4] = {{-W / 2, -fh / 2, kCameraDistanceInWidths * W},
                              {W / 2, -fh / 2, kCameraDistanceInWidths * W},
                              {W / 2, fh / 2, kCameraDistanceInWidths * W},
                              {-W / 2, fh / 2, kCameraDistanceInWidths * W}};
  Vec3 hits[4];
  for (int i = 0; i < 4; ++i) {
    double along = std::fabs(Dot(n, directions[i]));
    // A ray parallel to the plane would divide by zero; the small value sends its hit far away
    // instead.
    if (along == 0.0) along = kMinRayDot;
    // Without tilts k is 1 and the rays hit the plane at the frame's own corners.
    const double k = -(Dot(n, camera) + d) / along;
    hits[i] = {camera.x + k * directions[i].x, camera.y + k * directions[i].y, camera.z + k * directions[i].z};
  }
  auto turnBack = [&c](Vec3& v) {
    // The reverse of Apply: opposite signs in the opposite order. The shift to the frame's centre
    // is still in the points, but it becomes one constant offset, which drops out when corners[0]
    // is subtracted below.
    if (c.orientation.y != 0.0) RotateY(v.x, v.z, c.orientation.y);
    if (c.orientation.x != 0.0) RotateX(v.y, v.z, -c.orientation.x);
  };
  for (Vec3& v : corners) turnBack(v);
  for (Vec3& v : hits) turnBack(v);
  const double spanX = corners[1].x - corners[0].x, spanY = corners[2].y - corners[0].y;
  static constexpr int kOrder[4] = {0, 1, 3, 2};  // TL, TR, BL, BR from the rays' order
  for (int i = 0; i < 4; ++i) {
    const Vec3& v = hits[kOrder[i]];
    double x = spanX != 0.0 ? (v.x - corners[0].x) / spanX * num : 0.0;
    double y = spanY != 0.0 ? (v.y - corners[0].y) / spanY * den : 0.0;
    // Turns back about the camera's position, in picture pixels and before the division, because
    // in fractions of a picture that is not square the angle would be distorted.
    x -= c.position.x * num;
    y -= c.position.y * den;
    if (c.orientation.z != 0.0) RotateZ(x, y, -c.orientation.z);
    x += c.position.x * num;
    y += c.position.y * den;
    // For a picture of the output's proportion, centred and without tilt, turn or anchor, scale 1
    // gives 0 to 1 and scale 2 gives 0.25 to 0.75.
    quad.x[i] = static_cast<float>(x / num);
    quad.y[i] = static_cast<float>(y / den);
  }
  return quad;
}

void ClScene::ShowBackground(TPLImage& image, double pixelAspect, int kind) {
  if (m_project)
    m_project->RenderBackground(&image, pixelAspect, kind);
  else
    (void)TPLFillImage(&image, 0xFF000000u, 1);
}

void ClScene::Render(ClSceneRenderRequest* request) {
  if (!request || !request->frame) throw ClErrProgram();
  ClFrame* frame = request->frame;
  ClBitmap& image = frame->GetImage();
  if (!image.HasPixels() || image.width <= 0 || image.height <= 0 || image.format != TPL_FORMAT_BGRA)
    throw ClErrProgram();
  const int kind = frame->GetKind();
  const double pixelAspect = frame->GetScale() > 0.0f ? frame->GetScale() : 1.0;
  if (!m_image) {
    ShowBackground(image, pixelAspect, kind);
    return;
  }
  // Fields are drawn into the whole interlaced frame.
  TPLImage view = image;
  if (kind == FRAME_ODD_FIELD || kind == FRAME_EVEN_FIELD) {
    // A field image holds every second row of the frame, so twice the rows at half the stride
    // cover them all: 540 rows at stride 15360 become 1080 at 7680.
    view.height *= 2;
    view.stride /= 2;
    // The odd field starts on the second row, and one new stride back is the frame's first. The
    // stride must be halved before this.
    if (kind == FRAME_ODD_FIELD) view.pixels -= view.stride;
  }
  const double fw = view.width, fh = view.height;
  const double outputAspect = pixelAspect * fw / fh;

  double minX, minY, maxX, maxY;
  GetCameraQuad(request->fraction, outputAspect).GetBounds(minX, minY, maxX, maxY);
  if ((minX < 0 || maxX > 1 || minY < 0 || maxY > 1) && m_project)
    m_project->RenderBackground(&image, pixelAspect, kind);

  ClCameraState c = EvaluateCamera(request->fraction);
  // Applied after the bounds were taken, so the picture is drawn 0.1 percent larger than the quad
  // tells.
  c.scale *= kCameraScaleBoost;

  ClSceneEffect* effect = m_effect;
  ClResImageThumb* source = m_image;
  if (effect && effect->NeedsSceneImage() && (request->options & RENDER_OPTION_EFFECT_IMAGE)) {
    ClResImageThumb* own = effect->GetReplacementImage();
    if (own) source = own;
  }
  const bool noWait = request->draft || request->requester;
  if (noWait && m_resources) m_resources->RequestBackgroundLoad(source);

  const ClBitmap& thumb = source->GetThumbnail();
  const double thumbAspect = thumb.height > 0 ? static_cast<double>(thumb.width) / thumb.height : 1.0;
  // The width in pixels that the picture takes up on the frame: a 4:3 picture at scale 1 on 1920
  // by 1080 square pixels gives max(1920, 1440) * 1.001, cut to 1921. A draft then asks for 1844.
  int wanted = static_cast<int>(std::max(fw, fh * thumbAspect) * c.scale);
  if (request->draft) wanted = static_cast<int>(kDraftShrink * wanted);
  ClBitmap* bitmap = nullptr;
  // Built inside the try but alive to the end of the method, since the mesh is still drawn from
  // the borrowed bitmap further down.
  std::optional<ClResThumbView> borrowed;
  try {
    borrowed.emplace(source, &bitmap, wanted, noWait);
  } catch (const ClErrBitmap&) {
    // A picture that cannot be read (a moved photo the user went on
    // without, bytes that do not decode) is a missing picture: the scene
    // keeps its place and shows the background, so the show still plays
    // and exports around it. Its error is told once, by the user-interface
    // thread, or listed for the export's last page.
    if (m_resources) m_resources->NoteLoadFailure(source, std::current_exception());
    ShowBackground(image, pixelAspect, kind);
    return;
  }
  if (borrowed->UsedThumbnail()) request->degraded = 1;
  if (!bitmap || !bitmap->HasPixels()) throw ClErrProgram();
  if (bitmap->width <= 0 || bitmap->height <= 0) return;

  double s = c.scale;
  const double bitmapAspect = static_cast<double>(bitmap->width) / bitmap->height;
  if (bitmapAspect > outputAspect) s *= bitmapAspect / outputAspect;

  // The effect draws over a copy of the picture; the copy becomes the texture.
  const TPLImage* texture = bitmap;
  if (!request->noEffect && effect && effect != m_failedEffect.load() && effect->IsReady()) {
    effect->AddRef();
    try {
      TPLImage* effectImage = t_effectPictures.Get(bitmap->width, bitmap->height, bitmap->format);
      if (!effectImage) throw ClErrOutOfMemory();
      const double duration = static_cast<double>(GetDuration().GetTicks());
      // The region is the quad's bounds with half a picture added on every side: bounds of 0 to 1
      // give a start of -0.5 and a size of 2.
      const ClSceneEffect::RenderArgs args{
          effectImage, bitmap,       pixelAspect,     ClTime(static_cast<int64_t>(duration * request->fraction + 0.5)),
          minX - 0.5,  minY - 0.5,   maxX - minX + 1, maxY - minY + 1,
          image.width, image.height, request->draft,  request->effectOption};
      effect->RenderPicture(args);
      // Reached only after a draw that succeeded; an effect that fails with a non-fatal error
      // leaves the plain picture as the texture.
      texture = effectImage;
    } catch (const ClErrNonFatal& error) {
      ReportEffectFailure(error);
    }
    effect->Release();
  }

  // The mesh: one cell without tilt up to a zoom of 2, finer above it.
  int side = 2;
  if (std::fabs(c.orientation.x) + std::fabs(c.orientation.y) != 0.0)
    side = kTiltedMeshSide;
  else if (s > 2)
    side = static_cast<int>(s) * 2 + 2;
  // side counts vertices, not cells: without tilt a zoom of 2.5 gives 2 * 2 + 2 = 6, and a zoom of
  // 40 gives 82, which is cut to 64.
  side = std::min(side, kMaxMeshSide);
  const double bw = texture->width, bh = texture->height;
  const double Ws = fw, Hs = bh * fw / bw;
  const CameraTransform transform{fw,
                                  fh,
                                  c.position.x * Ws - (Ws - fw) / 2,
                                  c.position.y * Hs - (Hs - fh) / 2,
                                  s,
                                  c.anchor.x,
                                  c.anchor.y,
                                  c.orientation.x,
                                  c.orientation.y,
                                  c.orientation.z,
                                  pixelAspect,
                                  true};
  const double distance = kCameraDistanceInWidths * fw;
  std::vector<ClCompositorVertex> mesh(static_cast<size_t>(side) * side);
  for (int i = 0; i < side; ++i) {
    for (int j = 0; j < side; ++j) {
      const Vec3 v = transform.Apply({-Ws / 2 + j * Ws / (side - 1), -Hs / 2 + i * Hs / (side - 1), 0.0});
      // Reciprocal depth from the camera. On an untilted picture v.z is 0, so distance * w is 1
      // and the point keeps its place.
      const double w = 1.0 / (distance + v.z);
      ClCompositorVertex& out = mesh[static_cast<size_t>(i) * side + j];
      out.u = static_cast<float>(j * bw / (side - 1));
      out.v = static_cast<float>(i * bh / (side - 1));
      out.w = static_cast<float>(w);
      out.x = static_cast<float>(fw / 2 + (v.x - fw / 2) * distance * w);
      // The pixel aspect scales y only here, so that the turn and the tilts work in square units.
      out.y = static_cast<float>(fh / 2 + (v.y - fh / 2) * pixelAspect * distance * w);
    }
  }

  ClCompositor compositor;
  // Width in the low 16 bits, height in the high: 1920 by 1080 gives 0x04380780. This is the size
  // of image, while the target below describes view.
  const int32_t packed = (image.width & 0xFFFF) | ((image.height & 0xFFFF) << 16);
  const bool field = kind != FRAME_FULL;
  if (!compositor.Create(packed, view.format, field ? kCompositorCreateFields : 0)) throw ClErrProgram();
  compositor.SetCameraDistance(static_cast<float>(distance));
  ClCompositorBitmapRecord target{};
  target.width = view.width;
  target.height = view.height;
  target.stride = view.stride;
  target.pixels = view.pixels;
  target.bytesPerPixel = view.bitsPerPixel / 8;
  target.kind = kCompositorKindBgra;
  target.fieldMode = kind == FRAME_ODD_FIELD    ? kCompositorOddRows
                     : kind == FRAME_EVEN_FIELD ? kCompositorEvenRows
                                                : kCompositorWholeFrame;
  compositor.SetTarget(target, kind == FRAME_ODD_FIELD ? 1 : (kind == FRAME_EVEN_FIELD ? 0 : 3));

  const double nearest = 3.0 / fw;
  // True for a point in front of the camera and deeper than a third of the frame's width: with fw
  // = 1920 the untilted picture is at depth 5760 and the limit at 640.
  auto visible = [nearest](const ClCompositorVertex& v) { return v.w > 0.0f && v.w < nearest; };
  const int bytesPerPixel = texture->bitsPerPixel / 8;
  for (int i = 0; i + 1 < side; ++i) {
    for (int j = 0; j + 1 < side; ++j) {
      ClCompositorVertex quad[4] = {
          mesh[static_cast<size_t>(i) * side + j], mesh[static_cast<size_t>(i) * side + j + 1],
          mesh[static_cast<size_t>(i + 1) * side + j + 1], mesh[static_cast<size_t>(i + 1) * side + j]};
      if (!visible(quad[0]) || !visible(quad[1]) || !visible(quad[2]) || !visible(quad[3])) continue;
      // The window starts one texel before the cell where that is still above 0, and the corner is
      // made relative to it: u = 100 gives ox = 99 and left = 1.
      const int ox = quad[0].u - 1 > 0 ? static_cast<int>(quad[0].u - 1) : static_cast<int>(quad[0].u);
      const int oy = quad[0].v - 1 > 0 ? static_cast<int>(quad[0].v - 1) : static_cast<int>(quad[0].v);
      if (ox >= texture->width || oy >= texture->height) continue;
      ClCompositorBitmap window;
      window.width = texture->width - ox;
      window.height = texture->height - oy;
      window.stride = texture->stride;
      window.windowBits = 32;
      // Widened before the multiplication, so that the row offset of a large picture does not
      // overflow an int.
      window.pixels = texture->pixels + static_cast<ptrdiff_t>(oy) * texture->stride + ox * bytesPerPixel;
      window.bytesPerPixel = bytesPerPixel;
      window.kind = kCompositorKindBgra;
      window.fieldMode = kCompositorWholeFrame;
      const float right = std::min(quad[1].u, static_cast<float>(texture->width)) - ox;
      const float bottom = std::min(quad[2].v, static_cast<float>(texture->height)) - oy;
      const float left = quad[0].u - ox, top = quad[0].v - oy;
      quad[0].u = quad[3].u = left;
      quad[1].u = quad[2].u = right;
      quad[0].v = quad[1].v = top;
      quad[2].v = quad[3].v = bottom;
      compositor.MapPolygon(quad, 4, &window);
    }
  }
  compositor.Finish();
  // Smooth the mesh's outline where both ends of an edge are drawn.
  auto edge = [&](int i0, int j0, int i1, int j1) {
    const ClCompositorVertex pair[2] = {mesh[static_cast<size_t>(i0) * side + j0],
                                        mesh[static_cast<size_t>(i1) * side + j1]};
    // An edge with a hidden end is left out, like the cells that touch that vertex.
    if (visible(pair[0]) == visible(pair[1]) && visible(pair[0])) compositor.DrawEdges(pair, 2, 0, 0);
  };
  for (int k = 0; k + 1 < side; ++k) {
    edge(0, k, 0, k + 1);
    edge(side - 1, k, side - 1, k + 1);
    edge(k, 0, k + 1, 0);
    edge(k, side - 1, k + 1, side - 1);
  }
  // borrowed is still alive here, so the picture is given back only after this trim.
  if (m_project) m_project->GetResourceManager()->TrimDefault();
}
