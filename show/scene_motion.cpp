// The camera motion of a scene: the four live tracks that renders evaluate,
// the reference copy of the motion as last loaded, and the hot spot that
// re-derives position keys so that the view frames a point of the picture.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <new>

#include "core/exception.h"
#include "core/store/store_node.h"
#include "media/res_image_thumb.h"
#include "show/change_batch.h"
#include "show/change_codes.h"
#include "show/scene.h"

namespace {

constexpr double kKeySmooth = 0.1;
// Lower bound for the view size in HotSpotTarget; without adjust times it is the size used there.
constexpr double kMinViewSize = 0.0001;

// Throws instead of returning null, so callers can use the track at once.
template <class Track>
Track* NewTrack(const typename Track::Key::Components* = nullptr) {
  auto* track = new (std::nothrow) Track();
  if (!track) throw ClErrOutOfMemory();
  return track;
}

template <class Track>
void ReleaseTrack(Track*& track) {
  // Clearing the pointer lets ReleaseTracks run again safely, also over a set that CreateTracks
  // left half built.
  if (track) track->Release();
  track = nullptr;
}

// Index of the key nearest to t: the key that starts t's segment, or the
// next one when that is strictly nearer; -1 for an empty track.
template <class V>
int NearestKey(const ClKeyTrackT<V>& track, double t) {
  // Needs keys sorted by time. With keys at 0, 0.4 and 1, t = 0.8 starts at 0.4 but moves on to 1,
  // which is 0.2 away instead of 0.4; t = 0.5 stays at 0.4. A t before the first key gives index
  // 0.
  const auto& keys = track.GetKeys();
  const int count = static_cast<int>(keys.GetCount());
  if (count == 0) return -1;
  int index = 0;
  while (index + 1 < count && keys[index + 1].time <= t) ++index;
  if (index + 1 < count && std::fabs(keys[index + 1].time - t) < std::fabs(keys[index].time - t)) ++index;
  return index;
}

template <class V>
bool HasKeyAt(const ClKeyTrackT<V>& track, double t) {
  // Times are compared exactly, without a tolerance. That works because times are copied from
  // track to track, not recomputed.
  const int index = NearestKey(track, t);
  return index >= 0 && track.GetKeys()[index].time == t;
}

// Gives the track a key at t with the value of its nearest key (its static
// value when it has none), unless it has one there already.
template <class V>
void EnsureTrackKey(ClKeyTrackT<V>& track, double t) {
  if (HasKeyAt(track, t)) return;
  const int nearest = NearestKey(track, t);
  typename ClKeyTrackT<V>::Key key(t, nearest >= 0 ? track.GetKeys()[nearest].value : track.GetStaticValue());
  key.flags = 0;
  key.type = ClKeyTrack::kTypeSpline;
  // A negative index means the key was not inserted, so nothing derived from the keys needs
  // refreshing. After a real insertion the tangents and the cache are out of date, and both must
  // be renewed.
  if (track.InsertKey(key) < 0) return;
  track.ComputeTangents();
  track.ClearCache();
}

template <class V>
void DeleteAllKeys(ClKeyTrackT<V>& track) {
  auto& keys = track.GetKeys();
  while (keys.GetCount() > 0) {
    keys.RemoveAt(keys.GetCount() - 1);
    track.ComputeTangents();
    track.ClearCache();
  }
}

template <class V>
void CopyKeys(ClKeyTrackT<V>& target, const ClKeyTrackT<V>& source) {
  // Adds to whatever keys the target has, so RestoreMotion empties the live tracks before calling
  // this.
  for (UINT i = 0; i < source.GetKeyCount(); ++i) target.InsertKey(source.GetKeys()[i]);
  target.ComputeTangents();
  target.ClearCache();
}

template <class V>
typename ClKeyTrackT<V>::Key SplineKey(double t, const V& value) {
  // Builds the keys that AddKeyframe inserts, with their own spline type and smoothness. Keys
  // filled in by EnsureTrackKey carry no flags instead.
  typename ClKeyTrackT<V>::Key key(t, value);
  key.flags = kKeyOwnType;
  key.type = ClKeyTrack::kTypeSpline;
  key.smooth = V(kKeySmooth);
  return key;
}

template <class V>
int InsertSorted(ClKeyTrackT<V>& track, const typename ClKeyTrackT<V>::Key& key) {
  const int index = track.InsertKey(key);
  if (index >= 0) {
    track.ComputeTangents();
    track.ClearCache();
  }
  return index;
}

// The shifts along one axis that keep a set of views on the picture. A
// view already past an edge may move back towards the picture but not
// further out, so a motion that shows the background of its own accord is
// never made to show more of it.
class ShiftRange {
 public:
  // A view from 0.2 to 0.7 allows shifts from -0.2 to 0.3. One from -0.1 to 0.6 allows 0 to 0.4,
  // and the two together 0 to 0.3. A view wider than the picture on both sides allows no shift at
  // all.
  void Keep(double low, double high) {
    m_low = std::max(m_low, std::min(0.0, -low));
    m_high = std::min(m_high, std::max(0.0, 1.0 - high));
  }
  // Each range from Keep contains 0, so m_low cannot pass m_high, as std::clamp requires. If Keep
  // was not called, the range is infinite and the shift comes back unchanged.
  double Limit(double shift) const { return std::clamp(shift, m_low, m_high); }

