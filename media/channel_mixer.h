// Changes the channel count of interleaved PCM frames: mono to stereo,
// stereo to mono, 5.1 to stereo; other pairs copy the channels both have
// and leave the rest silent. One variant per sample width (8, 16, 32 bits).
#pragma once

#include <cstdint>
#include <memory>

class ClChannelMixer {
 public:
  static constexpr int kMaxChannels = 16;

  // A mixer for frames of the given width (8, 16 or 32 bits); null for
  // other widths or channel counts outside 1 to 16.
  static std::unique_ptr<ClChannelMixer> Create(int bitsPerSample, int sourceChannels, int destinationChannels);
  virtual ~ClChannelMixer() = default;
  // Converts the frames; returns the frame count.
  virtual int Mix(int frames, const void* source, void* destination) = 0;

 protected:
  ClChannelMixer(int sourceChannels, int destinationChannels)
      : m_sourceChannels(sourceChannels), m_destinationChannels(destinationChannels) {}
  // Mixes m_in into m_out for one frame.
  void MixFrame();

  int m_sourceChannels;
  int m_destinationChannels;
  int32_t m_in[kMaxChannels] = {};
  int32_t m_out[kMaxChannels] = {};
};
