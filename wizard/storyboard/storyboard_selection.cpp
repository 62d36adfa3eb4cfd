/*
 * Keeps one selection bit per item together with a running count of the bits set. Single changes
 * adjust the count by one, while Resize counts again. Whatever writes whole bytes must call
 * ClearPastCount, or stray bits would show up as selected items later.
 */
#include "wizard/storyboard/storyboard_selection.h"

#include <algorithm>
#include <bit>
#include <cstddef>

namespace {
constexpr int kBitsPerByte = 8;
}

void StoryboardSelection::Resize(int items) {
  m_items = std::max(items, 0);
  m_bits.resize(static_cast<size_t>(m_items / kBitsPerByte + 1), 0);
  // Must come before the count: shrinking from 12 items to 9 keeps both bytes, and bits 9 to 11
  // would still be counted.
  ClearPastCount();
  m_selected = 0;
  for (uint8_t byte : m_bits) m_selected += std::popcount(byte);
}

bool StoryboardSelection::IsSelected(int index) const {
  if (index < 0 || index >= m_items) return false;
  return (m_bits[static_cast<size_t>(index / kBitsPerByte)] >> (index % kBitsPerByte)) & 1;
}

bool StoryboardSelection::SetSelected(int index, bool on) {
  if (index < 0 || index >= m_items || IsSelected(index) == on) return false;
  m_bits[static_cast<size_t>(index / kBitsPerByte)] ^= static_cast<uint8_t>(1u << (index % kBitsPerByte));
  m_selected += on ? 1 : -1;
  return true;
}

void StoryboardSelection::SelectRange(int from, int to, bool on) {
  if (from > to) std::swap(from, to);
  for (int i = std::max(from, 0); i <= std::min(to, m_items - 1); ++i) SetSelected(i, on);
}

void StoryboardSelection::SelectAll(bool on) {
  std::fill(m_bits.begin(), m_bits.end(), on ? 0xFF : 0);
  ClearPastCount();
  m_selected = on ? m_items : 0;
}

void StoryboardSelection::Invert() {
  for (uint8_t& byte : m_bits) byte = static_cast<uint8_t>(~byte);
  ClearPastCount();
  m_selected = m_items - m_selected;
}

int StoryboardSelection::FirstSelected() const {
  for (int i = 0; i < m_items; ++i)
    if (IsSelected(i)) return i;
  return -1;
}

void StoryboardSelection::ClearPastCount() {
  const size_t full = static_cast<size_t>(m_items / kBitsPerByte);
  if (full >= m_bits.size()) return;
  // With 12 items the mask for byte 1 is 0x0F; with 16 it is 0 for byte 2, the spare byte that
  // Resize adds.
  m_bits[full] &= static_cast<uint8_t>((1u << (m_items % kBitsPerByte)) - 1);
  std::fill(m_bits.begin() + static_cast<std::ptrdiff_t>(full) + 1, m_bits.end(), 0);
}