 private:
  double m_low = -std::numeric_limits<double>::infinity();
  double m_high = std::numeric_limits<double>::infinity();
};

// Loads one track in its own guard: a failure is shown and the others go on.
void LoadTrackGuarded(ClKeyTrack* track, CTAFStoreNode* node) {
  try {
    track->Load(node);
  } catch (const ClErrNonFatal& error) {
    error.Report(nullptr);
  }
}

}  // namespace

void ClScene::ReleaseTracks() {
  ReleaseTrack(m_position);
  ReleaseTrack(m_scale);
  ReleaseTrack(m_orientation);
  ReleaseTrack(m_anchor);
  ReleaseTrack(m_refPosition);
  ReleaseTrack(m_refScale);
  ReleaseTrack(m_refOrientation);
  ReleaseTrack(m_refAnchor);
}

void ClScene::CreateTracks() {
  // The lock spans release and rebuilding, so a render thread cannot meet a missing track in
  // EvaluateCamera.
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  ReleaseTracks();
  ClKeyTrack2** positions[] = {&m_position, &m_refPosition};
  ClKeyTrack1** scales[] = {&m_scale, &m_refScale};
  ClKeyTrack3** orientations[] = {&m_orientation, &m_refOrientation};
  ClKeyTrack2** anchors[] = {&m_anchor, &m_refAnchor};
  // The first round makes the live tracks, the second the reference tracks. Their static values
  // are the resting camera: centred, scale 1, no rotation and no anchor offset.
  for (int i = 0; i < 2; ++i) {
    *positions[i] = NewTrack<ClKeyTrack2>();
    (*positions[i])->SetStaticValue(ClVector2{0.5, 0.5});
    *scales[i] = NewTrack<ClKeyTrack1>();
    (*scales[i])->SetStaticValue(1.0);
    *orientations[i] = NewTrack<ClKeyTrack3>();
    (*orientations[i])->SetStaticValue(ClVector3{0.0, 0.0, 0.0});
    *anchors[i] = NewTrack<ClKeyTrack2>();
    (*anchors[i])->SetStaticValue(ClVector2{0.0, 0.0});
  }
}

ClCameraState ClScene::EvaluateCamera(double t) {
  // All four values are read under one lock, so a frame cannot mix the position of one motion with
  // the scale of another.
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  ClCameraState camera;
  camera.position = m_position->GetValue(t);
  camera.scale = m_scale->GetValue(t);
  camera.orientation = m_orientation->GetValue(t);
  camera.anchor = m_anchor->GetValue(t);
  return camera;
}

