// Pictures for the processing library's tests: a real photograph and seeded
// random pixels, plus surfaces with any stride layout and guard bytes.
#pragma once

#include <cstdint>
#include <vector>

#include "imaging/tpl/image.h"

namespace tpltest {

// The board photograph of tests/data as tightly packed top-down BGRA rows.
struct Photo {
  int width = 0, height = 0;
  std::vector<uint8_t> bgra;
};
const Photo& BoardPhoto();

std::vector<uint8_t> RandomBytes(uint32_t seed, size_t count);

enum class Layout { Tight, Padded, BottomUp };

// Rows of rowBytes bytes with guard bytes around them, the pixel pointer
// offset from 16-byte alignment by misalign bytes.
class Surface {
 public:
  Surface(int rowBytes, int height, Layout layout, int misalign, uint8_t fill);
  uint8_t* top() { return top_; }
  int stride() const { return stride_; }
  uint8_t* row(int y) { return top_ + static_cast<ptrdiff_t>(stride_) * y; }
  const std::vector<uint8_t>& memory() const { return memory_; }

 private:
  std::vector<uint8_t> memory_;
  uint8_t* top_;
  int stride_;
};

// A TPLImage over a vector the caller keeps.
TPLImage ImageOver(std::vector<uint8_t>& pixels, int width, int height, int format);

}  // namespace tpltest
