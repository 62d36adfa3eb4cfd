// Changes the sample width of interleaved PCM frames (8, 16 and 32 bits);
// equal widths are copied unchanged.
#pragma once

#include <memory>

class ClSampleWidthConverter {
 public:
  // The converter from one width in bytes per sample to another.
  static std::unique_ptr<ClSampleWidthConverter> Create(int sourceBytes, int destinationBytes, int channels);
  virtual ~ClSampleWidthConverter() = default;
  virtual void Convert(int frames, const void* source, void* destination) = 0;

 protected:
  explicit ClSampleWidthConverter(int channels) : m_channels(channels) {}
  int m_channels;
};
