// The most data deflate codes in its bytes, for the bounds that refuse a
// stream claiming to inflate to more (deflated pictures, the value
// store's compressed values).
#pragma once

#include <cstdint>

#include "platform/bound_math.h"

// Deflate codes a match of 258 bytes in two bits at best; a stream's
// headers and its last block may add a match's worth.
constexpr uint64_t kDeflateBytesPerByte = 1032;
constexpr uint64_t kDeflateSlackBytes = 258;

// The most bytes `deflated` bytes of deflate data inflate to.
constexpr uint64_t InflatedBytesAtMost(uint64_t deflated) {
  return SaturatingSum(SaturatingProduct(deflated, kDeflateBytesPerByte), kDeflateSlackBytes);
}
