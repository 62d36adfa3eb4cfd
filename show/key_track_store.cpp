// Loading and saving keyframe tracks as value-store nodes.
#include <algorithm>
#include <cstdio>

#include "core/exception.h"
#include "core/store/store_node.h"
#include "core/store/typed_values.h"
#include "show/key_track.h"

namespace {

BOOL ReadValue(CTAFStoreNode* node, LPCSTR name, double& value) { return ReadDoubleValue(node, name, value); }

BOOL ReadValue(CTAFStoreNode* node, LPCSTR name, ClVector2& value) {
  double read[2];
  if (!ReadVector2Value(node, name, read)) return FALSE;
  value = ClVector2(read[0], read[1]);
  return TRUE;
}

BOOL ReadValue(CTAFStoreNode* node, LPCSTR name, ClVector3& value) {
  double read[3];
  if (!ReadVector3Value(node, name, read)) return FALSE;
  value = ClVector3(read[0], read[1], read[2]);
  return TRUE;
}

void WriteValue(CTAFStoreNode* node, LPCSTR name, double value) { WriteDoubleValue(node, name, value); }

void WriteValue(CTAFStoreNode* node, LPCSTR name, const ClVector2& value) {
  WriteVector2Value(node, name, value.x, value.y);
}

void WriteValue(CTAFStoreNode* node, LPCSTR name, const ClVector3& value) {
  WriteVector3Value(node, name, value.x, value.y, value.z);
}

// A type by name; one outside the list (only a track read without "Type"
// has one) as a number, which reads back the same.
void WriteTypeName(CTAFStoreNode* node, LPCSTR name, int32_t type) {
  if (type >= ClKeyTrack::kTypeStatic && type <= ClKeyTrack::kTypeSpline) {
    node->SetEnum(name, ClKeyTrack::kTypeNames, type);
  } else {
    node->SetDword(name, static_cast<DWORD>(type));
  }
}

void FormatKeyName(char (&name)[16], int index) { std::snprintf(name, sizeof(name), "Key%i", index); }

}  // namespace

template <class V>
BOOL ClKeyTrackT<V>::Load(CTAFStoreNode* node) {
  m_keys.RemoveAll();
  ClearCache();
  if (!node) return FALSE;
  m_type = node->GetEnum("Type", kTypeNames, -1);
  try {
    V value{};
    if (m_type == kTypeStatic && ReadValue(node, "Value", value)) {
      m_keys.Add(Key(0.0, value));
      ComputeTangents();
      return TRUE;
    }
    ReadValue(node, "Smooth", m_smooth);
    // The keys end at the first missing child.
    for (int i = 0;; ++i) {
      char name[16];
      FormatKeyName(name, i);
      CTAFNodeRef child(node->OpenChild(name));
      if (!child) break;
      // A key without a readable time or value is skipped (a key may well
      // sit at any time, -1 included).
      Key key;
      if (!ReadDoubleValue(child.get(), "Time", key.time) || !ReadValue(child.get(), "Value", key.value)) continue;
      // A stored "Type" (even "Static") is the key's own.
      const int type = child->GetEnum("Type", kTypeNames, -1);
      if (type >= 0) {
        key.type = type;
        key.flags |= kKeyOwnType;
      }
      if (key.type == kTypeSpline && ReadValue(child.get(), "Smooth", key.smooth)) key.flags |= kKeyOwnSmooth;
      m_keys.Add(key);
    }
  } catch (const ClErrOutOfMemory&) {
    m_keys.RemoveAll();
    return FALSE;
  }
  // Keys stored out of order are put in order; keys at the same time keep
  // their stored order.
  std::stable_sort(m_keys.begin(), m_keys.end(), [](const Key& a, const Key& b) { return a.time < b.time; });
  ComputeTangents();
  return m_keys.GetCount() > 0;
}

template <class V>
BOOL ClKeyTrackT<V>::Save(CTAFStoreNode* node) {
  if (!node) return FALSE;
  if (node->GetTypeTag() == kStoreTagXML) {
    WriteTypeName(node, "Type", m_type);
  } else {
    node->SetDword("Type", static_cast<DWORD>(m_type));
  }
  const UINT count = m_keys.GetCount();
  if (m_type == kTypeStatic && count < 2) {
    WriteValue(node, "Value", count ? m_keys[0].value : m_staticValue);
    return TRUE;
  }
  WriteValue(node, "Smooth", m_smooth);
  char name[16];
  for (UINT i = 0; i < count; ++i) {
    const Key& key = m_keys[i];
    FormatKeyName(name, static_cast<int>(i));
    CTAFNodeRef child(node->OpenOrCreateChild(name));
    if (!child) return FALSE;
    WriteDoubleValue(child.get(), "Time", key.time);
    WriteValue(child.get(), "Value", key.value);
    // A node saved over keeps nothing of an earlier save that would change
    // the key when it is read back.
    if (key.flags & kKeyOwnType) {
      WriteTypeName(child.get(), "Type", key.type);
    } else {
      child->DeleteValue("Type");
    }
    if (key.flags & kKeyOwnSmooth) {
      WriteValue(child.get(), "Smooth", key.smooth);
    } else {
      child->DeleteValue("Smooth");
    }
  }
  // Nor keys beyond the last one.
  for (int i = static_cast<int>(count);; ++i) {
    FormatKeyName(name, i);
    if (!node->DeleteChild(name)) break;
  }
  return TRUE;
}

template BOOL ClKeyTrackT<double>::Load(CTAFStoreNode*);
template BOOL ClKeyTrackT<double>::Save(CTAFStoreNode*);
template BOOL ClKeyTrackT<ClVector2>::Load(CTAFStoreNode*);
template BOOL ClKeyTrackT<ClVector2>::Save(CTAFStoreNode*);
template BOOL ClKeyTrackT<ClVector3>::Load(CTAFStoreNode*);
template BOOL ClKeyTrackT<ClVector3>::Save(CTAFStoreNode*);
