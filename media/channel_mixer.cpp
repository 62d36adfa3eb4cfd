/*
 * Converts interleaved PCM one frame at a time between channel counts. Create picks the variant
 * for the sample width; its Mix loads a frame into m_in as 32-bit values, lets the shared MixFrame
 * fill m_out, and stores that at the same width. Both arrays belong to the object and are
 * overwritten for every frame, so one mixer must not run on two threads at once.
 */
#include "media/channel_mixer.h"

#include <cstring>

namespace {

// 5.1 to stereo: centre and surround at -3 dB, low frequencies at -12 dB,
// normalised by 1 / (1 + 2 x 0.7079 + 0.2512).
constexpr double kMinus3Db = 0.707945789;
constexpr double kMinus12Db = 0.251188643;
constexpr double kDownmixNormal = 0.374941852;
constexpr int kFrontLeft = 0, kFrontRight = 1, kCentre = 2, kLowFrequency = 3, kSurroundLeft = 4, kSurroundRight = 5;
constexpr int kUnsignedSilence = 128;
constexpr int kByteToTopShift = 24;

// The sample of one width as the mixer holds it, and back.
template <int Bits>
struct SampleIo;

template <>
struct SampleIo<8> {
  static int32_t Load(const uint8_t* p) {
    // Unsigned 8-bit samples are centred on 128 and moved into the top byte: 128 becomes 0 and 0
    // becomes the lowest 32-bit value. The shift is done unsigned because the difference can be
    // negative.
    return static_cast<int32_t>(static_cast<uint32_t>(*p - kUnsignedSilence) << kByteToTopShift);
  }
  // Keeps the top byte and drops the lower 24 bits. Adding 128 wraps within the byte, so a top
  // byte of 0xFF (-1) comes back as 127.
  static void Store(uint8_t* p, int32_t v) {
    *p = static_cast<uint8_t>((static_cast<uint32_t>(v) >> kByteToTopShift) + kUnsignedSilence);
  }
};

template <>
struct SampleIo<16> {
  static int32_t Load(const uint8_t* p) {
    int16_t v;
    std::memcpy(&v, p, 2);
    return v;
  }
  static void Store(uint8_t* p, int32_t v) {
    // Keeps the low 16 bits without clamping, which relies on MixFrame never exceeding the range
    // of its input.
    uint16_t low = static_cast<uint16_t>(v);
    std::memcpy(p, &low, 2);
  }
};

template <>
struct SampleIo<32> {
  static int32_t Load(const uint8_t* p) {
    int32_t v;
    std::memcpy(&v, p, 4);
    return v;
  }
  static void Store(uint8_t* p, int32_t v) { std::memcpy(p, &v, 4); }
};

template <int Bits>
class ClChannelMixerOf : public ClChannelMixer {
 public:
  ClChannelMixerOf(int sourceChannels, int destinationChannels) : ClChannelMixer(sourceChannels, destinationChannels) {}

  int Mix(int frames, const void* source, void* destination) override {
    constexpr int bytes = Bits / 8;
    const uint8_t* in = static_cast<const uint8_t*>(source);
    uint8_t* out = static_cast<uint8_t*>(destination);
    const int inFrame = bytes * m_sourceChannels;
    const int outFrame = bytes * m_destinationChannels;
    // A whole frame is loaded before any of it is stored, so source and destination may be the
    // same buffer if the destination has no more channels than the source.
    for (int f = 0; f < frames; ++f, in += inFrame, out += outFrame) {
      for (int c = 0; c < m_sourceChannels; ++c) m_in[c] = SampleIo<Bits>::Load(in + bytes * c);
      MixFrame();
      for (int c = 0; c < m_destinationChannels; ++c) SampleIo<Bits>::Store(out + bytes * c, m_out[c]);
    }
    return frames;
  }
};

}  // namespace

void ClChannelMixer::MixFrame() {
  if (m_sourceChannels == 1 && m_destinationChannels == 2) {
    m_out[0] = m_out[1] = m_in[0];
  } else if (m_sourceChannels == 2 && m_destinationChannels == 1) {
    // Halving before adding keeps the sum within 32 bits. Each half is truncated, so 3 and 5 give
    // 1 + 2 = 3.
    m_out[0] = m_in[0] / 2 + m_in[1] / 2;
  } else if (m_sourceChannels == 6 && m_destinationChannels == 2) {
    // Centre and low frequencies go equally to both sides. The weights of one side add up to about
    // 2.667, and kDownmixNormal scales that back to 1, so full scale on every channel does not
    // overflow.
    double shared = m_in[kCentre] * kMinus3Db + m_in[kLowFrequency] * kMinus12Db;
    m_out[0] = static_cast<int32_t>((shared + (m_in[kSurroundLeft] * kMinus3Db + m_in[kFrontLeft])) * kDownmixNormal);
    m_out[1] = static_cast<int32_t>((shared + (m_in[kSurroundRight] * kMinus3Db + m_in[kFrontRight])) * kDownmixNormal);
  } else {
    // Surplus source channels are dropped, not mixed in: six channels to one keeps only the front
    // left.
    for (int c = 0; c < m_destinationChannels; ++c) m_out[c] = c < m_sourceChannels ? m_in[c] : 0;
  }
}

std::unique_ptr<ClChannelMixer> ClChannelMixer::Create(int bitsPerSample, int sourceChannels, int destinationChannels) {
  // The limits protect m_in and m_out, which have kMaxChannels entries.
  if (sourceChannels < 1 || sourceChannels > kMaxChannels || destinationChannels < 1 ||
      destinationChannels > kMaxChannels) {
    return nullptr;
  }
  switch (bitsPerSample) {
    case 8:
      return std::make_unique<ClChannelMixerOf<8>>(sourceChannels, destinationChannels);
    case 16:
      return std::make_unique<ClChannelMixerOf<16>>(sourceChannels, destinationChannels);
    case 32:
      return std::make_unique<ClChannelMixerOf<32>>(sourceChannels, destinationChannels);
    default:
      return nullptr;
  }
}
