#include "effects/mesh/bent_surfaces.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/store/store_node.h"
#include "effects/mesh/surface_drawing.h"

namespace {

constexpr double kQuarterTurn = 1.570796327;

void InitTrack(ClKeyTrack1& track, double value) {
  track.SetType(ClKeyTrack::kTypeStatic);
  track.SetStaticValue(value);
}

int32_t ReadInt(CTAFStoreNode* node, const char* name, int32_t def) {
  return static_cast<int32_t>(node->GetDword(name, static_cast<DWORD>(def)));
}

void WriteInt(CTAFStoreNode* node, const char* name, int32_t value) { node->SetDword(name, static_cast<DWORD>(value)); }

float At(const ClKeyTrack1& track, double progress) { return static_cast<float>(track.GetValue(progress)); }

}  // namespace

ClSurfaceFlag::ClSurfaceFlag(ClSurfaceGroup* group) : ClSurface3D(group) {
  InitTrack(m_degree, 0.0);
  InitTrack(m_axisAngle, 0.0);
  InitTrack(m_amplitude, 1.0);
  InitTrack(m_frequency, 1.0);
  InitTrack(m_startAttenuation, 1.0);
  InitTrack(m_endAttenuation, 1.0);
}

int ClSurfaceFlag::Load(CTAFStoreNode* node) {
  if (!ClSurface3D::Load(node) || !LoadTrack(node, "Degree", m_degree)) return 0;
  LoadTrack(node, "AxisAngle", m_axisAngle);
  LoadTrack(node, "Amplitude", m_amplitude);
  LoadTrack(node, "Frequency", m_frequency);
  LoadTrack(node, "StartAttenuation", m_startAttenuation);
  LoadTrack(node, "EndAttenuation", m_endAttenuation);
  m_reversedZ = ReadInt(node, "ReversedZ", 0);
  m_numWaves = ReadInt(node, "NumWaves", kDefaultWaves);
  return 1;
}

int ClSurfaceFlag::Save(CTAFStoreNode* node) {
  if (!ClSurface3D::Save(node)) return 0;
  if (!SaveTrack(node, "AxisAngle", m_axisAngle) || !SaveTrack(node, "Degree", m_degree, true) ||
      !SaveTrack(node, "Amplitude", m_amplitude) || !SaveTrack(node, "Frequency", m_frequency) ||
      !SaveTrack(node, "StartAttenuation", m_startAttenuation) ||
      !SaveTrack(node, "EndAttenuation", m_endAttenuation)) {
    return 0;
  }
  WriteInt(node, "ReversedZ", m_reversedZ);
  WriteInt(node, "NumWaves", m_numWaves);
  return 1;
}

void ClSurfaceFlag::Draw(ClSurfaceDrawing& drawing, const ClWarpPlacement& place, double progress) {
  ClMeshWarpFlag warp;
  warp.SetPixelAspect(drawing.pixelAspect);
  const ClMeshWarpFlag::Params params{At(m_axisAngle, progress),        At(m_degree, progress),        m_reversedZ,
                                      At(m_amplitude, progress),        At(m_frequency, progress),     m_numWaves,
                                      At(m_startAttenuation, progress), At(m_endAttenuation, progress)};
  warp.Setup(drawing.compositor, place, params);
  warp.Draw(drawing.compositor, drawing.front, drawing.back, drawing.frontRect, drawing.backRect, true);
}

ClSurfaceCurtain::ClSurfaceCurtain(ClSurfaceGroup* group) : ClSurface3D(group) { InitTrack(m_degree, 0.0); }

int ClSurfaceCurtain::Load(CTAFStoreNode* node) {
  if (!ClSurface3D::Load(node) || !LoadTrack(node, "Degree", m_degree)) return 0;
  m_reversedZ = ReadInt(node, "ReversedZ", 0);
  m_axis = ReadInt(node, "Axis", 0);
  m_numQuads = ReadInt(node, "NumQuads", kDefaultQuads);
  return 1;
}

int ClSurfaceCurtain::Save(CTAFStoreNode* node) {
  if (!ClSurface3D::Save(node) || !SaveTrack(node, "Degree", m_degree, true)) return 0;
  WriteInt(node, "ReversedZ", m_reversedZ);
  WriteInt(node, "Axis", m_axis);
  WriteInt(node, "NumQuads", m_numQuads);
  return 1;
}

void ClSurfaceCurtain::Transform(ClWarpPlacement& place, double frameWidth, double frameHeight, double progress) const {
  const ClVector3 position = GetPosition().GetValue(progress);
  const ClVector2 size = GetDimension().GetValue(progress);
  const ClVector3 offset = GetOffset().GetValue(progress);
  const double sw = frameWidth * size.x, sh = frameHeight * size.y;
  double l = sw * (offset.x - 0.5), k = sh * (offset.y - 0.5);
  // The anchor moves with the gathering folds.
  const double gather = std::cos(m_degree.GetValue(progress) * kQuarterTurn);
  if (m_axis != 0) {
    l *= gather;
  } else {
    k *= gather;
  }
  place.width = static_cast<float>(sw);
  place.height = static_cast<float>(sh);
  PlaceCentre(place, frameWidth, frameHeight, position, l, k, sw * offset.z, GetOrientation().GetValue(progress));
}

