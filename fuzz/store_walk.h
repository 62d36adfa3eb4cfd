// Reads every value and child of a value-store node the way the program's
// readers do: by index, by name, as each of the typed accessors.
#pragma once

#include <vector>

#include "core/store/store_node.h"

namespace fuzz {

// Deeper trees and longer lists than these add nothing but time.
constexpr int kMaxDepth = 12;
constexpr DWORD kMaxEntries = 256;
constexpr int kMaxValueBytes = 1 << 20;

inline void WalkNode(CTAFStoreNode* node, int depth) {
  char name[kStoreNameBufferSize];
  for (DWORD i = 0; i < kMaxEntries && node->GetValueName(i, name, sizeof name); ++i) {
    node->ValueExists(name);
    node->GetValueType(name);
    const int size = node->GetValueSize(name);
    std::vector<unsigned char> buffer(size > 0 && size < kMaxValueBytes ? size_t(size) : 16);
    node->GetValue(node->GetValueType(name), name, buffer.data(), DWORD(buffer.size()), nullptr);
    char text[64];
    node->GetString(name, text, sizeof text, "");
    WCHAR wide[32];
    node->GetWString(name, wide, sizeof wide, nullptr);
    node->GetDword(name, 0);
    node->GetQword(name, 0);
    node->GetDouble(name, 0);
    GUID guid;
    node->GetGuid(name, &guid, nullptr);
    node->GetBinary(name, buffer.data(), DWORD(buffer.size()), nullptr);
    node->GetCompressed(name, buffer.data(), DWORD(buffer.size()), nullptr);
  }
  if (depth >= kMaxDepth) return;
  for (DWORD i = 0; i < kMaxEntries && node->GetChildName(i, name, sizeof name); ++i) {
    if (CTAFStoreNode* child = node->OpenChildAt(i)) {
      WalkNode(child, depth + 1);
      child->Release();
    }
    if (CTAFStoreNode* child = node->OpenChild(name)) child->Release();
  }
}

}  // namespace fuzz
