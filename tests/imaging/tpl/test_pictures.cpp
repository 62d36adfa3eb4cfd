/*
 * Supplies the pixels the tests run on: a photograph decoded once and kept, bytes repeatable from
 * a seed, and row buffers with a chosen stride direction, padding and alignment inside guard
 * bytes.
 */
#include "test_pictures.h"

#include <FreeImage.h>
#include <gtest/gtest.h>

#include <cstring>
#include <random>

namespace tpltest {

const Photo& BoardPhoto() {
  // The lambda runs on the first call only. If the load fails, that call reports it, and later
  // callers get the same empty 0 × 0 photo without another failure.
  static const Photo photo = [] {
    Photo p;
    FIBITMAP* loaded = FreeImage_Load(FIF_JPEG, VR_TEST_DATA_DIR "/photo_board_160x106.jpg", JPEG_ACCURATE);
    if (!loaded) ADD_FAILURE() << "the board photograph did not load";
    if (!loaded) return p;
    FIBITMAP* bits32 = FreeImage_ConvertTo32Bits(loaded);
    p.width = static_cast<int>(FreeImage_GetWidth(bits32));
    p.height = static_cast<int>(FreeImage_GetHeight(bits32));
    p.bgra.resize(static_cast<size_t>(p.width) * p.height * 4);
    for (int y = 0; y < p.height; ++y)  // FreeImage keeps rows bottom-up
      std::memcpy(&p.bgra[static_cast<size_t>(y) * p.width * 4], FreeImage_GetScanLine(bits32, p.height - 1 - y),
                  static_cast<size_t>(p.width) * 4);
    FreeImage_Unload(bits32);
    FreeImage_Unload(loaded);
    return p;
  }();
  return photo;
}

std::vector<uint8_t> RandomBytes(uint32_t seed, size_t count) {
  std::mt19937 random(seed);
  std::vector<uint8_t> bytes(count);
  // The standard fixes the sequence of mt19937, so a seed gives the same bytes with every library.
  for (uint8_t& b : bytes) b = static_cast<uint8_t>(random() >> 24);
  return bytes;
}

Surface::Surface(int rowBytes, int height, Layout layout, int misalign, uint8_t fill) {
  constexpr int kGuard = 64;
  const int pitch = layout == Layout::Tight ? rowBytes : rowBytes + 13;
  const int rows = height > 0 ? height : 1;
  // Aligning moves base by up to 15 bytes, which the extra 16 make room for.
  m_memory.assign(static_cast<size_t>(pitch) * rows + 2 * kGuard + 16, fill);
  uint8_t* base = m_memory.data() + kGuard;
  base += (16 - reinterpret_cast<uintptr_t>(base) % 16) % 16 + misalign;
  m_stride = layout == Layout::BottomUp ? -pitch : pitch;
  // Bottom-up, the top row lies last in memory and the bottom row lands on base.
  m_top = layout == Layout::BottomUp ? base + static_cast<ptrdiff_t>(pitch) * (rows - 1) : base;
}

TPLImage ImageOver(std::vector<uint8_t>& pixels, int width, int height, int format) {
  TPLImage image;
  EXPECT_EQ(TPLInitImage(&image, width, height, format, 0, pixels.data()), TPL_OK);
  return image;
}

}  // namespace tpltest