void ClSurfaceCurtain::Draw(ClSurfaceDrawing& drawing, const ClWarpPlacement& place, double progress) {
  ClMeshWarpCurtain warp;
  warp.SetPixelAspect(drawing.pixelAspect);
  warp.Setup(drawing.compositor, place, {m_axis, At(m_degree, progress), m_numQuads, m_reversedZ});
  warp.Draw(drawing.compositor, drawing.front, drawing.back, drawing.frontRect, drawing.backRect, true);
}

ClSurfaceCylinder::ClSurfaceCylinder(ClSurfaceGroup* group) : ClSurface3D(group) {
  InitTrack(m_degree, 0.0);
  InitTrack(m_axisAngle, 0.0);
}

int ClSurfaceCylinder::Load(CTAFStoreNode* node) {
  if (!ClSurface3D::Load(node) || !LoadTrack(node, "Degree", m_degree)) return 0;
  LoadTrack(node, "AxisAngle", m_axisAngle);
  m_reversedZ = ReadInt(node, "ReversedZ", 0);
  return 1;
}

int ClSurfaceCylinder::Save(CTAFStoreNode* node) {
  if (!ClSurface3D::Save(node)) return 0;
  if (!SaveTrack(node, "AxisAngle", m_axisAngle) || !SaveTrack(node, "Degree", m_degree, true)) return 0;
  WriteInt(node, "ReversedZ", m_reversedZ);
  return 1;
}

void ClSurfaceCylinder::Transform(ClWarpPlacement& place, double frameWidth, double frameHeight,
                                  double progress) const {
  // The anchor is carried round the cylinder with the surface.
  const ClVector3 position = GetPosition().GetValue(progress);
  const ClVector2 size = GetDimension().GetValue(progress);
  const ClVector3 offset = GetOffset().GetValue(progress);
  const ClVector3 turn = GetOrientation().GetValue(progress);
  const double sw = frameWidth * size.x, sh = frameHeight * size.y;
  const double phi = m_axisAngle.GetValue(progress);
  const double r = ClMeshWarpCylinder::Radius(m_degree.GetValue(progress));
  const double ox = offset.x - 0.5, oy = offset.y - 0.5;
  const double zeta = m_reversedZ ? -1.0 : 1.0;
  const double sinPhi = std::sin(phi), cosPhi = std::cos(phi);
  const double theta = (sinPhi * oy + cosPhi * ox) / r;
  const double l = (r * cosPhi * std::sin(theta) + sinPhi * ox) * sw;
  const double k = (r * sinPhi * std::sin(theta) + cosPhi * oy) * sh;
  const double i = (zeta * r * (1.0 - std::cos(theta)) + offset.z) * (sinPhi * sh + cosPhi * sw);
  const ClVector3 angles(turn.x - zeta * sinPhi * theta, turn.y + zeta * cosPhi * theta, turn.z);
  place.width = static_cast<float>(sw);
  place.height = static_cast<float>(sh);
  PlaceCentre(place, frameWidth, frameHeight, position, l, k, i, angles);
}

void ClSurfaceCylinder::Draw(ClSurfaceDrawing& drawing, const ClWarpPlacement& place, double progress) {
  ClMeshWarpCylinder warp;
  warp.SetPixelAspect(drawing.pixelAspect);
  warp.Setup(drawing.compositor, place, {At(m_axisAngle, progress), At(m_degree, progress), m_reversedZ});
  warp.Draw(drawing.compositor, drawing.front, drawing.back, drawing.frontRect, drawing.backRect, true);
}

ClSurfacePagePeel::ClSurfacePagePeel(ClSurfaceGroup* group) : ClSurface3D(group) {
  InitTrack(m_degree, 0.0);
  InitTrack(m_axisAngle, 0.0);
  InitTrack(m_radius, 1.0);
}

int ClSurfacePagePeel::Load(CTAFStoreNode* node) {
  if (!ClSurface3D::Load(node) || !LoadTrack(node, "Degree", m_degree)) return 0;
  LoadTrack(node, "AxisAngle", m_axisAngle);
  LoadTrack(node, "Radius", m_radius);
  m_reversedZ = ReadInt(node, "ReversedZ", 0);
  m_roll = ReadInt(node, "Roll", 0);
  m_centered = ReadInt(node, "Centered", 0);
  return 1;
}

int ClSurfacePagePeel::Save(CTAFStoreNode* node) {
  if (!ClSurface3D::Save(node)) return 0;
  if (!SaveTrack(node, "AxisAngle", m_axisAngle) || !SaveTrack(node, "Degree", m_degree, true) ||
      !SaveTrack(node, "Radius", m_radius)) {
    return 0;
  }
  WriteInt(node, "ReversedZ", m_reversedZ);
  WriteInt(node, "Roll", m_roll);
  WriteInt(node, "Centered", m_centered);
  return 1;
}

void ClSurfacePagePeel::Draw(ClSurfaceDrawing& drawing, const ClWarpPlacement& place, double progress) {
  ClMeshWarpPagePeel warp;
  warp.SetPixelAspect(drawing.pixelAspect);
  warp.Setup(
      drawing.compositor, place,
      {At(m_axisAngle, progress), At(m_radius, progress), At(m_degree, progress), m_roll, m_reversedZ, m_centered});
  warp.Draw(drawing.compositor, drawing.front, drawing.back, drawing.frontRect, drawing.backRect, true);
}
