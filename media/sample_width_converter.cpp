/*
 * Converts samples between 8, 16 and 32 bits, the 8-bit ones unsigned around 128 and the others
 * signed. Create picks a converter from the two widths: each pair of different widths is an
 * instance of one template loop around a mapping function, and equal widths get a plain copy.
 * Converters keep no state from one Convert to the next.
 */
#include "media/sample_width_converter.h"

#include <cstdint>
#include <cstring>

namespace {

constexpr int kUnsignedSilence = 128;

// Each member converts one pair of widths; Sample maps one sample.
template <typename From, typename To, To (*Sample)(From)>
class ClWidthConverterOf : public ClSampleWidthConverter {
 public:
  explicit ClWidthConverterOf(int channels) : ClSampleWidthConverter(channels) {}
  void Convert(int frames, const void* source, void* destination) override {
    // Samples, not frames; the product is formed in size_t, so it is not held to the range of int.
    const size_t count = static_cast<size_t>(frames) * m_channels;
    const uint8_t* in = static_cast<const uint8_t*>(source);
    uint8_t* out = static_cast<uint8_t*>(destination);
    for (size_t i = 0; i < count; ++i) {
      From v;
      std::memcpy(&v, in + i * sizeof(From), sizeof(From));
      To w = Sample(v);
      std::memcpy(out + i * sizeof(To), &w, sizeof(To));
    }
  }
};

// 0 becomes -32768 and 255 becomes 127 * 256 = 32512. The shift is done unsigned, as shifting a
// negative value left is undefined before C++20.
int16_t From8To16(uint8_t v) { return static_cast<int16_t>(static_cast<uint16_t>(v - kUnsignedSilence) << 8); }
int32_t From8To32(uint8_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v - kUnsignedSilence) << 24); }
// The high byte is kept and the low one dropped: -32768 becomes 0, 0 becomes 128 and 32767 becomes
// 255. The cast to uint8_t wraps the sum.
uint8_t From16To8(int16_t v) { return static_cast<uint8_t>((static_cast<uint16_t>(v) >> 8) + kUnsignedSilence); }
int32_t From16To32(int16_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint16_t>(v)) << 16); }
uint8_t From32To8(int32_t v) { return static_cast<uint8_t>((static_cast<uint32_t>(v) >> 24) + kUnsignedSilence); }
int16_t From32To16(int32_t v) { return static_cast<int16_t>(static_cast<uint32_t>(v) >> 16); }

using ClWidth8To16 = ClWidthConverterOf<uint8_t, int16_t, From8To16>;
using ClWidth8To32 = ClWidthConverterOf<uint8_t, int32_t, From8To32>;
using ClWidth16To8 = ClWidthConverterOf<int16_t, uint8_t, From16To8>;
using ClWidth16To32 = ClWidthConverterOf<int16_t, int32_t, From16To32>;
using ClWidth32To8 = ClWidthConverterOf<int32_t, uint8_t, From32To8>;
using ClWidth32To16 = ClWidthConverterOf<int32_t, int16_t, From32To16>;

class ClWidthCopy : public ClSampleWidthConverter {
 public:
  ClWidthCopy(int channels, int frameBytes) : ClSampleWidthConverter(channels), m_frameBytes(frameBytes) {}
  void Convert(int frames, const void* source, void* destination) override {
    // memmove allows source and destination to overlap.
    std::memmove(destination, source, static_cast<size_t>(frames) * m_frameBytes);
  }

 private:
  int m_frameBytes;
};

}  // namespace

std::unique_ptr<ClSampleWidthConverter> ClSampleWidthConverter::Create(int sourceBytes, int destinationBytes,
                                                                       int channels) {
  // The two widths make one key: 2 to 4 bytes is 2 * 8 + 4 = 20. Keys stay distinct because the
  // destination widths are below 8.
  switch (sourceBytes * 8 + destinationBytes) {
    case 1 * 8 + 2:
      return std::make_unique<ClWidth8To16>(channels);
    case 1 * 8 + 4:
      return std::make_unique<ClWidth8To32>(channels);
    case 2 * 8 + 1:
      return std::make_unique<ClWidth16To8>(channels);
    case 2 * 8 + 4:
      return std::make_unique<ClWidth16To32>(channels);
    case 4 * 8 + 1:
      return std::make_unique<ClWidth32To8>(channels);
    case 4 * 8 + 2:
      return std::make_unique<ClWidth32To16>(channels);
    default:
      return std::make_unique<ClWidthCopy>(channels, sourceBytes * channels);
  }
}
