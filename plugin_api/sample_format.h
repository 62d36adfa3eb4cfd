// How a block of PCM sound is laid out. The record is also the head of the
// plug-in contract's audio request, so its layout is fixed: six int32.
#pragma once

#include <cstdint>

enum { SAMPLE_FORMAT_PCM = 1 };

struct ClSampleFormat {
  int32_t size;       // 24
  int32_t formatTag;  // SAMPLE_FORMAT_PCM
  int32_t channels;
  int32_t samplesPerSecond;
  int32_t bytesPerFrame;  // bitsPerSample x channels / 8
  int32_t bitsPerSample;

  static ClSampleFormat Pcm(int32_t channels, int32_t samplesPerSecond, int32_t bitsPerSample) {
    return {static_cast<int32_t>(sizeof(ClSampleFormat)),
            SAMPLE_FORMAT_PCM,
            channels,
            samplesPerSecond,
            bitsPerSample * channels / 8,
            bitsPerSample};
  }
};
static_assert(sizeof(ClSampleFormat) == 24);
