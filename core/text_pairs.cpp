/*
 * Owns both strdup copies of each stored pair, so the removal methods free the texts before the
 * array drops the entries that point to them.
 */
#include "core/text_pairs.h"

#include <cstdlib>
#include <cstring>

int ClTextPairs::Add(const char* first, const char* second) {
  Pair pair{strdup(first ? first : ""), strdup(second ? second : "")};
  try {
    // Thrown inside the try so a copy that did succeed is freed; free ignores null.
    if (!pair.first || !pair.second) ClThrowOutOfMemory();
    return m_pairs.Add(pair);
  } catch (...) {
    std::free(pair.first);
    std::free(pair.second);
    throw;
  }
}

void ClTextPairs::RemoveAt(UINT index) {
  if (index >= m_pairs.GetCount()) return;
  std::free(m_pairs[index].first);
  std::free(m_pairs[index].second);
  m_pairs.RemoveAt(index);
}

void ClTextPairs::RemoveAll() {
  for (Pair& pair : m_pairs) {
    std::free(pair.first);
    std::free(pair.second);
  }
  m_pairs.RemoveAll();
}
