#include "show/key_track.h"

#include <cmath>
#include <cstring>

#include "core/exception.h"

const char ClKeyTrack::kTypeNames[] = "Static\0Constant\0Linear\0Spline\0";

template <class V>
V ClKeyTrackT<V>::GetValue(double t) const {
  const UINT count = m_keys.GetCount();
  if (count == 0) return m_staticValue;
  int start;
  {
    std::lock_guard guard(m_cacheLock);
    if (m_cache.valid && m_cache.time == t) return m_cache.value;
    start = m_cache.segment;
  }
  // The search and the arithmetic run outside the lock: another thread may
  // evaluate meanwhile, and both answers are the same for the same t.
  int index;
  const bool inside = SearchSegment(t, start, index);
  const V value = Evaluate(t, index, inside);
  std::lock_guard guard(m_cacheLock);
  m_cache.valid = true;
  m_cache.time = t;
  m_cache.value = value;
  m_cache.segment = index;
  return value;
}

template <class V>
bool ClKeyTrackT<V>::FindSegment(double t, int& index) const {
  int start;
  {
    std::lock_guard guard(m_cacheLock);
    start = m_cache.segment;
  }
  const bool inside = SearchSegment(t, start, index);
  std::lock_guard guard(m_cacheLock);
  m_cache.segment = index;
  return inside;
}

template <class V>
bool ClKeyTrackT<V>::SearchSegment(double t, int start, int& index) const {
  const int count = static_cast<int>(m_keys.GetCount());
  if (count == 0) {
    index = 0;
    return false;
  }
  const Key* keys = m_keys.GetData();
  int c = start < 0 ? 0 : start > count - 1 ? count - 1 : start;
  // Backwards while t lies before the start of segment c, then forwards while
  // it lies at or after the start of the next: correct from any starting
  // segment, so a cached one only shortens the walk. A time equal to a key's
  // time belongs to the segment that starts at that key.
  while (c > 0 && t < keys[c].time) --c;
  while (c < count - 1 && t >= keys[c + 1].time) ++c;
  index = c;
  return c + 1 < count && t >= keys[c].time;
}

template <class V>
V ClKeyTrackT<V>::Evaluate(double t, int index, bool inside) const {
  const UINT count = m_keys.GetCount();
  const Key& key = m_keys[static_cast<UINT>(index)];
  // Outside every segment: before the first key (search ended at 0), or at
  // or after the last key.
  if (!inside) return index == static_cast<int>(count) - 1 ? m_keys[count - 1].value : m_keys[0].value;
  const int32_t type = (key.flags & kKeyOwnType) ? key.type : m_type;
  switch (type) {
    case kTypeLinear:
      return InterpolateLinear(index, t);
    case kTypeSpline:
      return InterpolateSpline(index, t);
    default:
      return key.value;
  }
}

template <class V>
V ClKeyTrackT<V>::InterpolateLinear(int index, double t) const {
  const Key& k0 = m_keys[static_cast<UINT>(index)];
  const Key& k1 = m_keys[static_cast<UINT>(index) + 1];
  V result{};
  for (int i = 0; i < Components::kCount; ++i) {
    const double v0 = Components::At(k0.value, i);
    const double v1 = Components::At(k1.value, i);
    Components::At(result, i) = v0 + (v1 - v0) / (k1.time - k0.time) * (t - k0.time);
  }
  return result;
}

template <class V>
V ClKeyTrackT<V>::InterpolateSpline(int index, double t) const {
  const Key& k0 = m_keys[static_cast<UINT>(index)];
  const Key& k1 = m_keys[static_cast<UINT>(index) + 1];
  return k0.EvalCubic((t - k0.time) / (k1.time - k0.time));
}