void ClScene::LoadKeyframes(CTAFStoreNode* node) {
  if (!node) return;
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  node->GetDword("hkID", 0);
  CTAFStoreNode* position = node->OpenChild("KFPosition");
  CTAFStoreNode* scale = node->OpenChild("KFScale");
  CTAFStoreNode* orientation = node->OpenChild("KFOrientation");
  CTAFStoreNode* anchor = node->OpenChild("KFAnchorPt");
  try {
    // The old motion is gone from here on. A track whose child node is missing keeps the static
    // value CreateTracks gave it.
    CreateTracks();
  } catch (...) {
    for (CTAFStoreNode* child : {position, scale, orientation, anchor})
      if (child) child->Release();
    throw;
  }
  struct Pair {
    CTAFStoreNode* node;
    ClKeyTrack* live;
    ClKeyTrack* reference;
  };
  // Filled after CreateTracks, because that call replaces the track objects and older pointers
  // would be stale.
  const Pair pairs[] = {{scale, m_scale, m_refScale},
                        {position, m_position, m_refPosition},
                        {orientation, m_orientation, m_refOrientation},
                        {anchor, m_anchor, m_refAnchor}};
  for (const Pair& pair : pairs) {
    if (!pair.node) continue;
    // The same node is loaded into both tracks. Hot spot edits change the live one, while the
    // reference keeps the motion as loaded for RestoreMotion.
    LoadTrackGuarded(pair.live, pair.node);
    LoadTrackGuarded(pair.reference, pair.node);
  }
  // Tells ApplyHotSpot that the reference tracks hold a motion it may go back to when the hot spot
  // is switched off.
  m_motionFromPreset = 1;
  m_motionName = "";
  m_motionName.ReadLocalizedValue(node, "Name", 0);
  m_motionCaps = static_cast<int32_t>(node->GetDword("Caps", 0));
  m_adjustMode = static_cast<int32_t>(node->GetDword("KfHotSpotAdjust", 0));
  int count = static_cast<int32_t>(node->GetDword("NbKfToAdjust", 0));
  // The count is limited to the size of m_adjustTimes, so a stored 9 becomes 6 and a negative
  // count becomes 0.
  m_adjustCount = count < 0 ? 0 : (count > kMaxAdjustTimes ? kMaxAdjustTimes : count);
  for (int i = 0; i < m_adjustCount; ++i) {
    char name[32];
    std::snprintf(name, sizeof(name), "AdjustKeyTime%i", i);
    // A time missing from the node reads as -1.0, the mark of an unused slot.
    m_adjustTimes[i] = node->GetDouble(name, -1.0);
  }
  for (CTAFStoreNode* child : {position, scale, orientation, anchor})
    if (child) child->Release();
  // The hot spot is applied before the times are aligned, so position keys added by the alignment
  // copy values that have already been moved.
  if (m_hotSpotActive) ApplyHotSpot();
  AlignKeyTimes();
  Post(CHANGE_SCENE_MOTION);
}

void ClScene::SaveKeyframes(CTAFStoreNode* node) {
  if (!node) return;
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  node->SetString("Name", m_motionName);
  // The caps travel with the motion, so a loaded project keeps them.
  node->SetDword("Caps", static_cast<DWORD>(m_motionCaps));
  const struct {
    const char* name;
    ClKeyTrack* track;
  } tracks[] = {
      {"KFPosition", m_position}, {"KFScale", m_scale}, {"KFOrientation", m_orientation}, {"KFAnchorPt", m_anchor}};
  // Saves the live tracks, so moves made for the hot spot are part of what is stored. Each track
  // has its own guard: a nonfatal failure is reported and the next track is still written.
  for (const auto& entry : tracks) {
    try {
      CTAFStoreNode* child = node->OpenOrCreateChild(entry.name);
      if (!child) continue;
      entry.track->Save(child);
      child->Release();
    } catch (const ClErrNonFatal& error) {
      error.Report(nullptr);
    }
  }
}

int ClScene::GetKeyframeCount() {
  // Gives the common number of keys, or -1 when the tracks differ in key count or in any key time.
  // AlignKeyTimes is what brings them into agreement.
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  const UINT count = m_position->GetKeyCount();
  if (m_scale->GetKeyCount() != count || m_orientation->GetKeyCount() != count || m_anchor->GetKeyCount() != count)
    return -1;
  for (UINT i = 0; i < count; ++i) {
    const double t = m_position->GetKeys()[i].time;
    if (m_scale->GetKeys()[i].time != t || m_orientation->GetKeys()[i].time != t || m_anchor->GetKeys()[i].time != t)
      return -1;
  }
  return static_cast<int>(count);
}

