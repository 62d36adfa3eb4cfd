// Pictures kept at the size they are drawn at, so that painting one again
// only copies its pixels instead of scaling it down once more. A copy is
// named by the change value of the picture it was made from (a value that
// names those pixels alone, see ClResImageThumb::GetThumbnailChange) and is
// made again when the picture changes or is drawn at another size. The
// copies least recently drawn go first when they outgrow the budget.
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "platform/win/win.h"
#include "plugin_api/picture.h"

class ClScaledPictureCache {
 public:
  // Enough for several hundred storyboard cells.
  static constexpr size_t kDefaultBudget = 8u << 20;

  explicit ClScaledPictureCache(size_t budgetBytes = kDefaultBudget) : m_budget(budgetBytes) {}

  // Paints what StretchPicture paints for the picture in `target`, from the
  // copy named `change` when it has the target's size, else from a copy made
  // now. Fails as StretchPicture does.
  BOOL Draw(HDC dc, const TPLImage& picture, uint64_t change, const RECT& target);
  void Clear();
  size_t Bytes() const { return m_bytes; }
  size_t Count() const { return m_copies.size(); }

 private:
  struct Copy {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;  // 32-bit B,G,R,X, top row first
    uint64_t lastUse = 0;
  };

  static bool Make(Copy& copy, const TPLImage& picture, int width, int height);
  // Drops the least recently drawn copies, all but `keep`, until the
  // budget holds.
  void Trim(uint64_t keep);

  size_t m_budget;
  size_t m_bytes = 0;
  uint64_t m_uses = 0;
  std::unordered_map<uint64_t, Copy> m_copies;
};
