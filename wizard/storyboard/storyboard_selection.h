// Which storyboard items are selected: one bit per item (item i is bit
// i % 8 of byte i / 8) and the number selected. Bits exist only below the
// item count: indices outside it are ignored, and selecting all or
// inverting leaves the bits past the count clear, so an item added later
// starts unselected and the count stays true.
#pragma once

#include <cstdint>
#include <vector>

class StoryboardSelection {
 public:
  // Sizes the set for `items` (count / 8 + 1 bytes); bits of items that
  // remain keep their state.
  void Resize(int items);
  int GetItemCount() const { return m_items; }
  int GetSelectedCount() const { return m_selected; }

  bool IsSelected(int index) const;
  // True when the bit changed.
  bool SetSelected(int index, bool on);
  // Inclusive, in either order; indices outside the count are left out.
  void SelectRange(int from, int to, bool on);
  void SelectAll(bool on);
  void Invert();
  // The first selected item, -1 when none.
  int FirstSelected() const;

 private:
  void ClearPastCount();

  std::vector<uint8_t> m_bits;
  int m_items = 0;
  int m_selected = 0;
};