void ClScene::GetKeyframe(int index, ClSceneKeyframe& out) {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  // Takes the lock a second time on this thread, which is why it is recursive. If the tracks
  // disagree, the count is -1 and each index is refused; otherwise one index means the same time
  // in all four.
  const int count = GetKeyframeCount();
  if (index < 0 || index >= count) throw ClErrProgram();
  out.time = m_position->GetKeys()[index].time;
  out.position = m_position->GetKeys()[index].value;
  out.scale = m_scale->GetKeys()[index].value;
  out.orientation = m_orientation->GetKeys()[index].value;
  out.anchor = m_anchor->GetKeys()[index].value;
}

// Puts a key at the same time into all four tracks, so tracks that agreed before still agree.
// Returns the index in the position track, negative if it was not inserted there. Posts no change
// itself.
int ClScene::AddKeyframe(const ClSceneKeyframe& keyframe) {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  const int index = InsertSorted(*m_position, SplineKey(keyframe.time, keyframe.position));
  InsertSorted(*m_scale, SplineKey(keyframe.time, keyframe.scale));
  InsertSorted(*m_orientation, SplineKey(keyframe.time, keyframe.orientation));
  InsertSorted(*m_anchor, SplineKey(keyframe.time, keyframe.anchor));
  return index;
}

void ClScene::ResetMotion() {
  {
    // The scope ends the lock before SetMotionName runs, so the change is posted without this
    // function holding it.
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    DeleteAllKeys(*m_position);
    DeleteAllKeys(*m_scale);
    DeleteAllKeys(*m_orientation);
    DeleteAllKeys(*m_anchor);
    // A default keyframe is the resting camera at time 0, so the motion is a still view with one
    // key in each track.
    AddKeyframe(ClSceneKeyframe());
  }
  SetMotionName(ClString(""));
}

void ClScene::SetMotionName(const ClString& name) {
  {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    m_motionName = name;
    // A motion named this way has no preset behind it: switching the hot spot off no longer
    // restores the reference tracks, and adjust mode 0 makes ApplyHotSpot leave the keys alone.
    m_motionFromPreset = 0;
    m_adjustMode = 0;
  }
  Post(CHANGE_SCENE_MOTION);
}

// Stores the settings without touching any keys; they take effect at the next ApplyHotSpot. The
// times array must hold as many entries as the limited count and is not read when that is 0.
void ClScene::SetAdjust(int mode, int count, const double* times) {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  m_adjustMode = mode;
  m_adjustCount = count < 0 ? 0 : (count > kMaxAdjustTimes ? kMaxAdjustTimes : count);
  // With a count of 2, slots 2 to 5 are set to -1.0, so no times of an earlier motion stay behind.
  for (int i = 0; i < kMaxAdjustTimes; ++i) m_adjustTimes[i] = i < m_adjustCount ? times[i] : -1.0;
}

// A key added to one track alone would make GetKeyframeCount return -1, so the four are treated
// together.
void ClScene::EnsureKeyAt(double time) {
  EnsureTrackKey(*m_position, time);
  EnsureTrackKey(*m_scale, time);
  EnsureTrackKey(*m_orientation, time);
  EnsureTrackKey(*m_anchor, time);
}

void ClScene::AlignKeyTimes() {
  // Key times of the four tracks, in track order; a time gathered once is
  // given to every track.
  ClArray<double> times(10);
  auto gather = [&times](const auto& track) {
    for (UINT i = 0; i < track.GetKeyCount(); ++i) times.Add(track.GetKeys()[i].time);
  };
  // Times are collected before any insertion, because EnsureKeyAt changes the tracks being read.
  // With position keys at 0 and 1, scale keys at 0, 0.5 and 1 and the others at 0, every track
  // ends with 0, 0.5 and 1. Repeated times do no harm, as existing keys are skipped.
  gather(*m_position);
  gather(*m_scale);
  gather(*m_orientation);
  gather(*m_anchor);
  for (UINT i = 0; i < times.GetCount(); ++i) EnsureKeyAt(times[i]);
}