template <class V>
void ClKeyTrackT<V>::ComputeTangents() {
  const UINT count = m_keys.GetCount();
  if (count == 0) return;
  Key* keys = m_keys.GetData();
  for (UINT k = 0; k < count; ++k) {
    Key& key = keys[k];
    if (key.flags & kKeyFixedTangent) continue;
    key.smooth = V(1.0);
    if (k == 0 || k == count - 1) {
      key.tangent = V{};
      continue;
    }
    const Key& previous = keys[k - 1];
    const Key& next = keys[k + 1];
    for (int i = 0; i < Components::kCount; ++i) {
      const double p = Components::At(previous.value, i);
      const double v = Components::At(key.value, i);
      const double q = Components::At(next.value, i);
      // Flat at a peak, a trough or beside an equal neighbour, so the curve
      // never overshoots its keys there.
      const bool flat =
          std::fabs(p - v) < 0.00001 || std::fabs(q - v) < 0.00001 || (p > v && q > v) || (p <= v && q <= v);
      Components::At(key.tangent, i) = flat ? 0.0 : (q - p) / (next.time - previous.time) * 0.5;
    }
  }
  const V unit(1.0);
  for (UINT k = 0; k + 1 < count; ++k) {
    Key& k0 = keys[k];
    const Key& k1 = keys[k + 1];
    const double dt = k1.time - k0.time;
    const V s0 = k0.GetSmooth(unit);
    const V s1 = k1.GetSmooth(unit);
    for (int i = 0; i < Components::kCount; ++i) {
      const double v0 = Components::At(k0.value, i);
      const double v1 = Components::At(k1.value, i);
      const double m0 = Components::At(s0, i) * std::sin(std::atan(Components::At(k0.tangent, i))) * dt * 3;
      const double m1 = Components::At(s1, i) * std::sin(std::atan(Components::At(k1.tangent, i))) * dt * 3;
      Components::At(k0.a, i) = 2 * v0 - 2 * v1 + m0 + m1;
      Components::At(k0.b, i) = 3 * v1 - 3 * v0 - 2 * m0 - m1;
      Components::At(k0.c, i) = m0;
      Components::At(k0.d, i) = v0;
    }
  }
}

template <class V>
void ClKeyTrackT<V>::ClearCache() {
  std::lock_guard guard(m_cacheLock);
  m_cache = Cache{};
}

template <class V>
void ClKeyTrackT<V>::SetType(int32_t type) {
  m_type = type;
  ClearCache();
}

template <class V>
int ClKeyTrackT<V>::InsertKey(const Key& key) {
  UINT position = m_keys.GetCount();
  while (position > 0 && key.time < m_keys[position - 1].time) --position;
  try {
    m_keys.InsertOne(position, key);
  } catch (const ClErrOutOfMemory&) {
    return -1;
  }
  ComputeTangents();
  ClearCache();
  return static_cast<int>(position);
}

template <class V>
int ClKeyTrackT<V>::SetKey(int index, const Key& key) {
  const UINT count = m_keys.GetCount();
  if (index < 0 || static_cast<UINT>(index) >= count) return -1;
  const UINT from = static_cast<UINT>(index);
  Key* keys = m_keys.GetData();
  const bool breaksOrder = key.time != keys[from].time && ((from > 0 && key.time < keys[from - 1].time) ||
                                                           (from + 1 < count && key.time > keys[from + 1].time));
  UINT to = from;
  if (breaksOrder) {
    // The place InsertKey would give it among the other keys: after the last
    // one whose time is not later. The keys in between shift by one inside
    // the block, so nothing is allocated and nothing can be lost.
    to = 0;
    for (UINT k = 0; k < count; ++k) {
      if (k != from && keys[k].time <= key.time) ++to;
    }
    if (to > from) {
      std::memmove(static_cast<void*>(keys + from), keys + from + 1, sizeof(Key) * (to - from));
    } else if (to < from) {
      std::memmove(static_cast<void*>(keys + to + 1), keys + to, sizeof(Key) * (from - to));
    }
  }
  keys[to] = key;
  ComputeTangents();
  ClearCache();
  return static_cast<int>(to);
}

template <class V>
BOOL ClKeyTrackT<V>::GetKey(int index, Key& out) const {
  if (index < 0 || static_cast<UINT>(index) >= m_keys.GetCount()) return FALSE;
  out = m_keys[static_cast<UINT>(index)];
  return TRUE;
}

template class ClKeyTrackT<double>;
template class ClKeyTrackT<ClVector2>;
template class ClKeyTrackT<ClVector3>;
