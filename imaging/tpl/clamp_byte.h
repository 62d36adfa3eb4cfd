// Saturation of a computed sample to the 0..255 range of a byte, shared by
// the kernels, the pixel operations and the colour classes.
#pragma once

#include <concepts>
#include <cstdint>

namespace tpl {

template <std::integral T>
inline uint8_t ClampByte(T value) {
  return static_cast<uint8_t>(value < 0 ? 0 : value > 255 ? 255 : value);
}

}  // namespace tpl
