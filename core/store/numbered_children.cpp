/*
 * Walks the children a node holds, turns each name made of the prefix and decimal digits into its
 * number, and returns the numbers below the count, sorted.
 */
#include "core/store/numbered_children.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "core/store/store_node.h"

namespace {

// Longer names than any index below 2^31 are no index.
constexpr size_t kMaxIndexDigits = 10;

// The index a child's name stands for, or -1.
int64_t IndexOfName(const char* name, const char* prefix) {
  const size_t prefixLength = std::strlen(prefix);
  for (size_t i = 0; i < prefixLength; ++i) {
    // A name shorter than the prefix fails here at its terminating NUL, so nothing behind it is
    // read.
    if (std::tolower(static_cast<unsigned char>(name[i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
      return -1;
  }
  const char* digits = name + prefixLength;
  const size_t length = std::strlen(digits);
  // Ten digits give at most 9999999999, which strtoll returns without overflow.
  if (length == 0 || length > kMaxIndexDigits) return -1;
  for (size_t i = 0; i < length; ++i) {
    if (!std::isdigit(static_cast<unsigned char>(digits[i]))) return -1;
  }
  return std::strtoll(digits, nullptr, 10);
}

}  // namespace

std::vector<int> StoredChildIndices(CTAFStoreNode* node, const char* prefix, int64_t count) {
  std::vector<int> indices;
  char name[kStoreNameBufferSize];
  for (DWORD i = 0; node->GetChildName(i, name, sizeof name); ++i) {
    const int64_t index = IndexOfName(name, prefix);
    if (index >= 0 && index < count) indices.push_back(static_cast<int>(index));
  }
  std::sort(indices.begin(), indices.end());
  // Names such as "Scene1" and "scene01" give the same index, so equal neighbours are dropped
  // after the sort.
  indices.erase(std::unique(indices.begin(), indices.end()), indices.end());
  return indices;
}
