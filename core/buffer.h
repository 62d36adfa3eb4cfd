// Growable byte arrays. ClDataBuffer behaves exactly like ClBuffer; it is a
// class of its own for encoded file data (image file bytes, resource bytes).
#pragma once

#include "core/array.h"

class ClBuffer : public ClArray<BYTE> {
 public:
  explicit ClBuffer(UINT growBy = 10, UINT initialCount = 0) : ClArray<BYTE>(growBy, initialCount) {}
  ClBuffer(ClBuffer&&) noexcept = default;
  ClBuffer& operator=(ClBuffer&&) noexcept = default;
};

class ClDataBuffer : public ClArray<BYTE> {
 public:
  explicit ClDataBuffer(UINT growBy = 10, UINT initialCount = 0) : ClArray<BYTE>(growBy, initialCount) {}
  ClDataBuffer(ClDataBuffer&&) noexcept = default;
  ClDataBuffer& operator=(ClDataBuffer&&) noexcept = default;
};
