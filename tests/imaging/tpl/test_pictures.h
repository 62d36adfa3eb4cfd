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
  uint8_t* top() { return m_top; }
  int stride() const { return m_stride; }
  uint8_t* row(int y) { return m_top + static_cast<ptrdiff_t>(m_stride) * y; }
  const std::vector<uint8_t>& memory() const { return m_memory; }

 private:
  std::vector<uint8_t> m_memory;
  uint8_t* m_top;
  int m_stride;
};

// A TPLImage over a vector the caller keeps.
TPLImage ImageOver(std::vector<uint8_t>& pixels, int width, int height, int format);

}  // namespace tpltest
