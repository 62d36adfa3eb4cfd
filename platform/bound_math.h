// The arithmetic of the decode bounds over sizes a file sets: products
// saturate instead of wrapping, and nothing divides by zero.
// The standard library only, for the picture reader.
#pragma once

#include <cstdint>

// a x b, or UINT64_MAX when that does not fit.
constexpr uint64_t SaturatingProduct(uint64_t a, uint64_t b) {
  return b != 0 && a > UINT64_MAX / b ? UINT64_MAX : a * b;
}

// a + b, or UINT64_MAX when that does not fit.
constexpr uint64_t SaturatingSum(uint64_t a, uint64_t b) { return a > UINT64_MAX - b ? UINT64_MAX : a + b; }

// a / b rounded up; 0 when b is 0 (no whole number of them fits).
constexpr uint64_t CeilDiv(uint64_t a, uint64_t b) { return b == 0 ? 0 : a / b + (a % b != 0); }

// a rounded up to a multiple of b, saturating.
constexpr uint64_t RoundUp(uint64_t a, uint64_t b) { return SaturatingProduct(CeilDiv(a, b), b); }
