/*
 * Evaluates a surface's keyframed tracks at one progress value and draws the result into the
 * frame. Render first lets the rest of the chain draw, then prepares face pictures, camera,
 * target, texture rectangles and placement in a ClSurfaceDrawing and passes it to the kind's Draw.
 * Opacity is applied afterwards by mixing the drawn frame with a copy taken before Draw, so the
 * kinds need not handle it. Load and Save move the same tracks and settings to and from a store
 * node, and derived kinds call the base version before handling their own.
 */
#include "effects/mesh/surface_3d.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/exception.h"
#include "core/store/store_node.h"
#include "effects/mesh/surface_drawing.h"
#include "effects/mesh/surface_group.h"
#include "imaging/frame.h"
#include "imaging/tpl/image.h"

namespace {

constexpr int kColorFaceSize = 16;
constexpr int kPackedHeightShift = 16;
constexpr int32_t kSourceFlag = 1;
constexpr double kCameraWidths = 4.0;
constexpr double kDefaultCameraDistance = 1.0;
constexpr double kMovingStep = 0.001;
constexpr int kMixOne = 4096;
constexpr uint32_t kOpaque = 0xFF000000u;

// Gives a track a constant value, so that it can be evaluated before keys are loaded or set.
template <class Track, class V>
void InitTrack(Track& track, const V& value) {
  track.SetType(ClKeyTrack::kTypeStatic);
  track.SetStaticValue(value);
}

// 0 stands for a whole frame; Render also tests the value as a flag for field drawing.
int FieldOfKind(int kind) { return kind == FRAME_ODD_FIELD ? 1 : kind == FRAME_EVEN_FIELD ? 2 : 0; }

bool Same(const ClVector2& a, const ClVector2& b) { return a.x == b.x && a.y == b.y; }
bool Same(const ClVector3& a, const ClVector3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

}  // namespace

// The place in the list is the SURFACE_ value, so Curtain at index 3 matches SURFACE_CURTAIN.
// Names and enum have to change together.
const char ClSurface3D::kKindNames[] = "Invalid\0Rectangle\0Flag\0Curtain\0Cylinder\0PagePeel\0";

// The defaults show the whole picture, unturned and opaque, filling the frame at z = 0. An offset
// of 0.5, 0.5, 0 puts the anchor in the surface's centre, so position then names the centre
// itself.
ClSurface3D::ClSurface3D(ClSurfaceGroup* group) : m_group(group) {
  InitTrack(m_position, ClVector3(0.5, 0.5, 0.0));
  InitTrack(m_dimension, ClVector2(1.0, 1.0));
  InitTrack(m_offset, ClVector3(0.5, 0.5, 0.0));
  InitTrack(m_orientation, ClVector3(0.0, 0.0, 0.0));
  InitTrack(m_imageSize, ClVector2(1.0, 1.0));
  InitTrack(m_imageOffset, ClVector2(0.0, 0.0));
  InitTrack(m_color, ClVector3(1.0, 1.0, 1.0));
  InitTrack(m_alpha, 1.0);
}

ClSurface3D::~ClSurface3D() {
  // A long chain is let go one link at a time, not by recursion.
  ClSurface3D* next = std::exchange(m_next, nullptr);
  while (next) {
    // A count of 1 means this loop holds the last reference, so the link's own next pointer is
    // taken over before Release destroys it. A link held elsewhere keeps its remaining chain, and
    // the loop ends there.
    ClSurface3D* after = next->GetRefCount() == 1 ? std::exchange(next->m_next, nullptr) : nullptr;
    next->Release();
    next = after;
  }
}

void ClSurface3D::SetNext(ClSurface3D* next) {
  // Taking the new reference first keeps the surface alive when the same one is set again.
  if (next) next->AddRef();
  if (m_next) m_next->Release();
  m_next = next;
}

int ClSurface3D::LoadTrack(CTAFStoreNode* node, const char* name, ClKeyTrack& track) {
  CTAFNodeRef child(node->OpenChild(name));
  return track.Load(child.get()) ? 1 : 0;
}

template <class Track>
int ClSurface3D::SaveTrack(CTAFStoreNode* node, const char* name, Track& track, bool always) {
  // A track without keys counts as saved and gets no child node unless the caller asks for it.
  if (!always && track.GetKeyCount() == 0) return 1;
  CTAFNodeRef child(node->OpenOrCreateChild(name));
  if (!child) return 0;
  // A track without keys is written as its static value.
  if (track.GetKeyCount() == 0) track.SetType(ClKeyTrack::kTypeStatic);
  return track.Save(child.get()) ? 1 : 0;
}

// The template body is in this source file, so kinds defined in other sources can link only
// against instantiations made here. Saving another track type from there needs a further line like
// this one.
template int ClSurface3D::SaveTrack(CTAFStoreNode*, const char*, ClKeyTrack1&, bool);

// The stored type is read and dropped, since the object's class already fixes its kind. Track
// results are ignored too, so a null node is the one cause of failure.
int ClSurface3D::Load(CTAFStoreNode* node) {
  if (!node) return 0;
  (void)node->GetEnum("Type", kKindNames, SURFACE_INVALID);
  LoadTrack(node, "Position", m_position);
  LoadTrack(node, "Dimension", m_dimension);
  LoadTrack(node, "Offset", m_offset);
  LoadTrack(node, "Orientation", m_orientation);
  LoadTrack(node, "ImageSize", m_imageSize);
  LoadTrack(node, "ImageOffset", m_imageOffset);
  LoadTrack(node, "Color", m_color);
  LoadTrack(node, "Alpha", m_alpha);
  // The casts let the colour face survive the unsigned store: -1 is written as 0xFFFFFFFF and
  // comes back as -1. Absent values give A in front, B behind and no flip.
  m_frontSurface = static_cast<int32_t>(node->GetDword("FrontSurface", SURFACE_FACE_A));
  m_backSurface = static_cast<int32_t>(node->GetDword("BackSurface", SURFACE_FACE_B));
  m_flipImage = static_cast<int32_t>(node->GetDword("FlipImage", 0));
  return 1;
}

int ClSurface3D::Save(CTAFStoreNode* node) {
  if (!node) return 0;
  // XML stores hold the kind by name, others by number.
  if (node->GetTypeTag() == kStoreTagXML) {
    node->SetEnum("Type", kKindNames, GetKind());
  } else {
    node->SetDword("Type", static_cast<DWORD>(GetKind()));
  }
  // The first failing track stops the save; what was written before it stays in the node.
  if (!SaveTrack(node, "Position", m_position) || !SaveTrack(node, "Dimension", m_dimension) ||
      !SaveTrack(node, "Offset", m_offset) || !SaveTrack(node, "Orientation", m_orientation) ||
      !SaveTrack(node, "ImageSize", m_imageSize) || !SaveTrack(node, "ImageOffset", m_imageOffset) ||
      !SaveTrack(node, "Color", m_color) || !SaveTrack(node, "Alpha", m_alpha)) {
    return 0;
  }
  node->SetDword("FrontSurface", static_cast<DWORD>(m_frontSurface));
  node->SetDword("BackSurface", static_cast<DWORD>(m_backSurface));
  node->SetDword("FlipImage", static_cast<DWORD>(m_flipImage));
  return 1;
}

void ClSurface3D::Reset() {
  // The base has no running state to clear and just passes the call down the chain.
  if (m_next) m_next->Reset();
}

void ClSurface3D::Transform(ClWarpPlacement& place, double frameWidth, double frameHeight, double progress) const {
  const ClVector3 position = m_position.GetValue(progress);
  const ClVector2 size = m_dimension.GetValue(progress);
  const ClVector3 offset = m_offset.GetValue(progress);
  const ClVector3 turn = m_orientation.GetValue(progress);
  // Sizes are fractions of the frame, and the anchor is measured from the surface's centre. With a
  // frame 720 wide and size 0.5, offset.x = 0 gives l = -180, the left edge. The depth offset
  // scales with the width because a flat surface has no depth of its own.
  const double sw = frameWidth * size.x, sh = frameHeight * size.y;
  const double l = sw * (offset.x - 0.5), k = sh * (offset.y - 0.5), i = sw * offset.z;
  place.width = static_cast<float>(sw);
  place.height = static_cast<float>(sh);
  PlaceCentre(place, frameWidth, frameHeight, position, l, k, i, turn);
}

void ClSurface3D::PlaceCentre(ClWarpPlacement& place, double frameWidth, double frameHeight, const ClVector3& position,
                              double l, double k, double i, const ClVector3& turn) {
  const double cx = std::cos(turn.x), sx = std::sin(turn.x);
  const double cy = std::cos(turn.y), sy = std::sin(turn.y);
  const double cz = std::cos(turn.z), sz = std::sin(turn.z);
  // Subtracting the turned anchor offset from the position keeps the anchor fixed while the
  // surface turns round it. With l = -180 and k = i = 0, no turn puts the centre 180 pixels to the
  // right of the position; a quarter turn round z puts it at y + 180 instead.
  place.x = static_cast<float>(frameWidth * position.x - (cy * cz * l - cy * sz * k + sy * cz * i));
  place.y = static_cast<float>(frameHeight * position.y - (cx * cz * k + cx * sz * l - sx * cz * i));
  place.z = static_cast<float>(frameWidth * position.z - (cx * cy * i - cx * sy * l + sx * cy * k));
  place.angleX = static_cast<float>(turn.x);
  place.angleY = static_cast<float>(turn.y);
  place.angleZ = static_cast<float>(turn.z);
}

// Bits are applied from lowest to highest, each to the result of those before it, so combined
// flips depend on this order.
void ClSurface3D::ApplyFlipImage(ClTexRect& r, int32_t flip, float width, float height) {
  // Corners c0 to c3 as (u, v) pairs, row by row.
  float* u[4] = {&r.u0, &r.u1, &r.u2, &r.u3};
  float* v[4] = {&r.v0, &r.v1, &r.v2, &r.v3};
  auto swapV = [&] {
    std::swap(*v[0], *v[1]);
    std::swap(*v[2], *v[3]);
  };
  auto swapU = [&] {
    std::swap(*u[0], *u[1]);
    std::swap(*u[2], *u[3]);
  };
  // Mirroring selects the opposite part of the picture, while swapping reverses the same part. For
  // width 100 and a left-to-right span of 0 to 40, the mirror gives 100 to 60 and the swap 40 to
  // 0.
  if (flip & FLIP_MIRROR_U) {
    for (float* x : u) *x = width - *x;
  }
  if (flip & FLIP_SWAP_U) swapU();
  if (flip & FLIP_MIRROR_V) {
    for (float* y : v) *y = height - *y;
  }
  if (flip & FLIP_SWAP_V) {
    std::swap(*v[0], *v[2]);
    std::swap(*v[1], *v[3]);
  }
  if (flip & FLIP_TURN_MIRRORED) {
    // Both new values are computed before either is stored, as each needs the other's old one; the
    // ratios rescale between width and height. On a full picture the result equals
    // FLIP_CORNERS_FORWARD, but on a part the region itself moves as well.
    for (int c = 0; c < 4; ++c) {
      const float nu = width * (1.0f - *v[c] / height), nv = height * (1.0f - *u[c] / width);
      *u[c] = nu;
      *v[c] = nv;
    }
    swapV();
  }
  if (flip & FLIP_CORNERS_FORWARD) {
    // c0 takes c1's, c1 takes c3's, c3 takes c2's, c2 takes c0's.
    const ClTexRect old = r;
    r = ClTexRect{old.u1, old.v1, old.u3, old.v3, old.u0, old.v0, old.u2, old.v2};
  }
  if (flip & FLIP_TRANSPOSE) {
    // The turn opposite to FLIP_TURN_MIRRORED: on a full picture it gives the same corners as
    // FLIP_CORNERS_BACK.
    for (int c = 0; c < 4; ++c) {
      const float nu = width * *v[c] / height, nv = height * *u[c] / width;
      *u[c] = nu;
      *v[c] = nv;
    }
    swapV();
  }
  if (flip & FLIP_CORNERS_BACK) {
    // c0 takes c2's, c2 takes c3's, c3 takes c1's, c1 takes c0's.
    const ClTexRect old = r;
    r = ClTexRect{old.u2, old.v2, old.u0, old.v0, old.u3, old.v3, old.u1, old.v1};
  }
  if (flip & FLIP_UPSIDE_DOWN) {
    // Together the two steps make a half turn: on a full picture c0 receives c3's coordinates.
    for (float* y : v) *y = height - *y;
    swapU();
  }
  if (flip & FLIP_SWAP_ROWS) {
    // After a quarter turn u can differ between the rows, so both coordinates are exchanged,
    // unlike FLIP_SWAP_V, which runs before the turns.
    std::swap(r.u0, r.u2);
    std::swap(r.v0, r.v2);
    std::swap(r.u1, r.u3);
    std::swap(r.v1, r.v3);
  }
}

// Compares the geometry with that 0.001 of progress later, exactly and without a tolerance. Colour
// and alpha are left out, so a surface that merely fades counts as still.
int ClSurface3D::IsMoving(double progress) const {
  const double later = progress + kMovingStep;
  const bool still = Same(m_position.GetValue(progress), m_position.GetValue(later)) &&
                     Same(m_dimension.GetValue(progress), m_dimension.GetValue(later)) &&
                     Same(m_offset.GetValue(progress), m_offset.GetValue(later)) &&
                     Same(m_orientation.GetValue(progress), m_orientation.GetValue(later)) &&
                     Same(m_imageSize.GetValue(progress), m_imageSize.GetValue(later)) &&
                     Same(m_imageOffset.GetValue(progress), m_imageOffset.GetValue(later));
  return still ? 0 : 1;
}

void ClSurface3D::Render(const ClSurfaceRenderContext& context) {
  // This comes before the early returns, so a fully transparent surface still lets the ones behind
  // it appear.
  if (m_next) m_next->Render(context);
  if (!context.frame || !context.pictures) return;
  const double progress = context.progress;
  const double alpha = m_alpha.GetValue(progress);
  // Written as a negated comparison so that NaN also draws nothing.
  if (!(alpha > 0.0)) return;
  TPLImage& target = context.frame->GetImage();
  if (!target.pixels || target.width <= 0 || target.height <= 0) return;
  const int field = FieldOfKind(context.frame->GetKind());

  ClSurfaceDrawing drawing;
  // The face pictures: A, B or the colour; any other value draws nothing.
  auto attachFace = [&](int32_t face, ClCompositorBitmap& record) -> ClCompositorBitmap* {
    // The face value doubles as the index into the two scene pictures.
    if (face == SURFACE_FACE_A || face == SURFACE_FACE_B) {
      return record.Attach(context.pictures[face], field) ? &record : nullptr;
    }
    if (face != SURFACE_FACE_COLOR) return nullptr;
    // Made on first use and shared when both faces show the colour.
    if (!drawing.m_colorFace.HasPixels()) {
      if (!drawing.m_colorFace.Create(kColorFaceSize, kColorFaceSize, TPL_FORMAT_BGRA)) throw ClErrOutOfMemory();
      // The fill is forced opaque because transparency comes from the alpha track alone, through
      // the mix at the end.
      if (TPLFillImage(&drawing.m_colorFace.image, m_color.GetColor(progress) | kOpaque, TPL_COLOR_RGBA) != TPL_OK) {
        throw ClErrProgram();
      }
    }
    return record.Attach(drawing.m_colorFace.image, 0) ? &record : nullptr;
  };
  drawing.front = attachFace(m_frontSurface, drawing.m_front);
  drawing.back = attachFace(m_backSurface, drawing.m_back);

  // The camera stands CameraDistance x four frame widths before z = 0.
  double distance = m_group ? m_group->GetCameraDistance(progress) : kDefaultCameraDistance;
  // Zero, negative, infinite or NaN distances fall back to 1, which for a frame 720 wide puts the
  // camera 2880 pixels away.
  if (!(distance > 0.0) || !std::isfinite(distance)) distance = kDefaultCameraDistance;
  drawing.compositor.SetCameraDistance(static_cast<float>(distance * target.width * kCameraWidths));
  // Width goes in the low 16 bits and height above them.
  const int32_t packed = (target.width & 0xFFFF) | (target.height << kPackedHeightShift);
  // When the compositor or target cannot be prepared, the frame stays as the rest of the chain
  // left it.
  if (!drawing.compositor.Create(packed, kSourceFlag, field ? kCompositorCreateFields : 0)) return;
  if (!drawing.m_target.Attach(target, field)) return;
  drawing.compositor.SetTarget(drawing.m_target, field);

  const float width = static_cast<float>(drawing.m_target.width);
  const float height = static_cast<float>(drawing.m_target.height);
  const ClVector2 imageOffset = m_imageOffset.GetValue(progress);
  const ClVector2 imageSize = m_imageSize.GetValue(progress);
  // Keeps the rectangle inside the picture: at width 720, offset 0.5 with size 1 runs from 360 to
  // 720 instead of 1080.
  auto clamped = [](double v, float limit) { return std::clamp(static_cast<float>(v), 0.0f, limit); };
  const float left = clamped(width * imageOffset.x, width);
  const float right = clamped(width * (imageOffset.x + imageSize.x), width);
  const float top = clamped(height * imageOffset.y, height);
  const float bottom = clamped(height * (imageOffset.y + imageSize.y), height);
  // Corner order is top left, top right, bottom left, bottom right, the c0 to c3 that
  // ApplyFlipImage works on.
  drawing.frontRect = ClTexRect{left, top, right, top, left, bottom, right, bottom};
  drawing.backRect = drawing.frontRect;
  if (m_flipImage) ApplyFlipImage(drawing.backRect, m_flipImage, width, height);
  const float scale = context.frame->GetScale();
  drawing.pixelAspect = scale > 0.0f && std::isfinite(scale) ? scale : 1.0f;

  ClWarpPlacement place{};
  Transform(place, width, height, progress);

  ClOwnedImage before;
  // The copy has to be taken here, after the rest of the chain and before this surface, because
  // the mix needs the frame without it. Opaque surfaces skip that cost.
  if (alpha < 1.0) {
    if (!before.Create(target.width, target.height, TPL_FORMAT_BGRA)) throw ClErrOutOfMemory();
    if (TPLConvertImage(&before.image, &target) != TPL_OK) throw ClErrProgram();
  }
  Draw(drawing, place, progress);
  drawing.compositor.Finish();
  if (alpha < 1.0) {
    // Alpha 0.25 becomes weight 1024 of 4096. The cast truncates, so an alpha below 1/4096 gives
    // weight 0.
    const int weight = static_cast<int>(alpha * kMixOne);
    if (TPLMixImages(&target, &before.image, &target, weight, 0) != TPL_OK) throw ClErrProgram();
  }
}

// Both tracks start at 0, so shading has no intensity until it is loaded or set.
ClSurfaceRectangle::ClSurfaceRectangle(ClSurfaceGroup* group) : ClSurface3D(group) {
  InitTrack(m_shadingStart, 0.0);
  InitTrack(m_shadingIntensity, 0.0);
}

int ClSurfaceRectangle::Load(CTAFStoreNode* node) {
  if (!ClSurface3D::Load(node)) return 0;
  LoadTrack(node, "ShadingStartPoint", m_shadingStart);
  LoadTrack(node, "ShadingIntensity", m_shadingIntensity);
  m_shadingDirection = static_cast<int32_t>(node->GetDword("ShadingDirection", 0));
  return 1;
}

int ClSurfaceRectangle::Save(CTAFStoreNode* node) {
  if (!ClSurface3D::Save(node)) return 0;
  if (!SaveTrack(node, "ShadingStartPoint", m_shadingStart) ||
      !SaveTrack(node, "ShadingIntensity", m_shadingIntensity)) {
    return 0;
  }
  node->SetDword("ShadingDirection", static_cast<DWORD>(m_shadingDirection));
  return 1;
}

void ClSurfaceRectangle::Draw(ClSurfaceDrawing& drawing, const ClWarpPlacement& place, double progress) {
  ClMeshSurface surface;
  surface.SetPixelAspect(drawing.pixelAspect);
  surface.SetupRectangle(drawing.compositor, place.x, place.y, place.z, place.width, place.height, place.angleX,
                         place.angleY, place.angleZ);
  surface.DrawTextured(drawing.compositor, drawing.front, drawing.back, drawing.frontRect, drawing.backRect);
  // Drawn after the picture so that the ramp lies over it; the outline follows last, and only
  // while the geometry is changing.
  surface.DrawShading(drawing.compositor, m_shadingDirection, static_cast<float>(m_shadingStart.GetValue(progress)),
                      static_cast<float>(m_shadingIntensity.GetValue(progress)));
  if (IsMoving(progress)) surface.DrawOutline(drawing.compositor);
}
