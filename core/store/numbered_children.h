// Lists of children named by a prefix and an index ("Scene0", "Scene1",
// ...) under a stored count. A file may claim any count: only the children
// it holds are walked, so a count of billions costs nothing.
#pragma once

#include <cstdint>
#include <vector>

class CTAFStoreNode;

// The indices below `count` of the children of `node` named `prefix` (any
// case) and a decimal number, ascending, each once.
std::vector<int> StoredChildIndices(CTAFStoreNode* node, const char* prefix, int64_t count);