void ClScene::RestoreMotion() {
  ClChangeBatch batch;
  {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    // The live tracks are emptied first, since CopyKeys adds to what is there. The lock spans both
    // steps, so no render sees the motion half restored.
    DeleteAllKeys(*m_position);
    DeleteAllKeys(*m_scale);
    DeleteAllKeys(*m_orientation);
    DeleteAllKeys(*m_anchor);
    CopyKeys(*m_position, *m_refPosition);
    CopyKeys(*m_scale, *m_refScale);
    CopyKeys(*m_orientation, *m_refOrientation);
    CopyKeys(*m_anchor, *m_refAnchor);
    // The restored motion equals the motion right after its load.
    AlignKeyTimes();
  }
  Post(CHANGE_SCENE_MOTION);
}

void ClScene::SetHotSpotActive(int active) {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  // The flag is stored before ApplyHotSpot reads it. Switching off brings back a preset's motion;
  // switching on moves its keys.
  m_hotSpotActive = active;
  ApplyHotSpot();
}

// Also called with unchanged coordinates when the mask changes, just to apply the hot spot again.
void ClScene::SetHotSpot(double x, double y) {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  m_hotSpotX = x;
  m_hotSpotY = y;
  ApplyHotSpot();
}

void ClScene::GetHotSpot(double& x, double& y) const {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  x = m_hotSpotX;
  y = m_hotSpotY;
}

// Keeps the hot spot on the same point of the picture when its orientation changes. The code is
// the new orientation, not a turn relative to the old one. Call this while the picture still
// reports its old rotation, which the first switch undoes.
void ClScene::RotateHotSpot(int code) {
  if (!m_image) return;
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  double x = m_hotSpotX, y = m_hotSpotY, t = 0.0;
  switch (GetImageRotation()) {  // undo the present orientation
    case 1:
      // Orientations 1 and 3 are undone by each other's formula, while 2, 4 and 5 are their own
      // inverse. The old x is kept in t because x is overwritten before y needs it.
      t = x, x = y, y = 1 - t;
      break;
    case 2:
      x = 1 - x, y = 1 - y;
      break;
    case 3:
      t = x, x = 1 - y, y = t;
      break;
    case 4:
      x = 1 - x;
      break;
    case 5:
      y = 1 - y;
      break;
    default:
      break;
  }
  // From orientation 1 to 3, a hot spot at (0.2, 0.3) is first undone to (0.3, 0.8) and then
  // becomes (0.8, 0.7), half a turn from where it was.
  switch (code) {  // apply the new one
    case 1:
      t = x, x = 1 - y, y = t;
      break;
    case 2:
      x = 1 - x, y = 1 - y;
      break;
    case 3:
      t = x, x = y, y = 1 - t;
      break;
    case 4:
      x = 1 - x;
      break;
    case 5:
      y = 1 - y;
      break;
    default:
      break;
  }
  m_hotSpotX = x;
  m_hotSpotY = y;
  ApplyHotSpot();
}

ClVector2 ClScene::HotSpotTarget() {
  // Without a picture there is no edge to stay inside, so the hot spot is used as it is.
  if (!m_image) return ClVector2{m_hotSpotX, m_hotSpotY};
  double w = kMinViewSize, h = kMinViewSize;
  const double aspect = GetOutputAspect();
  // Finds the widest and the tallest view among the adjust times, so that the target leaves room
  // for each of them.
  for (int i = 0; i < m_adjustCount; ++i) {
    double minX, minY, maxX, maxY;
    GetCameraQuad(m_adjustTimes[i], aspect).GetBounds(minX, minY, maxX, maxY);
    if (maxX - minX > w) w = maxX - minX;
    if (maxY - minY > h) h = maxY - minY;
  }
  auto clampTo = [](double v, double size) {
    // Keeps a view centred on the result inside the picture. For a size of 0.4, a hot spot at 0.1
    // becomes 0.2 and one at 0.9 becomes 0.8. A view as large as the picture or larger can just be
    // centred.
    if (size >= 1.0) return 0.5;
    const double low = size / 2, high = 1.0 - size / 2;
    return v < low ? low : (v > high ? high : v);
  };
  return ClVector2{clampTo(m_hotSpotX, w), clampTo(m_hotSpotY, h)};
}

