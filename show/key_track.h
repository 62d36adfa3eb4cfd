// Keyframe tracks: animated values of one, two or three components. A track
// holds keys in ascending time order and a rule for the time between two keys
// (hold, linear, or a cubic spline with automatic tangents). Times are in the
// owner's unit (a scene's camera uses the fraction of the scene's span).
//
// Evaluation remembers the last answer and the segment it was found in, so
// repeated and consecutive queries are cheap. That memory is guarded, so two
// threads may evaluate one track at once (two fields rendered in parallel)
// and get exactly what a fresh track would give. Edits of the keys are
// serialised with evaluation by the owner.
#pragma once

#include <mutex>

#include "core/array.h"
#include "core/ref_object.h"
#include "show/key_record.h"

class CTAFStoreNode;

class ClKeyTrack : public ClRefObject {
 public:
  // Interpolation types, stored by name in the order of kTypeNames.
  enum : int32_t { kTypeStatic = 0, kTypeConstant = 1, kTypeLinear = 2, kTypeSpline = 3 };
  static const char kTypeNames[];

  // Replaces the whole track from a node; false for a null node or one that
  // yields no key and no static value.
  virtual BOOL Load(CTAFStoreNode* node) = 0;
  // False for a null node or when a key's child cannot be created.
  virtual BOOL Save(CTAFStoreNode* node) = 0;
};

template <class V>
class ClKeyTrackT : public ClKeyTrack {
 public:
  using Key = ClKeyRecord<V>;
  using Components = ClKeyComponents<V>;

  ClKeyTrackT() = default;

  // The value at time t: the static value without keys, the first key's value
  // before the first key, the last key's at or after the last key.
  V GetValue(double t) const;

  // The segment search alone: index of the segment holding t, and true when t
  // lies inside it (at or after key index, before key index + 1).
  bool FindSegment(double t, int& index) const;

  // One segment's value at t; index must be below the key count minus one.
  V InterpolateLinear(int index, double t) const;
  V InterpolateSpline(int index, double t) const;

  // Tangents and cubic coefficients of all keys; run after every edit.
  void ComputeTangents();

  // Inserts a copy after the last key whose time is not later than the
  // key's; returns its index, or -1 when the key array cannot grow.
  int InsertKey(const Key& key);
  // Replaces key index, moving it when its new time breaks the order;
  // returns its new index, or -1 for an index not below the key count.
  int SetKey(int index, const Key& key);
  BOOL GetKey(int index, Key& out) const;

  // Direct access for owners that edit keys themselves; they call
  // ComputeTangents and ClearCache afterwards.
  ClArray<Key>& GetKeys() { return m_keys; }
  const ClArray<Key>& GetKeys() const { return m_keys; }
  UINT GetKeyCount() const { return m_keys.GetCount(); }
  void ClearCache();

  int32_t GetType() const { return m_type; }
  void SetType(int32_t type);
  const V& GetSmooth() const { return m_smooth; }
  void SetSmooth(const V& smooth) { m_smooth = smooth; }
  const V& GetStaticValue() const { return m_staticValue; }
  void SetStaticValue(const V& value) { m_staticValue = value; }

  BOOL Load(CTAFStoreNode* node) override;
  BOOL Save(CTAFStoreNode* node) override;

 private:
  struct Cache {
    bool valid = false;  // time and value hold the last answer
    double time = -1.0;
    V value{};
    int segment = 0;
  };

  // Searches from a starting segment; the result does not depend on it.
  bool SearchSegment(double t, int start, int& index) const;
  V Evaluate(double t, int index, bool inside) const;

  int32_t m_type = kTypeLinear;
  V m_smooth = V(1.0);
  V m_staticValue{};
  ClArray<Key> m_keys{10};
  mutable std::mutex m_cacheLock;
  mutable Cache m_cache;
};

class ClKeyTrack1 : public ClKeyTrackT<double> {};
class ClKeyTrack2 : public ClKeyTrackT<ClVector2> {};
class ClKeyTrack3 : public ClKeyTrackT<ClVector3> {};

extern template class ClKeyTrackT<double>;
extern template class ClKeyTrackT<ClVector2>;
extern template class ClKeyTrackT<ClVector3>;