void ClScene::ApplyHotSpot() {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  // With the hot spot off, a preset's motion goes back to its reference copy, and a motion without
  // a preset is left as it is. RestoreMotion posts the change itself.
  if (!m_hotSpotActive) {
    if (m_motionFromPreset) RestoreMotion();
    return;
  }
  // Mode 1 sets the key at the first adjust time to the target. The others shift the keys at the
  // adjust times: mode 2 sideways, mode 3 up or down, mode 4 both ways.
  if (m_adjustMode < 1 || m_adjustMode > 4) return;
  if (m_adjustCount <= 0) return;
  const ClVector2 target = HotSpotTarget();
  if (m_adjustMode == 1) {
    const double t0 = m_adjustTimes[0];
    // Also rejects -1.0, the mark of an unused slot.
    if (t0 < 0.0 || t0 > 1.0) return;
    ClKey2 key(t0, target);
    key.flags = 0;
    key.type = ClKeyTrack::kTypeSpline;
    const int nearest = NearestKey(*m_position, t0);
    // A key already at this time is overwritten in place; otherwise one is inserted. Either way
    // the tangents and the cache must be renewed, and the other three tracks get a key at the same
    // time.
    if (nearest >= 0 && m_position->GetKeys()[nearest].time == t0) {
      m_position->GetKeys()[nearest] = key;
    } else {
      m_position->InsertKey(key);
    }
    m_position->ComputeTangents();
    m_position->ClearCache();
    EnsureKeyAt(t0);
  } else {
    // The shift is measured from the average centre of the views as they are now, so applying the
    // hot spot again starts from the moved keys.
    ClVector2 centre{0.0, 0.0};
    for (int i = 0; i < m_adjustCount; ++i) {
      const ClVector2 c = GetCameraCentre(m_adjustTimes[i]);
      centre.x += c.x;
      centre.y += c.y;
    }
    centre.x /= m_adjustCount;
    centre.y /= m_adjustCount;
    // Every moved key moves by the same amount: as far towards the target
    // as keeps each of their views on the picture, a key whose view was
    // near an edge holding the others back. Without a picture there are no
    // views to keep.
    const double aspect = GetOutputAspect();
    ShiftRange rangeX, rangeY;
    for (int i = 0; m_image && i < m_adjustCount; ++i) {
      // An adjust time without a position key of its own is not moved below, so its view must not
      // limit the shift.
      if (!HasKeyAt(*m_position, m_adjustTimes[i])) continue;
      double minX, minY, maxX, maxY;
      GetCameraQuad(m_adjustTimes[i], aspect).GetBounds(minX, minY, maxX, maxY);
      rangeX.Keep(minX, maxX);
      rangeY.Keep(minY, maxY);
    }
    // Take views from 0.2 to 0.6 and from 0.4 to 0.8 and a hot spot at 0.9. The average centre is
    // 0.5 and the target 0.8, which asks for 0.3. The second view has just 0.2 left before the
    // edge, so both keys move by 0.2.
    const double shiftX = m_adjustMode != 3 ? rangeX.Limit(target.x - centre.x) : 0.0;
    const double shiftY = m_adjustMode != 2 ? rangeY.Limit(target.y - centre.y) : 0.0;
    for (int i = 0; i < m_adjustCount; ++i) {
      const int nearest = NearestKey(*m_position, m_adjustTimes[i]);
      // Without an exact match the nearest key belongs to some other time and must not be moved.
      if (nearest < 0 || m_position->GetKeys()[nearest].time != m_adjustTimes[i]) continue;
      ClKey2 key = m_position->GetKeys()[nearest];
      key.value.x += shiftX;
      key.value.y += shiftY;
      m_position->SetKey(nearest, key);
    }
    // Gives the four tracks the same key times again, so that GetKeyframeCount can report a count.
    AlignKeyTimes();
  }
  Post(CHANGE_SCENE_MOTION);
}
